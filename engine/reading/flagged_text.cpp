#include "flagged_text.h"

#include "findings.h"

#include <cfloat>
#include <cmath>
#include <new>

namespace orvessa::mu {

namespace {

// MuPDF's text device (stext-device.c) with the options of extract_text:
// whitespace preserved, no ligatures kept, boxes from the font's ascender and
// descender. Its thresholds, in units of the font size:
constexpr float kParagraphDist = 1.5f;
constexpr float kSpaceDist = 0.15f;
constexpr float kSpaceMaxDist = 0.8f;
constexpr float kBaseMaxDist = 0.8f;

// What the text device carries from character to character, as far as it
// decides which characters are kept and where. The device's callbacks are
// called from C: nothing may throw out of them.
struct FlagState {
    std::vector<FlaggedChar> *out = nullptr;
    fz_cookie *cookie = nullptr;
    bool unsupported = false;
    bool failed = false;  // an allocation of ours

    bool have_line = false;
    int line_wmode = 0;
    fz_point line_dir{};
    fz_point pen{0, 0};
    fz_point start{0, 0};
    int lastchar = ' ';
    bool new_obj = false;
    fz_text *lasttext = nullptr;  // kept: its address must not come back as another's
};

struct FlagDevice {
    fz_device super;
    FlagState *st;
};

FlagState &state(fz_device *dev)
{
    return *reinterpret_cast<FlagDevice *>(dev)->st;
}

void give_up(FlagState &st)
{
    st.unsupported = true;
    // Nothing more of the page is worth reading here.
    if (st.cookie)
        st.cookie->abort = 1;
}

void keep(fz_context *ctx, FlagState &st, fz_font *font, int c, const fz_matrix &trm, int wmode, fz_point p,
          fz_point q)
{
    if (c < 0 || c > 0x10FFFF || !is_garbage_char(static_cast<char32_t>(c)))
        return;
    fz_point a, d;
    if (wmode == 0) {
        a = {0, fz_font_ascender(ctx, font)};
        d = {0, fz_font_descender(ctx, font)};
    } else {
        a = {1, 0};
        d = {0, 0};
    }
    a = fz_transform_vector(a, trm);
    d = fz_transform_vector(d, trm);
    FlaggedChar ch;
    ch.cp = c;
    ch.origin = p;
    ch.quad.ll = fz_make_point(p.x + d.x, p.y + d.y);
    ch.quad.ul = fz_make_point(p.x + a.x, p.y + a.y);
    ch.quad.lr = fz_make_point(q.x + d.x, q.y + d.y);
    ch.quad.ur = fz_make_point(q.x + a.x, q.y + a.y);
    try {
        st.out->push_back(ch);
    } catch (const std::bad_alloc &) {
        st.failed = true;
    }
}

// One character as fz_add_stext_char_imp takes it, left to right. Spaces the
// device would insert are left out: they are never flagged and move nothing.
void add_char(fz_context *ctx, FlagState &st, fz_font *font, int c, int glyph, const fz_matrix &trm, float adv,
              int wmode, fz_point ndir, fz_point dir, float size)
{
    fz_point p, q;
    if (wmode == 0) {
        p = {trm.e, trm.f};
        q = {trm.e + adv * dir.x, trm.f + adv * dir.y};
    } else {
        p = {trm.e - adv * dir.x, trm.f - adv * dir.y};
        q = {trm.e, trm.f};
    }

    if (st.have_line && glyph < 0) {
        // A character of a cluster: no pen motion, no line break.
        keep(ctx, st, font, c, trm, wmode, st.pen, st.pen);
        st.lastchar = c;
        return;
    }

    bool new_para = false;
    bool new_line = true;
    if (!st.have_line || st.line_wmode != wmode || ndir.x * st.line_dir.x + ndir.y * st.line_dir.y < 0.999f) {
        new_para = true;
    } else {
        // Fake bold: the same character printed twice in one place.
        if (std::fabs(q.x - st.pen.x) < FLT_EPSILON && std::fabs(q.y - st.pen.y) < FLT_EPSILON && c == st.lastchar)
            return;
        const fz_point delta{p.x - st.pen.x, p.y - st.pen.y};
        const float spacing = (ndir.x * delta.x + ndir.y * delta.y) / size;
        const float base_offset = (-ndir.y * delta.x + ndir.x * delta.y) / size;
        if (std::fabs(base_offset) < kBaseMaxDist) {
            if (std::fabs(spacing) < kSpaceDist)
                new_line = false;
            else if (spacing < 0 && spacing > -kSpaceMaxDist)
                new_line = false;
            else if (spacing > 0 && spacing < kSpaceMaxDist)
                new_line = false;
        } else if (std::fabs(base_offset) <= kParagraphDist) {
            if (wmode == 0 && st.new_obj && p.x - st.start.x > 0.5f)
                new_para = true;
        } else {
            new_para = true;
        }
    }
    // A new paragraph opens a block, whose first character opens a line.
    if (new_line || new_para) {
        st.have_line = true;
        st.line_wmode = wmode;
        st.line_dir = ndir;
        st.start = p;
    }
    keep(ctx, st, font, c, trm, wmode, p, q);
    st.lastchar = c;
    st.pen = q;
    st.new_obj = false;
}

// fz_add_stext_char: the ligatures MuPDF spells out, a glyph with no
// character of its own left out.
void add_unicode(fz_context *ctx, FlagState &st, fz_font *font, int c, int glyph, const fz_matrix &trm, float adv,
                 int wmode, fz_point ndir, fz_point dir, float size)
{
    if (c == -1)
        return;
    const char *parts = nullptr;
    switch (c) {
    case 0xFB00: parts = "ff"; break;
    case 0xFB01: parts = "fi"; break;
    case 0xFB02: parts = "fl"; break;
    case 0xFB03: parts = "ffi"; break;
    case 0xFB04: parts = "ffl"; break;
    case 0xFB05:
    case 0xFB06: parts = "st"; break;
    default: break;
    }
    if (!parts) {
        add_char(ctx, st, font, c, glyph, trm, adv, wmode, ndir, dir, size);
        return;
    }
    add_char(ctx, st, font, parts[0], glyph, trm, adv, wmode, ndir, dir, size);
    for (const char *s = parts + 1; *s; ++s)
        add_char(ctx, st, font, *s, -1, trm, 0, wmode, ndir, dir, size);
}

void add_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm)
{
    FlagState &st = state(dev);
    if (st.unsupported || st.failed || text == st.lasttext)
        return;
    st.new_obj = true;
    for (const fz_text_span *span = text->head; span; span = span->next) {
        if (span->len == 0)
            continue;
        if (span->bidi_level & 1) {
            give_up(st);
            return;
        }
        // Every glyph of a span has the same transform but for its place.
        fz_matrix tm = span->trm;
        tm.e = span->items[0].x;
        tm.f = span->items[0].y;
        const fz_matrix first = fz_concat(tm, ctm);
        const int wmode = span->wmode;
        const fz_point dir = fz_transform_vector(wmode == 0 ? fz_make_point(1, 0) : fz_make_point(0, -1), first);
        const fz_point ndir = fz_normalize_vector(dir);
        const float size = fz_matrix_expansion(first);
        for (int i = 0; i < span->len; ++i) {
            const fz_text_item &item = span->items[i];
            tm.e = item.x;
            tm.f = item.y;
            const fz_matrix trm = fz_concat(tm, ctm);
            const float adv = item.gid >= 0 ? item.adv : 0;
            add_unicode(ctx, st, span->font, item.ucs, item.gid, trm, adv, wmode, ndir, dir, size);
        }
    }
    fz_drop_text(ctx, st.lasttext);
    st.lasttext = fz_keep_text(ctx, text);
}

void flag_fill_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *, const float *,
                    float, fz_color_params)
{
    add_text(ctx, dev, text, ctm);
}

void flag_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *, fz_matrix ctm,
                      fz_colorspace *, const float *, float, fz_color_params)
{
    add_text(ctx, dev, text, ctm);
}

void flag_clip_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect)
{
    add_text(ctx, dev, text, ctm);
}

void flag_clip_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *,
                           fz_matrix ctm, fz_rect)
{
    add_text(ctx, dev, text, ctm);
}

void flag_ignore_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm)
{
    add_text(ctx, dev, text, ctm);
}

void flag_begin_metatext(fz_context *, fz_device *dev, fz_metatext meta, const char *)
{
    // An /ActualText replaces the glyphs' characters by its own and places
    // them by what it encloses: left to the text device itself.
    if (meta == FZ_METATEXT_ACTUALTEXT)
        give_up(state(dev));
}

void flag_drop_device(fz_context *ctx, fz_device *dev)
{
    FlagState &st = state(dev);
    fz_drop_text(ctx, st.lasttext);
    st.lasttext = nullptr;
}

fz_device *new_flag_device(fz_context *ctx, FlagState *st)
{
    auto *f = fz_new_derived_device(ctx, FlagDevice);
    f->st = st;
    fz_device &d = f->super;
    d.drop_device = flag_drop_device;
    d.fill_text = flag_fill_text;
    d.stroke_text = flag_stroke_text;
    d.clip_text = flag_clip_text;
    d.clip_stroke_text = flag_clip_stroke_text;
    d.ignore_text = flag_ignore_text;
    d.begin_metatext = flag_begin_metatext;
    // As the text device without images kept.
    d.hints |= FZ_DONT_DECODE_IMAGES;
    return &d;
}

} // namespace

bool read_flagged_text(fz_context *ctx, pdf_page *page, std::vector<FlaggedChar> &out)
{
    out.clear();
    FlagState st;
    st.out = &out;
    FlagState *sp = &st;
    const auto dev = own<Device>(ctx, new_flag_device, sp);
    {
        PageRun run(ctx);
        st.cookie = run.cookie();
        call(ctx, fz_run_page_contents, &page->super, dev.get(), fz_identity, run.cookie());
        st.cookie = nullptr;
    }
    call(ctx, fz_close_device, dev.get());
    if (st.failed)
        throw std::bad_alloc();
    return !st.unsupported;
}

} // namespace orvessa::mu
