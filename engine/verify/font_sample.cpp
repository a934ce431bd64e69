/*
 * Finds the fonts each page uses and samples how a page's glyphs in chosen fonts read.
 * fonts_by_page gives each page a sorted list of font object numbers without repeats, the form
 * that sample_page's binary search on wanted relies on. sample_page pairs each character of the
 * page's extraction with the glyph drawn at its pen. For each glyph it records font, CID, code,
 * text, ink and word boundaries, and it also keeps up to kReadableChars readable characters.
 */
#include "font_sample.h"

#include "exact_text.h"
#include "page_fonts.h"
#include "page_runner.h"
#include "page_text.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace orvessa {

namespace {

constexpr std::size_t kReadableChars = 2000;

// The program's own outline says it best; MuPDF's bounds of a blank glyph
// can be the font's.
bool has_ink(fz_context *ctx, const FontFacts &facts, const void *handle, int gid)
{
    // For a font other than Type 3, the program's own has_ink decides when its glyph list covers
    // gid; other glyphs fall back to MuPDF's bounds.
    const FontProgram *program = facts.program ? &*facts.program : nullptr;
    if (facts.kind != FontFacts::Kind::type3 && program && gid >= 0 &&
        static_cast<std::size_t>(gid) < program->glyphs.size())
        return program->glyphs[static_cast<std::size_t>(gid)].has_ink;
    // If bounding fails with an error other than cancellation, the infinite rect stays and the
    // glyph counts as inked; check_limits still ends the call on a crossed limit.
    fz_rect r = fz_infinite_rect;  // unknown: count it as ink
    try {
        r = mu::call(ctx, fz_bound_glyph, static_cast<fz_font *>(const_cast<void *>(handle)), gid, fz_identity);
    } catch (const Cancelled &) {
        throw;
    } catch (const Error &) {
        mu::check_limits(ctx);
    }
    // Ink needs both a width and a height above 1e-4, so a flat or empty box reads as blank.
    return fz_is_infinite_rect(r) || (r.x1 - r.x0 > 1e-4f && r.y1 - r.y0 > 1e-4f);
}

} // namespace

std::vector<std::vector<int>> fonts_by_page(fz_context *ctx, pdf_document *doc, const std::string &path,
                                           const Limits &limits)
{
    const int count = mu::call(ctx, pdf_count_pages, doc);
    std::vector<std::vector<int>> out(static_cast<std::size_t>(std::max(count, 0)));
    for_each_page_parallel(ctx, doc, path, limits, count, [&](fz_context *ctx, pdf_document *doc, int i) {
        mu::check_limits(ctx);
        try {
            const mu::Page page = mu::load_page(ctx, doc, i);
            for (const PageFont &f : page_fonts(ctx, doc, page.get()))
                if (f.num > 0)
                    out[static_cast<std::size_t>(i)].push_back(f.num);
        } catch (const Cancelled &) {
            throw;
        } catch (const Error &) {
            mu::check_limits(ctx);  // a page that does not load has no fonts to judge
        }
        auto &list = out[static_cast<std::size_t>(i)];
        // Sorting and removing repeats lets each page's list serve std::binary_search in
        // sample_page.
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    });
    return out;
}

PageSample sample_page(fz_context *ctx, pdf_document *doc, FactsCache &facts, int index, const std::vector<int> &wanted)
{
    const mu::Page page = mu::load_page(ctx, doc, index);
    const HeldFonts fonts = hold_page_fonts(ctx, doc, page.get(), facts, [&](const PageFont &f) {
        return f.num > 0 && std::binary_search(wanted.begin(), wanted.end(), f.num);
    });
    const auto &by_handle = fonts.by_handle;
    const PageReading r = read_page(ctx, doc, index, Reading::glyphs);

    // The visible glyphs of the wanted fonts, by pen.
    auto cell = [](float v) { return std::lround(v / kPlaceTolerance); };
    std::map<std::pair<long, long>, std::vector<std::size_t>> by_cell;
    for (std::size_t i = 0; i < r.draw.ops.size(); ++i) {
        const DrawOp &op = r.draw.ops[i];
        // Only glyphs from a held font that draw something visible are candidates: ops without a
        // font or gid, and invisible or clip-mode text, are skipped.
        if (op.kind != DrawOp::Kind::glyph || op.font < 0 || op.gid < 0 || op.mode == DrawOp::TextMode::invisible ||
            op.mode == DrawOp::TextMode::clip)
            continue;
        if (!by_handle.contains(r.draw.fonts[static_cast<std::size_t>(op.font)].handle))
            continue;
        by_cell[{cell(op.m[4]), cell(op.m[5])}].push_back(i);
    }
    struct Known {
        unsigned code = 0;
        std::u32string exact;
        bool ink = true;
    };
    std::map<std::pair<int, int>, Known> known;  // by font and cid
    PageSample out;
    std::vector<bool> taken(r.draw.ops.size());
    std::ptrdiff_t last_op = -1;
    int last_font = 0;
    bool gap = true;
    for (const TextChar &c : r.chars) {
        const auto ch = static_cast<char32_t>(c.cp);
        // Readable text comes from every character of the extraction, whether it matches a glyph
        // or not, until kReadableChars is reached.
        if (out.readable.size() < kReadableChars && !is_garbage_char(ch))
            out.readable.push_back(ch);
        // Of the glyphs at its pen, one not taken yet, of its own value
        // first; else the last one taken, a glyph that reads as several
        // chars. A letter of no advance and the blank that carries it share
        // a pen: taking the last one there would read both as one glyph.
        std::ptrdiff_t found = -1;
        int best = 0;
        for (long dx = -1; dx <= 1; ++dx)
            for (long dy = -1; dy <= 1; ++dy) {
                const auto it = by_cell.find({cell(c.origin.x) + dx, cell(c.origin.y) + dy});
                if (it == by_cell.end())
                    continue;
                for (const std::size_t i : it->second) {
                    const DrawOp &op = r.draw.ops[i];
                    if (std::fabs(op.m[4] - c.origin.x) > kPlaceTolerance ||
                        std::fabs(op.m[5] - c.origin.y) > kPlaceTolerance)
                        continue;
                    // An untaken glyph scores 2, or 3 when its own Unicode value equals the
                    // character. A taken one scores 1 only if it is the glyph just matched, and 0
                    // otherwise, which never beats the starting best of 0.
                    const int score = !taken[i] ? 2 + (op.ucs == c.cp) : static_cast<std::ptrdiff_t>(i) == last_op;
                    if (score > best) {
                        best = score;
                        found = static_cast<std::ptrdiff_t>(i);
                    }
                }
            }
        // A character with no glyph at its pen breaks the chain: the next match starts a word and
        // cannot extend the previous glyph.
        if (found < 0) {
            gap = true;
            last_op = -1;
            continue;
        }
        if (found == last_op && !out.glyphs.empty()) {
            out.glyphs.back().text.push_back(ch);  // a glyph that reads as several chars
            continue;
        }
        taken[static_cast<std::size_t>(found)] = true;
        const DrawOp &op = r.draw.ops[static_cast<std::size_t>(found)];
        const LoadedFont &font = by_handle.at(r.draw.fonts[static_cast<std::size_t>(op.font)].handle);
        // Code, exact text and ink depend only on font and CID, so each pair is worked out once
        // per page and then reused.
        auto [e, fresh] = known.try_emplace({font.num, op.cid});
        if (fresh) {
            const std::vector<unsigned> codes = codes_for_cid(font.desc, *font.facts, static_cast<unsigned>(op.cid));
            e->second.code = codes.empty() ? static_cast<unsigned>(op.cid) : codes.front();
            e->second.exact = exact_text(*font.facts, e->second.code, op.gid, c.cp).text;
            e->second.ink = has_ink(ctx, *font.facts, r.draw.fonts[static_cast<std::size_t>(op.font)].handle, op.gid);
        }
        SampledGlyph g;
        g.font = font.num;
        g.cid = static_cast<unsigned>(op.cid);
        g.code = e->second.code;
        g.text = std::u32string(1, ch);
        g.exact = e->second.exact;
        g.ink = e->second.ink;
        g.box = rounded_box(c.box);
        g.pen = PenPosition{op.m[4], op.m[5]};
        // A new line starts a word too: the extraction puts no space there.
        const bool new_line = !out.glyphs.empty() && (std::fabs(g.pen.y - out.glyphs.back().pen.y) > 1 ||
                                                      g.pen.x < out.glyphs.back().pen.x);
        // gap starts true, and last_font starts at 0 while held fonts are numbered above 0, so the
        // first glyph always starts a word.
        g.word_start = gap || new_line || font.num != last_font;
        // shares_pen marks a glyph at the previous glyph's pen in the same font, such as a letter
        // of no advance and the blank that carries it.
        g.shares_pen = !out.glyphs.empty() && font.num == last_font &&
                       std::fabs(g.pen.x - out.glyphs.back().pen.x) <= kPlaceTolerance &&
                       std::fabs(g.pen.y - out.glyphs.back().pen.y) <= kPlaceTolerance;
        out.glyphs.push_back(std::move(g));
        last_op = found;
        last_font = font.num;
        // Only a space read as the last matched character opens a gap before the next glyph.
        gap = ch == U' ';
    }
    return out;
}

} // namespace orvessa
