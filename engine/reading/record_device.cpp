/*
 * Records each drawing call MuPDF's interpreter makes for one page, while feeding the page's
 * contents to a structured-text device, so one run gives both the extracted text and a record of
 * what was drawn. A derived fz_device (Recorder) carries a pointer to a RecorderState that
 * record_page owns. Each callback first forwards to the text device while one is set, then appends
 * a DrawOp to the caller's DrawRecord. Path geometry goes into shared command and point pools, and
 * each op gets an MD5 digest of what it draws: color, stroke, image data, shading or a Type 3
 * glyph procedure. Glyph ops are recorded in every mode, other ops only for Record::everything,
 * and fonts and images are digested once per recording. Callbacks run inside MuPDF's C code, so a
 * C++ failure only sets a flag, which record_page turns into std::bad_alloc after both devices are
 * closed.
 */
#include "record_device.h"

#include "findings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>

namespace orvessa::mu {

namespace {

// What the recorder fills in, owned by record_page. The device's callbacks
// are called from C: nothing may throw out of them, so every allocation of
// ours is caught and only noted.
struct RecorderState {
    // Set only while the page's contents run and null during the annotation pass, so annotations
    // and widgets are recorded but never reach the extracted text.
    fz_device *text = nullptr;  // the structured-text device, while it is fed
    // everything records every kind of op, not only glyphs; all_ink bounds the ink of every glyph,
    // whatever its font or character.
    bool everything = false;
    bool all_ink = false;  // bound every glyph's ink
    // Points at record_page's argument, which outlives the recording; compared by address with
    // each span's font.
    const std::vector<const void *> *ink_fonts = nullptr;  // see record_page
    // Set by the first C++ exception caught in a callback; from then on nothing more is recorded,
    // and record_page throws once the run is over.
    bool failed = false;
    DrawRecord *out = nullptr;
    // Each fz_font's index in out->fonts, so a font used by many spans is digested and listed
    // once.
    std::unordered_map<const fz_font *, int> font_index;
    // An image drawn many times (a form used on every line, say) is read
    // once; each is kept until the recording ends, so that its address
    // cannot come back as another image's.
    std::unordered_map<const fz_image *, Digest> image_digests;
    // Kept for the destructor, which must drop the images held in image_digests.
    fz_context *ctx = nullptr;

    RecorderState() = default;
    // Not copyable: a copy would drop each kept image a second time.
    RecorderState(const RecorderState &) = delete;
    RecorderState &operator=(const RecorderState &) = delete;
    ~RecorderState()
    {
        for (const auto &[image, digest] : image_digests)
            fz_drop_image(ctx, const_cast<fz_image *>(image));
    }
};

// The device MuPDF calls; super must stay the first member, because state() casts the fz_device
// pointer MuPDF passes back to a Recorder.
struct Recorder {
    fz_device super;
    RecorderState *st;
};

RecorderState &state(fz_device *dev)
{
    return *reinterpret_cast<Recorder *>(dev)->st;
}

// MD5 of what a reader would see of the data, never throwing: streams that
// a save may compress anew are digested decoded.
struct Md5 {
    fz_md5 md5;
    Md5() { fz_md5_init(&md5); }
    template <typename T>
    void add(const T &v) { fz_md5_update(&md5, reinterpret_cast<const unsigned char *>(&v), sizeof v); }
    void add_bytes(const void *p, std::size_t n) { fz_md5_update(&md5, static_cast<const unsigned char *>(p), n); }
    // The terminator is hashed too, so "ab" then "c" differs from "a" then "bc"; a null string
    // adds nothing at all.
    void add_string(const char *s) { if (s) add_bytes(s, std::strlen(s) + 1); }
    Digest done()
    {
        Digest d;
        fz_md5_final(&md5, d.data());
        return d;
    }
};

// Filters that decode to the same bytes whatever encoder wrote them: their data is digested
// decoded, so a save that re-encodes LZW data as Flate leaves the digest unchanged.
bool lossless(int type)
{
    return type == FZ_IMAGE_RAW || type == FZ_IMAGE_FAX || type == FZ_IMAGE_FLATE || type == FZ_IMAGE_LZW ||
           type == FZ_IMAGE_RLD;
}

// Plain C from here to the end of digest_stream: MuPDF may throw.
void md5_of_decoded(fz_context *ctx, fz_compressed_buffer *cbuf, fz_md5 *md5, int *ok)
{
    fz_stream *stm = nullptr;
    fz_buffer *buf = nullptr;
    // fz_var keeps stm and buf valid in fz_always and fz_catch after the longjmp that a MuPDF
    // error makes.
    fz_var(stm);
    fz_var(buf);
    fz_try(ctx)
    {
        stm = fz_open_compressed_buffer(ctx, cbuf);
        buf = fz_read_all(ctx, stm, 0);
        unsigned char *data = nullptr;
        const size_t len = fz_buffer_storage(ctx, buf, &data);
        fz_md5_update(md5, data, len);
        *ok = 1;
    }
    // Runs on success and on failure, so neither the stream nor the buffer is left held.
    fz_always(ctx)
    {
        fz_drop_buffer(ctx, buf);
        fz_drop_stream(ctx, stm);
    }
    // A failure can only come before the update, which is the last step, so md5 is untouched and
    // ok reports 0.
    fz_catch(ctx)
        *ok = 0;
}

void add_compressed(fz_context *ctx, Md5 &h, fz_compressed_buffer *cbuf)
{
    // A missing buffer hashes as 0, apart from the lossless marker -1.
    if (!cbuf || !cbuf->buffer) {
        h.add(0);
        return;
    }
    const int type = cbuf->params.type;
    // Every lossless type hashes as the same marker -1, so Flate and LZW copies of one image
    // match; a lossy type such as JPEG hashes its own type and then its encoded bytes.
    h.add(lossless(type) ? -1 : type);
    int ok = 0;
    if (lossless(type))
        md5_of_decoded(ctx, cbuf, &h.md5, &ok);
    // Lossy data, and lossless data that would not decode, are digested as stored.
    if (!ok) {
        unsigned char *data = nullptr;
        const size_t len = fz_buffer_storage(ctx, cbuf->buffer, &data);
        h.add_bytes(data, len);
    }
}

void add_pixmap_samples(fz_context *ctx, Md5 &h, fz_image *image)
{
    fz_pixmap *pix = nullptr;
    fz_var(pix);
    fz_try(ctx)
    {
        pix = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
        // Row by row, w*n bytes each, leaving out any padding the stride adds: a 10-pixel-wide
        // image of 3 components hashes 30 bytes per row, whatever its stride.
        for (int y = 0; y < pix->h; ++y)
            fz_md5_update(&h.md5, pix->samples + static_cast<std::ptrdiff_t>(y) * pix->stride,
                          static_cast<size_t>(pix->w) * pix->n);
    }
    fz_always(ctx)
        fz_drop_pixmap(ctx, pix);
    // -2 marks an image that could not be rendered, in place of its samples.
    fz_catch(ctx)
        h.add(-2);
}

// Shape, sample format and flags come first, so equal data in a different shape still differs; the
// mask, if any, is digested after it the same way, ending with 0 where there is none.
void add_image_data(fz_context *ctx, Md5 &h, fz_image *image)
{
    if (!image) {
        h.add(0);
        return;
    }
    h.add(image->w);
    h.add(image->h);
    h.add(image->bpc);
    h.add(image->n);
    h.add(static_cast<int>(image->imagemask));
    h.add(static_cast<int>(image->interpolate));
    h.add(static_cast<int>(image->use_decode));
    if (image->use_decode)
        h.add_bytes(image->decode, sizeof(float) * 2 * std::min<int>(image->n, FZ_MAX_COLORS));
    h.add_string(image->colorspace ? fz_colorspace_name(ctx, image->colorspace) : "");
    // An image with a compressed buffer is digested by its stream; one without is rendered and its
    // samples hashed.
    if (fz_compressed_buffer *cbuf = fz_compressed_image_buffer(ctx, image))
        add_compressed(ctx, h, cbuf);
    else
        add_pixmap_samples(ctx, h, image);
    add_image_data(ctx, h, image->mask);
}

// The image's digest, from the cache of this recording when it was drawn
// before.
void add_image(fz_context *ctx, RecorderState &st, Md5 &h, fz_image *image)
{
    const auto it = st.image_digests.find(image);
    if (it != st.image_digests.end()) {
        h.add(it->second);
        return;
    }
    Md5 own;
    add_image_data(ctx, own, image);
    const Digest d = own.done();
    // A null image is digested each time but never cached; a cached image is kept, so its address
    // stays unique until ~RecorderState drops it.
    if (image && st.image_digests.emplace(image, d).second)
        fz_keep_image(ctx, image);
    // Only the image's own digest enters h, so a cached draw and a first draw of one image hash
    // alike.
    h.add(d);
}

void add_shade(fz_context *ctx, Md5 &h, fz_shade *shade)
{
    h.add(shade->type);
    h.add(shade->bbox);
    h.add(shade->matrix);
    h.add_string(shade->colorspace ? fz_colorspace_name(ctx, shade->colorspace) : "");
    h.add(shade->use_background);
    h.add(shade->background);
    h.add(shade->function_stride);
    // The sampled function: 256 samples of function_stride floats each.
    if (shade->function_stride && shade->function)
        h.add_bytes(shade->function, sizeof(float) * 256 * shade->function_stride);
    if (shade->type == FZ_FUNCTION_BASED) {
        h.add(shade->u.f.matrix);
        h.add(shade->u.f.xdivs);
        h.add(shade->u.f.ydivs);
        h.add(shade->u.f.domain);
        // fn_vals holds (xdivs+1)*(ydivs+1) samples of n floats: xdivs = ydivs = 1 in an RGB space
        // gives 4 samples, 12 floats.
        const int n = shade->colorspace ? fz_colorspace_n(ctx, shade->colorspace) : 1;
        if (shade->u.f.fn_vals)
            h.add_bytes(shade->u.f.fn_vals,
                        sizeof(float) * (shade->u.f.xdivs + 1) * (shade->u.f.ydivs + 1) * n);
    } else if (shade->type == FZ_LINEAR || shade->type == FZ_RADIAL) {
        h.add(shade->u.l_or_r);
    } else {
        h.add(shade->u.m);
        add_compressed(ctx, h, shade->buffer);
    }
}

// A font program's identity; a Type 3 font has none of its own, so its
// glyphs' procedures are digested with each glyph instead.
void font_digest(fz_context *ctx, fz_font *font, Digest &out)
{
    // A font with a program gets MuPDF's digest of its data, or all zeros if that fails.
    if (font->buffer) {
        fz_try(ctx)
            fz_font_digest(ctx, font, out.data());
        fz_catch(ctx)
            out.fill(0);
        return;
    }
    // Without a program (Type 3) only the name, glyph matrix and box are hashed; add_text adds
    // each glyph's procedure to that glyph's digest.
    Md5 h;
    h.add_string(font->name);
    h.add(font->t3matrix);
    h.add(font->bbox);
    out = h.done();
}

// Returns the font's index in the record's fonts, appending it at first use; handle is the fz_font
// address, which read_page matches against the fonts of extracted characters.
int font_of(fz_context *ctx, RecorderState &st, fz_font *font)
{
    const auto it = st.font_index.find(font);
    if (it != st.font_index.end())
        return it->second;
    DrawnFont f;
    font_digest(ctx, font, f.digest);
    f.name = fz_font_name(ctx, font);
    f.handle = font;
    const int index = static_cast<int>(st.out->fonts.size());
    st.out->fonts.push_back(std::move(f));
    st.font_index.emplace(font, index);
    return index;
}

// Keeps up to four components in the op and puts the colorspace name and any further components
// into the digest: a six-component color keeps four in op.color and hashes two. With no colorspace
// or no color, the op is left as it was.
void set_color(fz_context *ctx, DrawOp &op, Md5 &h, fz_colorspace *cs, const float *color)
{
    if (!cs || !color)
        return;
    const int n = fz_colorspace_n(ctx, cs);
    op.ncolor = static_cast<std::uint8_t>(std::min(n, 4));
    std::copy(color, color + op.ncolor, op.color.begin());
    h.add_string(fz_colorspace_name(ctx, cs));
    if (n > 4)
        h.add_bytes(color + 4, sizeof(float) * (n - 4));
}

void add_stroke(Md5 &h, const fz_stroke_state *s)
{
    if (!s)
        return;
    h.add(s->start_cap);
    h.add(s->dash_cap);
    h.add(s->end_cap);
    h.add(s->linejoin);
    h.add(s->linewidth);
    h.add(s->miterlimit);
    h.add(s->dash_phase);
    h.add(s->dash_len);
    // At most 32 dash entries are hashed, and none for a negative length.
    h.add_bytes(s->dash_list, sizeof(float) * std::clamp(s->dash_len, 0, 32));
}

// The glyph's box on the page, or an empty rect when MuPDF cannot bound it, so no error leaves
// this call.
fz_rect glyph_ink(fz_context *ctx, fz_font *font, int gid, fz_matrix trm)
{
    fz_rect r = fz_empty_rect;
    fz_try(ctx)
        r = fz_bound_glyph(ctx, font, gid, trm);
    fz_catch(ctx)
        r = fz_empty_rect;
    return r;
}

std::array<float, 6> to_array(fz_matrix m)
{
    return {m.a, m.b, m.c, m.d, m.e, m.f};
}

std::array<float, 4> to_array(fz_rect r)
{
    return {r.x0, r.y0, r.x1, r.y1};
}

// Points are stored in page space, transformed by the op's matrix, two floats per point.
struct PathWalk {
    DrawRecord *out;
    fz_matrix ctm;
    void point(float x, float y)
    {
        const fz_point p = fz_transform_point(fz_make_point(x, y), ctm);
        out->points.push_back(p.x);
        out->points.push_back(p.y);
    }
};

void walk_move(fz_context *, void *arg, float x, float y)
{
    auto *w = static_cast<PathWalk *>(arg);
    w->out->commands.push_back('m');
    w->point(x, y);
}

void walk_line(fz_context *, void *arg, float x, float y)
{
    auto *w = static_cast<PathWalk *>(arg);
    w->out->commands.push_back('l');
    w->point(x, y);
}

void walk_curve(fz_context *, void *arg, float x1, float y1, float x2, float y2, float x3, float y3)
{
    auto *w = static_cast<PathWalk *>(arg);
    w->out->commands.push_back('c');
    w->point(x1, y1);
    w->point(x2, y2);
    w->point(x3, y3);
}

void walk_close(fz_context *, void *arg)
{
    static_cast<PathWalk *>(arg)->out->commands.push_back('h');
}

// Only move, line, curve and close are supplied; the remaining entries are null.
const fz_path_walker kWalker = {walk_move, walk_line, walk_curve, walk_close, nullptr, nullptr, nullptr, nullptr};

// Adds one op; the path, if any, is walked into the record's pools. Our
// vectors may fail to grow: that is noted, never thrown into MuPDF.
template <typename Fill>
void add_op(fz_context *ctx, fz_device *dev, DrawOp::Kind kind, const fz_path *path, fz_matrix ctm, Fill &&fill)
{
    RecorderState &st = state(dev);
    // Ops other than glyphs are recorded only when everything is asked for, and none after a
    // failure.
    if (!st.everything || st.failed)
        return;
    try {
        DrawOp op;
        op.kind = kind;
        op.m = to_array(ctm);
        Md5 h;
        if (path) {
            PathWalk walk{st.out, ctm};
            // The op's slice of the pools starts at first_command and first_point: a closed
            // triangle adds m, l, l, h and six floats, giving command_count 4 and point_count 6.
            op.first_command = static_cast<std::uint32_t>(st.out->commands.size());
            op.first_point = static_cast<std::uint32_t>(st.out->points.size());
            fz_walk_path(ctx, path, &kWalker, &walk);
            op.command_count = static_cast<std::uint32_t>(st.out->commands.size()) - op.first_command;
            op.point_count = static_cast<std::uint32_t>(st.out->points.size()) - op.first_point;
        }
        // The callback fills its own fields and digest inputs; geometry lives in the pools and
        // matrix, not in what.
        fill(op, h);
        op.what = h.done();
        st.out->ops.push_back(op);
    } catch (...) {
        st.failed = true;
    }
}

void add_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, DrawOp::TextMode mode,
              const fz_stroke_state *stroke, fz_colorspace *cs, const float *color, float alpha)
{
    RecorderState &st = state(dev);
    // Glyphs are recorded in every mode, unlike other ops.
    if (st.failed)
        return;
    try {
        DrawOp base;
        base.kind = DrawOp::Kind::glyph;
        base.mode = mode;
        base.alpha = alpha;
        // Color and stroke are shared by every glyph of the call, so they are digested once and
        // copied into each glyph's op.
        Md5 common;
        set_color(ctx, base, common, cs, color);
        add_stroke(common, stroke);
        const Digest common_digest = common.done();
        for (const fz_text_span *span = text->head; span; span = span->next) {
            base.font = font_of(ctx, st, span->font);
            const bool type3 = span->font->t3procs != nullptr;
            // Whether the caller asked for this span's glyphs to be bounded, compared by font
            // address.
            const bool font_inked = st.ink_fonts && std::find(st.ink_fonts->begin(), st.ink_fonts->end(),
                                                           static_cast<const void *>(span->font)) != st.ink_fonts->end();
            for (int i = 0; i < span->len; ++i) {
                const fz_text_item &item = span->items[i];
                DrawOp op = base;
                fz_matrix trm = span->trm;
                trm.e = item.x;
                trm.f = item.y;
                const fz_matrix on_page = fz_concat(trm, ctm);
                op.m = to_array(on_page);
                // ucs can be negative or beyond U+10FFFF; only valid code points are tested.
                const bool corrupt = item.ucs >= 0 && item.ucs <= 0x10FFFF &&
                                     is_garbage_char(static_cast<char32_t>(item.ucs));
                // Ink costs a glyph bound, so it is computed for every glyph only with all_ink, or
                // with everything for corrupt characters and listed fonts.
                if (item.gid >= 0 && (st.all_ink || (st.everything && (corrupt || font_inked))))
                    op.ink = to_array(glyph_ink(ctx, span->font, item.gid, on_page));
                if (item.gid >= 0) {
                    // The advance in page units: the pen direction, one unit along x or down for
                    // vertical text, scaled by the matrix. A 12-point horizontal glyph with adv
                    // 0.5 and an identity ctm gives a direction of length 12, so advance 6.
                    const fz_point dir = fz_transform_vector(span->wmode ? fz_make_point(0, -1) : fz_make_point(1, 0),
                                                             on_page);
                    op.advance = item.adv * std::hypot(dir.x, dir.y);
                }
                // A negative gid marks an item with no glyph, which gets no ink and no advance.
                op.gid = item.gid;
                op.cid = item.cid;
                op.ucs = item.ucs;
                op.what = common_digest;
                // Type 3 glyphs differ by procedure, not by font program, so the procedure's bytes
                // join the shared digest; only gids below 256 are looked up.
                if (type3 && item.gid >= 0 && item.gid < 256 && span->font->t3procs[item.gid]) {
                    Md5 h;
                    h.add(common_digest);
                    unsigned char *data = nullptr;
                    const size_t len = fz_buffer_storage(ctx, span->font->t3procs[item.gid], &data);
                    h.add_bytes(data, len);
                    op.what = h.done();
                }
                st.out->ops.push_back(op);
            }
        }
    } catch (...) {
        st.failed = true;
    }
}

// The callbacks: each hands the call on to the text device first, with
// nothing of ours alive that MuPDF's unwinding could skip, then records it.

void rec_fill_path(fz_context *ctx, fz_device *dev, const fz_path *path, int even_odd, fz_matrix ctm,
                   fz_colorspace *cs, const float *color, float alpha, fz_color_params cp)
{
    if (fz_device *t = state(dev).text)
        fz_fill_path(ctx, t, path, even_odd, ctm, cs, color, alpha, cp);
    add_op(ctx, dev, DrawOp::Kind::fill_path, path, ctm, [&](DrawOp &op, Md5 &h) {
        // flags holds the fill rule: 1 for even-odd.
        op.flags = static_cast<std::uint8_t>(even_odd);
        op.alpha = alpha;
        set_color(ctx, op, h, cs, color);
    });
}

void rec_stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                     fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params cp)
{
    if (fz_device *t = state(dev).text)
        fz_stroke_path(ctx, t, path, stroke, ctm, cs, color, alpha, cp);
    add_op(ctx, dev, DrawOp::Kind::stroke_path, path, ctm, [&](DrawOp &op, Md5 &h) {
        op.alpha = alpha;
        set_color(ctx, op, h, cs, color);
        add_stroke(h, stroke);
    });
}

void rec_clip_path(fz_context *ctx, fz_device *dev, const fz_path *path, int even_odd, fz_matrix ctm,
                   fz_rect scissor)
{
    if (fz_device *t = state(dev).text)
        fz_clip_path(ctx, t, path, even_odd, ctm, scissor);
    add_op(ctx, dev, DrawOp::Kind::clip_path, path, ctm,
           [&](DrawOp &op, Md5 &) { op.flags = static_cast<std::uint8_t>(even_odd); });
}

void rec_clip_stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                          fz_matrix ctm, fz_rect scissor)
{
    if (fz_device *t = state(dev).text)
        fz_clip_stroke_path(ctx, t, path, stroke, ctm, scissor);
    add_op(ctx, dev, DrawOp::Kind::clip_stroke_path, path, ctm, [&](DrawOp &, Md5 &h) { add_stroke(h, stroke); });
}

void rec_fill_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *cs,
                   const float *color, float alpha, fz_color_params cp)
{
    if (fz_device *t = state(dev).text)
        fz_fill_text(ctx, t, text, ctm, cs, color, alpha, cp);
    add_text(ctx, dev, text, ctm, DrawOp::TextMode::fill, nullptr, cs, color, alpha);
}

void rec_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                     fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params cp)
{
    if (fz_device *t = state(dev).text)
        fz_stroke_text(ctx, t, text, stroke, ctm, cs, color, alpha, cp);
    add_text(ctx, dev, text, ctm, DrawOp::TextMode::stroke, stroke, cs, color, alpha);
}

void rec_clip_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect scissor)
{
    if (fz_device *t = state(dev).text)
        fz_clip_text(ctx, t, text, ctm, scissor);
    add_text(ctx, dev, text, ctm, DrawOp::TextMode::clip, nullptr, nullptr, nullptr, 1);
}

void rec_clip_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                          fz_matrix ctm, fz_rect scissor)
{
    if (fz_device *t = state(dev).text)
        fz_clip_stroke_text(ctx, t, text, stroke, ctm, scissor);
    add_text(ctx, dev, text, ctm, DrawOp::TextMode::clip_stroke, stroke, nullptr, nullptr, 1);
}

void rec_ignore_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm)
{
    if (fz_device *t = state(dev).text)
        fz_ignore_text(ctx, t, text, ctm);
    add_text(ctx, dev, text, ctm, DrawOp::TextMode::invisible, nullptr, nullptr, nullptr, 1);
}

void rec_fill_shade(fz_context *ctx, fz_device *dev, fz_shade *shade, fz_matrix ctm, float alpha,
                    fz_color_params cp)
{
    if (fz_device *t = state(dev).text)
        fz_fill_shade(ctx, t, shade, ctm, alpha, cp);
    add_op(ctx, dev, DrawOp::Kind::fill_shade, nullptr, ctm, [&](DrawOp &op, Md5 &h) {
        op.alpha = alpha;
        add_shade(ctx, h, shade);
    });
}

void rec_fill_image(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, float alpha,
                    fz_color_params cp)
{
    if (fz_device *t = state(dev).text)
        fz_fill_image(ctx, t, image, ctm, alpha, cp);
    add_op(ctx, dev, DrawOp::Kind::fill_image, nullptr, ctm, [&](DrawOp &op, Md5 &h) {
        op.alpha = alpha;
        add_image(ctx, state(dev), h, image);
    });
}

void rec_fill_image_mask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, fz_colorspace *cs,
                         const float *color, float alpha, fz_color_params cp)
{
    if (fz_device *t = state(dev).text)
        fz_fill_image_mask(ctx, t, image, ctm, cs, color, alpha, cp);
    add_op(ctx, dev, DrawOp::Kind::fill_image_mask, nullptr, ctm, [&](DrawOp &op, Md5 &h) {
        op.alpha = alpha;
        set_color(ctx, op, h, cs, color);
        add_image(ctx, state(dev), h, image);
    });
}

void rec_clip_image_mask(fz_context *ctx, fz_device *dev, fz_image *image, fz_matrix ctm, fz_rect scissor)
{
    if (fz_device *t = state(dev).text)
        fz_clip_image_mask(ctx, t, image, ctm, scissor);
    add_op(ctx, dev, DrawOp::Kind::clip_image_mask, nullptr, ctm,
           [&](DrawOp &, Md5 &h) { add_image(ctx, state(dev), h, image); });
}

void rec_pop_clip(fz_context *ctx, fz_device *dev)
{
    if (fz_device *t = state(dev).text)
        fz_pop_clip(ctx, t);
    add_op(ctx, dev, DrawOp::Kind::pop_clip, nullptr, fz_identity, [](DrawOp &, Md5 &) {});
}

void rec_begin_mask(fz_context *ctx, fz_device *dev, fz_rect area, int luminosity, fz_colorspace *cs,
                    const float *bc, fz_color_params cp)
{
    if (fz_device *t = state(dev).text)
        fz_begin_mask(ctx, t, area, luminosity, cs, bc, cp);
    add_op(ctx, dev, DrawOp::Kind::begin_mask, nullptr, fz_identity, [&](DrawOp &op, Md5 &h) {
        op.area = to_array(area);
        // flags holds the luminosity flag; bc, the backdrop color, is kept and digested like a
        // color.
        op.flags = static_cast<std::uint8_t>(luminosity);
        set_color(ctx, op, h, cs, bc);
    });
}

void rec_end_mask(fz_context *ctx, fz_device *dev, fz_function *fn)
{
    if (fz_device *t = state(dev).text)
        fz_end_mask_tr(ctx, t, fn);
    add_op(ctx, dev, DrawOp::Kind::end_mask, nullptr, fz_identity,
           [&](DrawOp &op, Md5 &) { op.flags = fn != nullptr; });
}

void rec_begin_group(fz_context *ctx, fz_device *dev, fz_rect area, fz_colorspace *cs, int isolated, int knockout,
                     int blend, float alpha)
{
    if (fz_device *t = state(dev).text)
        fz_begin_group(ctx, t, area, cs, isolated, knockout, blend, alpha);
    add_op(ctx, dev, DrawOp::Kind::begin_group, nullptr, fz_identity, [&](DrawOp &op, Md5 &h) {
        op.area = to_array(area);
        // Bit 1 for isolated, bit 2 for knockout; the group's colorspace enters by name only.
        op.flags = static_cast<std::uint8_t>((isolated ? 1 : 0) | (knockout ? 2 : 0));
        op.blend = blend;
        op.alpha = alpha;
        h.add_string(cs ? fz_colorspace_name(ctx, cs) : "");
    });
}

void rec_end_group(fz_context *ctx, fz_device *dev)
{
    if (fz_device *t = state(dev).text)
        fz_end_group(ctx, t);
    add_op(ctx, dev, DrawOp::Kind::end_group, nullptr, fz_identity, [](DrawOp &, Md5 &) {});
}

int rec_begin_tile(fz_context *ctx, fz_device *dev, fz_rect area, fz_rect view, float xstep, float ystep,
                   fz_matrix ctm, int id)
{
    // Stays 0 when there is no text device, as during the annotation pass.
    int cached = 0;
    if (fz_device *t = state(dev).text)
        cached = fz_begin_tile_id(ctx, t, area, view, xstep, ystep, ctm, id);
    // The id names the pattern's object, which a save may renumber.
    add_op(ctx, dev, DrawOp::Kind::begin_tile, nullptr, ctm, [&](DrawOp &op, Md5 &h) {
        op.area = to_array(area);
        // The view rect is kept in the color array; xstep and ystep enter only the digest.
        op.color = to_array(view);
        h.add(xstep);
        h.add(ystep);
    });
    return cached;
}

void rec_end_tile(fz_context *ctx, fz_device *dev)
{
    if (fz_device *t = state(dev).text)
        fz_end_tile(ctx, t);
    add_op(ctx, dev, DrawOp::Kind::end_tile, nullptr, fz_identity, [](DrawOp &, Md5 &) {});
}

// Metatext, structure and layer calls only reach the text device; they add no op.
void rec_begin_metatext(fz_context *ctx, fz_device *dev, fz_metatext meta, const char *text)
{
    if (fz_device *t = state(dev).text)
        fz_begin_metatext(ctx, t, meta, text);
}

void rec_end_metatext(fz_context *ctx, fz_device *dev)
{
    if (fz_device *t = state(dev).text)
        fz_end_metatext(ctx, t);
}

void rec_begin_structure(fz_context *ctx, fz_device *dev, fz_structure standard, const char *raw, int idx)
{
    if (fz_device *t = state(dev).text)
        fz_begin_structure(ctx, t, standard, raw, idx);
}

void rec_end_structure(fz_context *ctx, fz_device *dev)
{
    if (fz_device *t = state(dev).text)
        fz_end_structure(ctx, t);
}

void rec_begin_layer(fz_context *ctx, fz_device *dev, const char *name)
{
    if (fz_device *t = state(dev).text)
        fz_begin_layer(ctx, t, name);
}

void rec_end_layer(fz_context *ctx, fz_device *dev)
{
    if (fz_device *t = state(dev).text)
        fz_end_layer(ctx, t);
}

fz_device *new_recorder(fz_context *ctx, RecorderState *st)
{
    // Allocates a Recorder with the device first, as state() requires; st is borrowed and must
    // outlive the device.
    auto *r = fz_new_derived_device(ctx, Recorder);
    r->st = st;
    fz_device &d = r->super;
    d.fill_path = rec_fill_path;
    d.stroke_path = rec_stroke_path;
    d.clip_path = rec_clip_path;
    d.clip_stroke_path = rec_clip_stroke_path;
    d.fill_text = rec_fill_text;
    d.stroke_text = rec_stroke_text;
    d.clip_text = rec_clip_text;
    d.clip_stroke_text = rec_clip_stroke_text;
    d.ignore_text = rec_ignore_text;
    d.fill_shade = rec_fill_shade;
    d.fill_image = rec_fill_image;
    d.fill_image_mask = rec_fill_image_mask;
    d.clip_image_mask = rec_clip_image_mask;
    d.pop_clip = rec_pop_clip;
    d.begin_mask = rec_begin_mask;
    d.end_mask = rec_end_mask;
    d.begin_group = rec_begin_group;
    d.end_group = rec_end_group;
    d.begin_tile = rec_begin_tile;
    d.end_tile = rec_end_tile;
    d.begin_metatext = rec_begin_metatext;
    d.end_metatext = rec_end_metatext;
    d.begin_structure = rec_begin_structure;
    d.end_structure = rec_end_structure;
    d.begin_layer = rec_begin_layer;
    d.end_layer = rec_end_layer;
    return &d;
}

} // namespace

StextPage record_page(fz_context *ctx, pdf_page *page, Record what, bool annotations, DrawRecord &draw,
                      const std::vector<const void *> &ink_fonts)
{
    fz_stext_options opts{};
    // Keeps the space characters that the contents draw in the extracted text.
    opts.flags = FZ_STEXT_PRESERVE_WHITESPACE;
    const fz_stext_options *o = &opts;
    fz_page *const p = &page->super;

    // The record is emptied here, so one DrawRecord can be reused from page to page.
    draw.content_errors = 0;
    draw.ops.clear();
    draw.commands.clear();
    draw.points.clear();
    draw.fonts.clear();
    // Declared before the devices, so it is destroyed after them: the recorder keeps a pointer to
    // it, and its destructor drops the images cached during the run.
    RecorderState st;
    st.ctx = ctx;
    st.everything = what == Record::everything;
    st.all_ink = what == Record::glyph_inks;
    st.ink_fonts = &ink_fonts;
    st.out = &draw;
    StextPage text = own<StextPage>(ctx, fz_new_stext_page, call(ctx, fz_bound_page, p));
    const auto text_dev = own<Device>(ctx, fz_new_stext_device, text.get(), o);
    RecorderState *sp = &st;
    const auto dev = own<Device>(ctx, new_recorder, sp);
    {
        PageRun run(ctx);
        st.text = text_dev.get();
        call(ctx, fz_run_page_contents, p, dev.get(), fz_identity, run.cookie());
        // Taken before the annotation pass, so only errors in the page's contents are counted.
        draw.content_errors = run.cookie()->errors;
        st.text = nullptr;
        // Closing the text device ends the extracted page before annotations run, which then reach
        // the recorder alone.
        call(ctx, fz_close_device, text_dev.get());
        if (annotations) {
            call(ctx, fz_run_page_annots, p, dev.get(), fz_identity, run.cookie());
            call(ctx, fz_run_page_widgets, p, dev.get(), fz_identity, run.cookie());
        }
    }
    call(ctx, fz_close_device, dev.get());
    // A failure in a callback surfaces only here, once MuPDF has returned and both devices are
    // closed; whatever was recorded before it stays in draw.
    if (st.failed)
        throw std::bad_alloc();
    return text;
}

} // namespace orvessa::mu
