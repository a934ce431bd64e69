#include "glyph_lines.h"

#include "page_text.h"
#include "record_device.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>

namespace orvessa::glyphs {

namespace {

using Pixmap = mu::Handle<fz_pixmap, fz_drop_pixmap>;

// Around the line's box: white paper for Tesseract (the margin), and a
// little of the drawing kept beyond the box for ink that overhangs it
// (accents over capitals, italic tails). Both in ems.
constexpr double kMarginX = 0.5, kMarginY = 0.35;
constexpr double kOverhangX = 0.25, kOverhangY = 0.12;
// A gray level below this is ink.
constexpr int kInkLevel = 128;
// A char's box, as drawn, reaches this far above and below its baseline,
// in ems, whatever its font says: some fonts' boxes (their ascent and
// descent) reach into the lines around, whose ink would count as the
// char's, and some Type 3 fonts' lie below the baseline, under no ink.
constexpr double kAbove = 1.0, kBelow = 0.3;
// A glyph's bound this many times wider than its advance (or than a tenth
// of an em) is the font's box, not the glyph's ink.
constexpr float kMaxInkToAdvance = 2.5f;
// A glyph of less advance than this (in ems), or after which the pen moves
// back to where it was, whose ink is at most this wide is a mark over its
// neighbour: a shaped script's vowel sign or a stacked letter.
constexpr float kNoAdvance = 0.01f, kMaxMarkInk = 1.0f;
// The ink of a line's glyphs is about this high in ems, at the median; a
// line whose ink says its em is this many times its size is sized by ink.
constexpr float kInkEm = 0.6f;
constexpr float kMinSizeMismatch = 2.0f;

bool is_space(char32_t c)
{
    return c == ' ' || c == 0xA0 || c == '\t' || (c >= 0x2000 && c <= 0x200B) || c == 0x3000;
}

std::tuple<long, long, long, long> key_of(const Box &b)
{
    auto k = [](double v) { return std::lround(v * 10); };
    return {k(b.x0), k(b.y0), k(b.x1), k(b.y1)};
}

double overlap_ratio(const Box &a, const Box &b)
{
    const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    const double h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    if (w <= 0 || h <= 0)
        return 0;
    const double inter = w * h;
    const double uni = (a.x1 - a.x0) * (a.y1 - a.y0) + (b.x1 - b.x0) * (b.y1 - b.y0) - inter;
    return uni > 0 ? inter / uni : 0;
}

struct CharRef {
    const fz_stext_line *line;
    const fz_stext_char *ch;
    Box box;
};

// Where each glyph of the page puts ink, by its pen position: a glyph's
// advance can be far wider than its ink (a font whose every glyph is an em
// wide, placed by kerning), and then the boxes of neighbours overlap.
class Inks {
public:
    explicit Inks(const DrawRecord &draw)
    {
        for (const DrawOp &op : draw.ops)
            if (op.kind == DrawOp::Kind::glyph)
                by_cell_[{cell(op.m[4]), cell(op.m[5])}].push_back(&op);
    }

    // The ink of the next glyph whose pen is p, in the order they were
    // drawn (an empty box for a glyph without), once for each glyph: the
    // other chars of a glyph that reads as several keep their own boxes,
    // and of two glyphs at one pen each char gets its own (a TeX bitmap
    // font draws each letter with no advance, then a blank with the
    // letter's advance, at the same pen). One of the char's advance goes
    // first: a Thai mark of no advance stands at the pen of the letter
    // after it, and the extraction may have dropped the mark.
    std::optional<fz_rect> take(fz_point p, float advance)
    {
        for (const bool any : {false, true})
            for (long dx = -1; dx <= 1; ++dx)
                for (long dy = -1; dy <= 1; ++dy) {
                    const auto it = by_cell_.find({cell(p.x) + dx, cell(p.y) + dy});
                    if (it == by_cell_.end())
                        continue;
                    for (const DrawOp *&op : it->second)
                        if (op && std::fabs(op->m[4] - p.x) <= kPlaceTolerance &&
                            std::fabs(op->m[5] - p.y) <= kPlaceTolerance &&
                            (any || std::fabs(op->advance - advance) <= kPlaceTolerance)) {
                            const fz_rect r{op->ink[0], op->ink[1], op->ink[2], op->ink[3]};
                            op = nullptr;
                            return r;
                        }
                }
        return std::nullopt;
    }

    // The inks of the glyphs no char took whose pens lie on the baseline
    // from `from` to `to`, in page space, and take them: MuPDF's extraction
    // drops a glyph of no advance whose text is the one before it, as it
    // takes it for a bold face's second print, and so a mark whose text is
    // lost as its letter's is.
    std::vector<std::pair<float, fz_rect>> take_untaken(fz_point from, fz_point to)
    {
        std::vector<std::pair<float, fz_rect>> out;  // pen across, ink
        for (auto &[key, ops] : by_cell_)
            for (const DrawOp *&op : ops) {
                if (!op || op->ink[2] <= op->ink[0] || op->advance != 0)
                    continue;
                const float x = op->m[4], y = op->m[5];
                if (std::fabs(y - from.y) > kPlaceTolerance || std::fabs(y - to.y) > kPlaceTolerance ||
                    x < std::min(from.x, to.x) || x > std::max(from.x, to.x))
                    continue;
                out.emplace_back(x, fz_rect{op->ink[0], op->ink[1], op->ink[2], op->ink[3]});
                op = nullptr;
            }
        std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        return out;
    }

private:
    static long cell(float v) { return std::lround(v / kPlaceTolerance); }
    std::map<std::pair<long, long>, std::vector<const DrawOp *>> by_cell_;
};

float median(std::vector<float> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Whether a glyph's bound is its ink and not the font's box: no wider
// than kMaxInkToAdvance times its advance or a share of its em.
bool fits_advance(const fz_rect &ink, const fz_rect &advance, float em, float share = 0.1f)
{
    return ink.x1 - ink.x0 <= kMaxInkToAdvance * std::max(advance.x1 - advance.x0, share * em);
}

GlyphLine make_line(int page, const fz_stext_line &l, const std::map<const fz_stext_char *, int> &glyph_of,
                    const PenSet &guessed, Inks &inks, const std::vector<PageOccurrence> &dropped)
{
    GlyphLine out;
    out.page = page;
    // Page space to a frame where the baseline runs along +x.
    const float dx = l.dir.x, dy = l.dir.y;
    out.frame = std::abs(dy) < 1e-3f && dx > 0 ? fz_identity : fz_matrix{dx, -dy, dy, dx, 0, 0};
    out.box = fz_empty_rect;
    struct Placed {
        float base, size;
        fz_rect drawn;
        float moved;  // how far the pen moves across to the next char, or the box's width
    };
    std::vector<Placed> placed;
    std::vector<float> sizes, ink_heights, other_heights;
    std::vector<std::optional<fz_rect>> raw_inks;
    std::vector<float> pens;  // across, on the page
    std::optional<fz_point> first_pen;
    fz_point last_end{};
    for (const fz_stext_char *c = l.first_char; c; c = c->next) {
        fz_rect page_box;
        if (c->c < 0 || c->c > 0x10FFFF || !mu::char_box(*c, page_box))
            continue;
        LineChar lc;
        lc.box = fz_rect_from_quad(fz_transform_quad(c->quad, out.frame));
        std::optional<fz_rect> ink = inks.take(c->origin, std::hypot(c->quad.lr.x - c->quad.ll.x, c->quad.lr.y - c->quad.ll.y));
        if (ink && ink->x1 > ink->x0) {
            ink = fz_transform_rect(*ink, out.frame);
            (fits_advance(*ink, lc.box, c->size) ? ink_heights : other_heights).push_back(ink->y1 - ink->y0);
        }
        raw_inks.push_back(ink);
        lc.blank = ink && ink->x1 <= ink->x0;
        lc.c = static_cast<char32_t>(c->c);
        lc.flagged = is_garbage_char(lc.c) || (!guessed.empty() && guessed.contains(c->origin));
        if (const auto it = glyph_of.find(c); it != glyph_of.end()) {
            lc.glyph = it->second;
            if (std::find(out.glyphs.begin(), out.glyphs.end(), lc.glyph) == out.glyphs.end())
                out.glyphs.push_back(lc.glyph);
        }
        const fz_point at = fz_transform_point(c->origin, out.frame);
        const float moved = c->next ? fz_transform_point(c->next->origin, out.frame).x - at.x : lc.box.x1 - lc.box.x0;
        placed.push_back(Placed{at.y, c->size, lc.box, moved});
        sizes.push_back(c->size);
        out.chars.push_back(lc);
        pens.push_back(c->origin.x);
        if (!first_pen)
            first_pen = c->origin;
        last_end = fz_make_point(c->quad.lr.x, c->origin.y);
    }
    // The marks the extraction dropped stand in the line as chars of lost
    // text, each after the char it follows, so that Tesseract's symbols
    // for them are no letter's.
    if (first_pen)
        for (const auto &[x, ink] : inks.take_untaken(*first_pen, last_end)) {
            std::size_t at = 0;
            // After the marks already placed at that pen: they were drawn first.
            while (at < pens.size() && (pens[at] < x - kPlaceTolerance || out.chars[at].mark))
                ++at;
            LineChar lc;
            lc.box = fz_transform_rect(ink, out.frame);
            lc.c = 0xFFFD;
            lc.flagged = true;
            lc.mark = true;
            const Box drawn = rounded_box(ink);
            if (const auto d = std::find_if(dropped.begin(), dropped.end(),
                                            [&](const PageOccurrence &o) { return overlap_ratio(o.box, drawn) > 0.5; });
                d != dropped.end()) {
                lc.glyph = d->glyph;
                if (std::find(out.glyphs.begin(), out.glyphs.end(), lc.glyph) == out.glyphs.end())
                    out.glyphs.push_back(lc.glyph);
            }
            const auto i = static_cast<std::ptrdiff_t>(at);
            pens.insert(pens.begin() + i, x);
            raw_inks.insert(raw_inks.begin() + i, lc.box);
            placed.insert(placed.begin() + i, Placed{placed.front().base, placed.front().size, lc.box, 0});
            out.chars.insert(out.chars.begin() + i, lc);
        }
    // A font may scale its glyphs so that the size it is set at says
    // nothing of how large they are (a bitmap font whose glyph space is its
    // pixels, set at 0.12 pt): then the glyphs' own ink tells the em. When
    // no ink fits its advance by that size, the size says nothing of the
    // advances either.
    if (ink_heights.empty())
        ink_heights = std::move(other_heights);
    const float nominal = median(sizes), inked = median(ink_heights) / kInkEm;
    const float scale = nominal > 0 && inked > kMinSizeMismatch * nominal ? inked / nominal : 1;
    out.size = nominal * scale;
    // Across, each glyph's ink where it has some and lies about where its
    // advance does.
    std::vector<float> ink_bottoms;
    for (std::size_t i = 0; i < out.chars.size(); ++i) {
        const std::optional<fz_rect> &ink = raw_inks[i];
        LineChar &lc = out.chars[i];
        // Sized by its ink, a glyph may have no advance at all: a bitmap
        // letter drawn before a blank that moves the pen.
        if (ink && ink->x1 <= ink->x0 && scale != 1)
            lc.box.x1 = lc.box.x0;  // the blank: it draws nothing
        if (!ink || ink->x1 <= ink->x0)
            continue;
        // Over the glyph before it: a bitmap letter of no advance, followed
        // by a blank that carries it, stands beside its neighbour.
        const float centre = (ink->x0 + ink->x1) / 2;
        lc.mark = lc.mark || (scale == 1 && i > 0 && std::min(placed[i].moved, lc.box.x1 - lc.box.x0) < kNoAdvance * placed[i].size &&
                              ink->x1 - ink->x0 <= kMaxMarkInk * placed[i].size && out.chars[i - 1].box.x0 <= centre &&
                              centre <= out.chars[i - 1].box.x1);
        if (!lc.mark && !fits_advance(*ink, lc.box, placed[i].size * scale, scale != 1 ? 0.5f : 0.1f))
            continue;
        placed[i].drawn = fz_union_rect(placed[i].drawn, *ink);
        lc.box.x0 = ink->x0;
        lc.box.x1 = ink->x1;
        ink_bottoms.push_back(ink->y1);
    }
    // Such a font's pen need not stand on the baseline either (a bitmap's
    // pen at its top): most letters' ink ends on it.
    const std::optional<float> inked_base =
        scale != 1 && !ink_bottoms.empty() ? std::optional(median(ink_bottoms)) : std::nullopt;
    for (std::size_t i = 0; i < out.chars.size(); ++i) {
        LineChar &lc = out.chars[i];
        const Placed &p = placed[i];
        const float base = inked_base.value_or(p.base);
        lc.box.y0 = base - static_cast<float>(kAbove) * p.size * scale;
        lc.box.y1 = base + static_cast<float>(kBelow) * p.size * scale;
        fz_rect drawn = p.drawn;
        drawn.y0 = lc.box.y0;
        drawn.y1 = lc.box.y1;
        out.box = fz_union_rect(out.box, drawn);
    }
    return out;
}

} // namespace

bool GlyphLine::in_context() const
{
    int visible = 0;
    for (const LineChar &c : chars)
        if (c.box.x1 > c.box.x0 && (c.flagged || !is_space(c.c)))
            ++visible;
    return visible > 1;
}

std::vector<GlyphLine> index_page(fz_context *ctx, pdf_document *doc, int index,
                                  const std::vector<PageOccurrence> &occurrences, const PenSet &guessed)
{
    const mu::Page page = mu::load_page(ctx, doc, index);
    DrawRecord draw;
    const mu::StextPage text = mu::record_page(ctx, page.get(), mu::Record::glyph_inks, false, draw);
    Inks inks(draw);

    std::vector<CharRef> refs;
    std::map<std::tuple<long, long, long, long>, std::size_t> by_box;
    for (const fz_stext_block *b = text->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (const fz_stext_line *l = b->u.t.first_line; l; l = l->next) {
            if (l->wmode != 0)
                continue;  // vertical text: the models read horizontal lines only
            for (const fz_stext_char *c = l->first_char; c; c = c->next) {
                fz_rect r;
                if (!mu::char_box(*c, r))
                    continue;
                refs.push_back(CharRef{l, c, rounded_box(r)});
                by_box.try_emplace(key_of(refs.back().box), refs.size() - 1);
            }
        }
    }

    std::map<const fz_stext_char *, int> glyph_of;
    std::vector<PageOccurrence> dropped;
    std::vector<const fz_stext_line *> lines;
    for (const PageOccurrence &o : occurrences) {
        const CharRef *hit = nullptr;
        if (const auto it = by_box.find(key_of(o.box)); it != by_box.end()) {
            hit = &refs[it->second];
        } else {
            double best = 0.5;
            for (const CharRef &r : refs)
                if (const double q = overlap_ratio(r.box, o.box); q > best) {
                    best = q;
                    hit = &r;
                }
        }
        if (!hit) {
            // A glyph the extraction dropped, found by its ink.
            dropped.push_back(o);
            continue;
        }
        if (!glyph_of.try_emplace(hit->ch, o.glyph).second)
            continue;
        if (std::find(lines.begin(), lines.end(), hit->line) == lines.end())
            lines.push_back(hit->line);
    }

    std::vector<GlyphLine> out;
    out.reserve(lines.size());
    for (const fz_stext_line *l : lines)
        out.push_back(make_line(index, *l, glyph_of, guessed, inks, dropped));
    return out;
}

fz_irect LineImage::pixel_box(const fz_rect &b) const
{
    auto px = [&](double v, double o, int limit) {
        return std::clamp(static_cast<int>(std::floor((v - o) * zoom + 0.5)), 0, limit);
    };
    return fz_irect{px(b.x0, origin.x, width), px(b.y0, origin.y, height), px(b.x1, origin.x, width),
                    px(b.y1, origin.y, height)};
}

int LineImage::ink(const fz_rect &b) const
{
    const fz_irect r = pixel_box(b);
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            n += pixels[static_cast<std::size_t>(y) * width + x] < kInkLevel;
    return n;
}

bool LineImage::bar_below(const fz_rect &b) const
{
    // The bar is at most this share of the ink's height, and spans at
    // least this share of its width.
    constexpr double kThinnest = 0.3, kWidest = 0.8;
    const fz_irect r = pixel_box(b);
    struct Row {
        int x0 = INT_MAX, x1 = -1;
    };
    std::vector<Row> rows(static_cast<std::size_t>(std::max(r.y1 - r.y0, 0)));
    Row all;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            if (pixels[static_cast<std::size_t>(y) * width + x] < kInkLevel) {
                Row &row = rows[static_cast<std::size_t>(y - r.y0)];
                row.x0 = std::min(row.x0, x);
                row.x1 = std::max(row.x1, x);
                all.x0 = std::min(all.x0, x);
                all.x1 = std::max(all.x1, x);
            }
    const auto inked = [&](std::size_t y) { return rows[y].x1 >= 0; };
    std::size_t bottom = rows.size();
    while (bottom > 0 && !inked(bottom - 1))
        --bottom;
    std::size_t bar = bottom;
    Row bar_ink;
    while (bar > 0 && inked(bar - 1)) {
        --bar;
        bar_ink.x0 = std::min(bar_ink.x0, rows[bar].x0);
        bar_ink.x1 = std::max(bar_ink.x1, rows[bar].x1);
    }
    std::size_t top = 0;
    while (top < bar && !inked(top))
        ++top;
    // Ink above a gap above the bar.
    if (bottom == 0 || bar == 0 || top >= bar || inked(bar - 1))
        return false;
    return static_cast<double>(bottom - bar) <= kThinnest * static_cast<double>(bottom - top) &&
           bar_ink.x1 - bar_ink.x0 >= kWidest * (all.x1 - all.x0);
}

LineImage draw_line(fz_context *ctx, fz_display_list *list, const GlyphLine &line, double em_pixels)
{
    const double size = line.size > 0 ? line.size : 10;
    const double zoom = std::clamp(em_pixels / size, 0.25, 24.0);
    const auto grown = [&](double ex, double ey) {
        return fz_rect{static_cast<float>(line.box.x0 - ex * size), static_cast<float>(line.box.y0 - ey * size),
                       static_cast<float>(line.box.x1 + ex * size), static_cast<float>(line.box.y1 + ey * size)};
    };
    const fz_matrix scale = fz_scale(static_cast<float>(zoom), static_cast<float>(zoom));
    const fz_irect area = fz_round_rect(fz_transform_rect(grown(kMarginX, kMarginY), scale));

    const auto pix = mu::own<Pixmap>(ctx, fz_new_pixmap_with_bbox, fz_device_gray(ctx), area,
                                     static_cast<fz_separations *>(nullptr), 0);
    mu::call(ctx, fz_clear_pixmap_with_value, pix.get(), 0xFF);
    {
        const auto dev = mu::own<mu::Device>(ctx, fz_new_draw_device, fz_identity, pix.get());
        mu::PageRun run(ctx);
        mu::call(ctx, fz_run_display_list, list, dev.get(), fz_concat(line.frame, scale), fz_rect_from_irect(area),
                 run.cookie());
        mu::call(ctx, fz_close_device, dev.get());
    }

    LineImage out;
    out.width = pix->w;
    out.height = pix->h;
    out.zoom = zoom;
    out.origin = fz_point{static_cast<float>(pix->x / zoom), static_cast<float>(pix->y / zoom)};
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * out.width,
                    pix->samples + static_cast<std::ptrdiff_t>(y) * pix->stride, static_cast<std::size_t>(out.width));

    const fz_irect keep = out.pixel_box(grown(kOverhangX, kOverhangY));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            if (y < keep.y0 || y >= keep.y1 || x < keep.x0 || x >= keep.x1)
                out.pixels[static_cast<std::size_t>(y) * out.width + x] = 0xFF;
    return out;
}

} // namespace orvessa::glyphs
