#include "plan_glyphs.h"

#include "draw_record.h"
#include "page_fonts.h"
#include "page_text.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <unordered_map>

namespace orvessa {

namespace {

// The page's readable text handed on, enough to tell its scripts.
constexpr std::size_t kSampleChars = 4000;

fz_rect glyph_bounds(fz_context *ctx, fz_font *font, int gid, fz_matrix trm = fz_identity)
{
    fz_rect r = fz_empty_rect;
    fz_try(ctx)
        r = fz_bound_glyph(ctx, font, gid, trm);
    fz_catch(ctx)
        r = fz_infinite_rect;  // unknown: count it as ink
    return r;
}

// MuPDF keeps the box of a Type 3 procedure that paints nothing as a speck
// of this size or less, in ems.
constexpr double kSpeckEm = 1e-4;

// What a Type 3 glyph's procedure does on the page: whether it paints, and
// whether MuPDF runs it straight onto the page. A procedure that takes its
// colour from the page cannot be cached; MuPDF draws it as paths and then
// shows its text invisibly, so that the text can still be extracted.
struct Type3Use {
    bool paints = true;
    bool direct = false;
};

Type3Use type3_use(fz_context *ctx, fz_font *font, int gid)
{
    Type3Use u;
    const fz_rect r = glyph_bounds(ctx, font, gid);
    u.paints = fz_is_infinite_rect(r) || r.x1 - r.x0 > kSpeckEm || r.y1 - r.y0 > kSpeckEm;
    u.direct = !fz_glyph_cacheable(ctx, font, gid);
    return u;
}

// The ink of a line's glyphs is about this high in ems, at the median.
constexpr double kInkEm = 0.6;
// A font whose glyphs' ink says its em is this far from the one its matrix
// gives is measured by its ink.
constexpr double kMinEmMismatch = 2;

// How many units of text space make an em: one, but for a Type 3 font whose
// glyphs are far larger or smaller than its matrix says (a bitmap font drawn
// in its pixels and set at 0.12 pt), where its glyphs' median height is
// taken for kInkEm of an em.
double text_units_per_em(fz_context *ctx, fz_font *font)
{
    if (!font->t3procs)
        return 1;
    std::vector<float> heights;
    for (int gid = 0; gid < 256; ++gid)
        if (font->t3procs[gid]) {
            const fz_rect r = glyph_bounds(ctx, font, gid);
            if (!fz_is_infinite_rect(r) && r.y1 - r.y0 > kSpeckEm)
                heights.push_back(r.y1 - r.y0);
        }
    if (heights.empty())
        return 1;
    std::nth_element(heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2), heights.end());
    const double em = heights[heights.size() / 2] / kInkEm;
    return em > kMinEmMismatch || em < 1 / kMinEmMismatch ? em : 1;
}

// Where a glyph puts ink (r, its bounds on the page), in ems, as it stands
// on the page: x along its baseline from its pen, y up from the baseline,
// whatever its matrices.
std::optional<Box> ink_in_ems(const fz_rect &r, const DrawOp &op, double em)
{
    const double len = std::hypot(op.m[0], op.m[1]);
    if (fz_is_infinite_rect(r) || fz_is_empty_rect(r) || len == 0 || em <= 0)
        return std::nullopt;
    // Page space runs y down: up is the baseline's direction turned back a
    // quarter.
    const double dx = op.m[0] / len, dy = op.m[1] / len, ux = dy, uy = -dx;
    Box b{1e30, 1e30, -1e30, -1e30};
    for (const fz_point p : {fz_point{r.x0, r.y0}, fz_point{r.x1, r.y0}, fz_point{r.x0, r.y1}, fz_point{r.x1, r.y1}}) {
        const double vx = p.x - op.m[4], vy = p.y - op.m[5];
        const double along = (vx * dx + vy * dy) / em, up = (vx * ux + vy * uy) / em;
        b = Box{std::min(b.x0, along), std::min(b.y0, up), std::max(b.x1, along), std::max(b.y1, up)};
    }
    return b;
}

// Whether b follows a along a's line of writing, whatever its direction.
bool follows_on_line(const DrawOp &a, const DrawOp &b)
{
    if (a.kind != DrawOp::Kind::glyph || b.kind != DrawOp::Kind::glyph)
        return false;
    const double len = std::hypot(a.m[0], a.m[1]);
    if (len == 0)
        return false;
    const double dx = (a.m[0]) / len, dy = (a.m[1]) / len;
    const double vx = b.m[4] - a.m[4], vy = b.m[5] - a.m[5];
    const double along = vx * dx + vy * dy;
    const double across = std::fabs(vx * dy - vy * dx);
    return along > 0 && across < 0.5;
}

// Whether a glyph drawn by op shows, and whether it puts ink.
struct Shown {
    bool visible = true;
    bool ink = true;
    bool direct = false;  // a Type 3 procedure MuPDF runs onto the page (Type3Use)
};

Shown shown(fz_context *ctx, const LoadedFont &font, fz_font *handle, const DrawOp &op)
{
    Shown s;
    s.visible = op.mode != DrawOp::TextMode::invisible && op.mode != DrawOp::TextMode::clip;
    // The program's own outline says it best; MuPDF's bounds of a blank
    // glyph can be the font's.
    const FontProgram *program = font.facts->program ? &*font.facts->program : nullptr;
    if (font.facts->kind == FontFacts::Kind::type3) {
        const Type3Use t3 = type3_use(ctx, handle, op.gid);
        s.ink = t3.paints;
        s.direct = t3.direct;
        s.visible = s.visible || (t3.direct && op.mode == DrawOp::TextMode::invisible);
    } else if (program && op.gid >= 0 && static_cast<std::size_t>(op.gid) < program->glyphs.size()) {
        s.ink = program->glyphs[static_cast<std::size_t>(op.gid)].has_ink;
    } else {
        s.ink = !fz_is_empty_rect(glyph_bounds(ctx, handle, op.gid));
    }
    return s;
}

std::optional<Box> ink_on_page(fz_context *ctx, fz_font *handle, const DrawOp &op)
{
    const fz_rect r =
        glyph_bounds(ctx, handle, op.gid, fz_matrix{op.m[0], op.m[1], op.m[2], op.m[3], op.m[4], op.m[5]});
    if (fz_is_infinite_rect(r) || fz_is_empty_rect(r))
        return std::nullopt;
    return Box{r.x0, r.y0, r.x1, r.y1};
}

PlanGlyph glyph_of(fz_context *ctx, const PageReading &r, int op_index, const LoadedFont &font, fz_font *handle,
                   double units_per_em, const Finding &f)
{
    const DrawOp &op = r.draw.ops[static_cast<std::size_t>(op_index)];
    PlanGlyph g;
    g.found = true;
    g.font = font.num;
    g.cid = static_cast<unsigned>(op.cid);
    g.gid = op.gid;
    g.codes = codes_for_cid(font.desc, *font.facts, g.cid);
    // The em on the page: the height the text matrix gives a text unit.
    const double em = std::hypot(op.m[2], op.m[3]) * units_per_em;
    const fz_rect on_page =
        glyph_bounds(ctx, handle, op.gid, fz_matrix{op.m[0], op.m[1], op.m[2], op.m[3], op.m[4], op.m[5]});
    g.ink_em = ink_in_ems(on_page, op, em);
    // A glyph space turned upside down on the page (a bitmap font that
    // draws down from its pen, at the letter's top) says nothing of where
    // the baseline is.
    if (op.m[0] * op.m[3] - op.m[1] * op.m[2] > 0)
        g.ink_em.reset();
    g.ink_box = ink_on_page(ctx, handle, op);
    const Shown s = shown(ctx, font, handle, op);
    g.visible = s.visible;
    g.ink = s.ink;
    g.width_em = em > 0 ? (f.bbox.x1 - f.bbox.x0) / em : 0;
    const auto k = static_cast<std::size_t>(op_index);
    g.between = k > 0 && k + 1 < r.draw.ops.size() && follows_on_line(r.draw.ops[k - 1], op) &&
                follows_on_line(op, r.draw.ops[k + 1]);
    return g;
}

} // namespace

const FontFacts &FactsCache::get(fz_context *ctx, pdf_document *doc, const PageFont &f, const pdf_font_desc *desc)
{
    {
        const std::lock_guard lock(m_);
        const auto it = facts_.find(f.num);
        if (it != facts_.end())
            return it->second;
    }
    FontFacts read = read_font_facts(ctx, doc, f.dict, desc);
    const std::lock_guard lock(m_);
    return facts_.try_emplace(f.num, std::move(read)).first->second;
}

HeldFonts hold_page_fonts(fz_context *ctx, pdf_document *doc, pdf_page *page, FactsCache &facts,
                          const std::function<bool(const PageFont &)> &want)
{
    HeldFonts out;
    for (const PageFont &f : page_fonts(ctx, doc, page)) {
        if (want && !want(f))
            continue;
        try {
            FontDesc d = load_font(ctx, doc, f);
            if (f.num > 0)
                out.by_handle.emplace(d->font, LoadedFont{f.num, d.get(), &facts.get(ctx, doc, f, d.get())});
            out.held.push_back(std::move(d));
        } catch (const Cancelled &) {
            throw;
        } catch (const Error &) {
            mu::check_limits(ctx);
        }
    }
    return out;
}

PageGlyphs read_page_glyphs(fz_context *ctx, pdf_document *doc, FactsCache &facts, int index,
                            const std::vector<const Finding *> &findings)
{
    const mu::Page page = mu::load_page(ctx, doc, index);
    const HeldFonts fonts = hold_page_fonts(ctx, doc, page.get(), facts);
    const auto &by_handle = fonts.by_handle;
    const PageReading r = read_page(ctx, doc, index, Reading::glyphs);
    PageGlyphs out;

    // How the glyph of each font and code shows, where MuPDF's text for it
    // is a guess of its own; nothing where it is not.
    std::map<std::pair<int, int>, std::optional<Shown>> guess;
    std::vector<GuessedGlyph> guessed;
    std::vector<double> sizes;
    std::vector<PenPosition> pens;
    for (const DrawOp &op : r.draw.ops) {
        if (op.kind != DrawOp::Kind::glyph || op.font < 0 || is_garbage_char(static_cast<char32_t>(op.ucs)))
            continue;
        const void *handle = r.draw.fonts[static_cast<std::size_t>(op.font)].handle;
        const auto font = by_handle.find(handle);
        if (font == by_handle.end())
            continue;
        auto *font_handle = static_cast<fz_font *>(const_cast<void *>(handle));
        const auto [it, fresh] = guess.try_emplace({font->second.num, op.cid});
        if (fresh && text_is_guess(font->second.desc, *font->second.facts, static_cast<unsigned>(op.cid)))
            it->second = shown(ctx, font->second, font_handle, op);
        if (!it->second)
            continue;
        GuessedGlyph g;
        g.font = font->second.num;
        g.cid = static_cast<unsigned>(op.cid);
        g.gid = op.gid;
        g.read = static_cast<char32_t>(op.ucs);
        g.pen = PenPosition{op.m[4], op.m[5]};
        const bool visible = (op.mode != DrawOp::TextMode::invisible && op.mode != DrawOp::TextMode::clip) ||
                             (it->second->direct && op.mode == DrawOp::TextMode::invisible);
        g.prints = it->second->ink && visible;
        if (fresh)
            g.ink_box = ink_on_page(ctx, font_handle, op);
        guessed.push_back(g);
        sizes.push_back(std::hypot(op.m[2], op.m[3]));
        pens.push_back(g.pen);
    }
    const PenSet guessed_at(pens);
    // Each guessed glyph takes the box of the char at its pen (the first
    // char of a glyph that reads as several): the recognition finds it by
    // that box.
    std::map<std::pair<long, long>, std::vector<std::size_t>> by_cell;
    auto cell = [](float v) { return std::lround(v / kPlaceTolerance); };
    for (std::size_t i = 0; i < guessed.size(); ++i)
        by_cell[{cell(guessed[i].pen.x), cell(guessed[i].pen.y)}].push_back(i);
    std::vector<bool> boxed(guessed.size());
    for (const TextChar &c : r.chars) {
        if (guessed_at.empty() || !guessed_at.contains(c.origin)) {
            if (out.sample.size() < kSampleChars && !is_garbage_char(static_cast<char32_t>(c.cp)))
                out.sample.push_back(static_cast<char32_t>(c.cp));
            continue;
        }
        for (long dx = -1; dx <= 1; ++dx)
            for (long dy = -1; dy <= 1; ++dy) {
                const auto it = by_cell.find({cell(c.origin.x) + dx, cell(c.origin.y) + dy});
                if (it == by_cell.end())
                    continue;
                for (const std::size_t i : it->second) {
                    GuessedGlyph &g = guessed[i];
                    if (boxed[i] || std::fabs(g.pen.x - c.origin.x) > kPlaceTolerance ||
                        std::fabs(g.pen.y - c.origin.y) > kPlaceTolerance)
                        continue;
                    boxed[i] = true;
                    g.box = rounded_box(c.box);
                    g.width_em = sizes[i] > 0 ? (c.box.x1 - c.box.x0) / sizes[i] : 0;
                }
            }
    }
    for (std::size_t i = 0; i < guessed.size(); ++i)
        if (boxed[i])
            out.guessed.push_back(guessed[i]);

    std::map<const fz_font *, double> units_per_em;
    std::map<std::pair<int, std::array<double, 4>>, std::vector<int>> at;
    for (std::size_t j = 0; j < r.findings.size(); ++j) {
        const Finding &f = r.findings[j];
        at[{f.codepoint, {f.bbox.x0, f.bbox.y0, f.bbox.x1, f.bbox.y1}}].push_back(static_cast<int>(j));
    }
    out.glyphs.resize(findings.size());
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding &f = *findings[i];
        auto &list = at[{f.codepoint, {f.bbox.x0, f.bbox.y0, f.bbox.x1, f.bbox.y1}}];
        if (list.empty())
            continue;
        const int j = list.front();
        list.erase(list.begin());
        const int op_index = r.finding_glyphs[static_cast<std::size_t>(j)];
        if (op_index < 0)
            continue;
        const DrawOp &op = r.draw.ops[static_cast<std::size_t>(op_index)];
        const auto font = by_handle.find(r.draw.fonts[static_cast<std::size_t>(op.font)].handle);
        if (font == by_handle.end())
            continue;
        auto *handle = static_cast<fz_font *>(const_cast<void *>(font->first));
        auto [em, fresh] = units_per_em.try_emplace(handle, 1.0);
        if (fresh)
            em->second = text_units_per_em(ctx, handle);
        out.glyphs[i] = glyph_of(ctx, r, op_index, font->second, handle, em->second, f);
        out.glyphs[i].actual_text = r.finding_actual[static_cast<std::size_t>(j)];
    }

    const DrawOp *before = nullptr;
    for (std::size_t k = 0; k < r.draw.ops.size(); ++k) {
        const DrawOp &op = r.draw.ops[k];
        if (op.kind != DrawOp::Kind::glyph)
            continue;
        const DrawOp *prev = std::exchange(before, &op);
        const bool dropped = prev && prev->font == op.font && prev->ucs == op.ucs && prev->gid != op.gid &&
                             is_garbage_char(static_cast<char32_t>(op.ucs)) && op.advance == 0 &&
                             std::fabs(prev->m[4] + prev->advance - op.m[4]) <= kPlaceTolerance &&
                             std::fabs(prev->m[5] - op.m[5]) <= kPlaceTolerance &&
                             prev->m[1] == 0 && prev->m[2] == 0;
        if (!dropped || op.font < 0)
            continue;
        // Type 3 procedures draw where they like (a bitmap letter with no
        // advance after the blank that carries it): only outlines have marks.
        const auto font = by_handle.find(r.draw.fonts[static_cast<std::size_t>(op.font)].handle);
        if (font == by_handle.end() || font->second.facts->kind == FontFacts::Kind::type3)
            continue;
        auto *handle = static_cast<fz_font *>(const_cast<void *>(font->first));
        auto [em, fresh] = units_per_em.try_emplace(handle, 1.0);
        if (fresh)
            em->second = text_units_per_em(ctx, handle);
        // Over a glyph that prints: a mark over its letter, or over a mark
        // over it.
        const std::optional<Box> drawn = ink_on_page(ctx, handle, op);
        if (!drawn || !ink_on_page(ctx, handle, *prev))
            continue;
        const Box ink = *drawn;
        LostGlyph lost{glyph_of(ctx, r, static_cast<int>(k), font->second, handle, em->second,
                                Finding{index + 1, 0xFFFD, Box{ink.x0, ink.y0, ink.x0, ink.y1}}),
                       ink};
        lost.glyph.between = false;
        out.lost.push_back(std::move(lost));
    }
    return out;
}

} // namespace orvessa
