#include "page_text.h"

#include "flagged_text.h"
#include "format.h"
#include "page_fonts.h"
#include "record_device.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace orvessa {

Box rounded_box(const fz_rect &r)
{
    return Box{round_tenth(r.x0), round_tenth(r.y0), round_tenth(r.x1), round_tenth(r.y1)};
}

namespace {

pdf_obj *to_unicode_stream(fz_context *ctx, pdf_obj *font)
{
    pdf_obj *stm = pdf_dict_get(ctx, font, PDF_NAME(ToUnicode));
    return pdf_is_stream(ctx, stm) ? stm : nullptr;
}

using Cmap = mu::Handle<pdf_cmap, pdf_drop_cmap>;

// Fonts whose ToUnicode gives some code a corrupt control character. MuPDF's
// extraction shows the encoding's character for such a code, while every
// reader that honours the ToUnicode reads the control character.
std::vector<FontDesc> control_fonts(fz_context *ctx, pdf_document *doc, pdf_page *page)
{
    std::vector<FontDesc> out;
    for (const PageFont &f : page_fonts(ctx, doc, page)) {
        try {
            pdf_obj *stm = mu::call(ctx, to_unicode_stream, f.dict);
            if (!stm || !maps_to_control(mu::own<Cmap>(ctx, pdf_load_embedded_cmap, doc, stm).get()))
                continue;
            FontDesc desc = load_font(ctx, doc, f);
            if (desc->to_unicode && maps_to_control(desc->to_unicode))
                out.push_back(std::move(desc));
        } catch (const Cancelled &) {
            throw;
        } catch (const Error &) {
            // A font MuPDF cannot read draws nothing the scan could report.
            mu::check_limits(ctx);
        }
    }
    return out;
}

struct OriginKey {
    const void *font;
    long long x, y;
    bool operator==(const OriginKey &) const = default;
};

struct OriginHash {
    std::size_t operator()(const OriginKey &k) const
    {
        return std::hash<const void *>()(k.font) ^ std::hash<long long>()(k.x * 1000003 + k.y);
    }
};

OriginKey origin_key(const void *font, float x, float y)
{
    // Both sides compute the origin the same way; the grid only absorbs noise.
    return {font, std::llround(x * 64.0f), std::llround(y * 64.0f)};
}

bool flagged_control(int v)
{
    return v >= 0 && v < 0x20 && is_garbage_char(static_cast<char32_t>(v));
}

} // namespace

PageReading read_page(fz_context *ctx, pdf_document *doc, int index, Reading what)
{
    PageReading r;
    read_page(ctx, doc, index, what, r);
    return r;
}

void read_page(fz_context *ctx, pdf_document *doc, int index, Reading what, PageReading &r)
{
    const mu::Page page = mu::load_page(ctx, doc, index);
    const std::vector<FontDesc> controls = control_fonts(ctx, doc, page.get());

    r.chars.clear();
    r.findings.clear();
    r.origins.clear();
    r.draw.ops.clear();
    r.draw.commands.clear();
    r.draw.points.clear();
    r.draw.fonts.clear();
    r.finding_glyphs.clear();
    r.finding_actual.clear();
    r.bounds = mu::call(ctx, fz_bound_page, &page->super);
    const bool everything = what == Reading::everything;
    const bool glyphs = what == Reading::glyphs || everything || !controls.empty();
    if (what == Reading::findings && !glyphs) {
        std::vector<mu::FlaggedChar> flagged;
        if (mu::read_flagged_text(ctx, page.get(), flagged)) {
            for (const mu::FlaggedChar &c : flagged) {
                fz_rect box;
                if (!mu::quad_box(c.quad, box))
                    continue;
                r.findings.push_back(Finding{index + 1, c.cp, rounded_box(box)});
                r.origins.push_back(c.origin);
            }
            return;
        }
    }
    mu::StextPage text;
    if (!glyphs) {
        text = mu::extract_text(ctx, page.get());
    } else {
        // The glyphs of findings: those that read as corrupt, and those of
        // fonts whose ToUnicode declares controls.
        std::vector<const void *> ink_fonts;
        for (const FontDesc &d : controls)
            ink_fonts.push_back(d->font);
        text = mu::record_page(ctx, page.get(), everything ? mu::Record::everything : mu::Record::glyphs,
                               everything, r.draw, ink_fonts);
    }
    // Glyphs by where they are drawn: the extraction's characters carry no
    // code, but their font and pen position lead to the glyph. Built at the
    // first finding: most pages of a check have none.
    std::unordered_map<OriginKey, std::vector<int>, OriginHash> glyph_at;
    std::vector<bool> linked;
    // Only the plan asks which glyph a finding is; a check compares whole
    // drawings.
    const bool link_glyphs = what == Reading::glyphs;
    bool glyphs_indexed = false;
    const auto index_glyphs = [&] {
        glyphs_indexed = true;
        glyph_at.reserve(r.draw.ops.size());
        linked.assign(r.draw.ops.size(), false);
        for (std::size_t i = 0; i < r.draw.ops.size(); ++i) {
            const DrawOp &op = r.draw.ops[i];
            if (op.kind == DrawOp::Kind::glyph && op.font >= 0 && op.gid >= 0)
                glyph_at[origin_key(r.draw.fonts[static_cast<std::size_t>(op.font)].handle, op.m[4], op.m[5])]
                    .push_back(static_cast<int>(i));
        }
    };
    // Of the glyphs drawn at one pen (a blank kerned back under the next
    // letter, an overprint), the one of the char's advance that no char has
    // taken yet: the first would give every char there its code.
    const auto glyph_for = [&](const std::vector<int> &at, float advance, const auto &may_be) {
        int best = -1, best_score = -1;
        for (const int i : at) {
            const DrawOp &op = r.draw.ops[static_cast<std::size_t>(i)];
            if (!may_be(op))
                continue;
            const int score = (std::fabs(op.advance - advance) <= kPlaceTolerance ? 2 : 0) +
                              (linked[static_cast<std::size_t>(i)] ? 0 : 1);
            if (score > best_score) {
                best = i;
                best_score = score;
            }
        }
        return best;
    };

    // The glyphs of those fonts whose code reads as a control character,
    // by where they are drawn: the extraction's characters carry no code.
    std::unordered_map<const void *, pdf_font_desc *> desc_of;
    for (const FontDesc &d : controls)
        desc_of.emplace(d->font, d.get());
    std::unordered_map<OriginKey, int, OriginHash> declared;
    if (!desc_of.empty()) {
        for (const DrawOp &op : r.draw.ops) {
            if (op.kind != DrawOp::Kind::glyph || op.font < 0 || op.gid < 0)
                continue;
            const void *font = r.draw.fonts[static_cast<std::size_t>(op.font)].handle;
            const auto it = desc_of.find(font);
            if (it == desc_of.end())
                continue;
            const int v = single_unicode(it->second->to_unicode, op.cid);
            if (flagged_control(v))
                declared.emplace(origin_key(font, op.m[4], op.m[5]), v);
        }
    }

    std::unordered_set<const OriginKey *> reported;
    const bool all_chars = what != Reading::findings;
    mu::for_each_char(text.get(), [&](int cp, const fz_stext_char &c) {
        // Most characters are neither wanted nor corrupt: no box for them.
        if (!all_chars && declared.empty() && !is_garbage_char(static_cast<char32_t>(cp)))
            return;
        fz_rect box;
        if (!mu::char_box(c, box))
            return;
        if (all_chars)
            r.chars.push_back(TextChar{cp, box, c.origin});
        int code = cp;
        if (!declared.empty()) {
            const auto it = declared.find(origin_key(c.font, c.origin.x, c.origin.y));
            // One glyph, one finding, though the extraction may spell it out.
            if (it != declared.end() && reported.insert(&it->first).second)
                code = it->second;
        }
        if (is_garbage_char(static_cast<char32_t>(code))) {
            r.findings.push_back(Finding{index + 1, code, rounded_box(box)});
            r.origins.push_back(c.origin);
            if (link_glyphs) {
                if (!glyphs_indexed)
                    index_glyphs();
                // The glyph must be what the character shows, or one an
                // /ActualText gave its character in its stead, advancing as
                // it does; what the text device puts after the glyphs, with
                // no advance, is no glyph's.
                const auto it = glyph_at.find(origin_key(c.font, c.origin.x, c.origin.y));
                const float advance = std::hypot(c.quad.ur.x - c.quad.ul.x, c.quad.ur.y - c.quad.ul.y);
                int glyph = -1;
                bool actual = false;
                if (it != glyph_at.end()) {
                    glyph = glyph_for(it->second, advance, [&](const DrawOp &op) { return op.ucs == cp || code != cp; });
                    if (glyph < 0 && advance > 0.01f) {
                        glyph = glyph_for(it->second, advance, [](const DrawOp &) { return true; });
                        actual = true;
                    }
                }
                if (glyph >= 0)
                    linked[static_cast<std::size_t>(glyph)] = true;
                r.finding_glyphs.push_back(glyph);
                r.finding_actual.push_back(actual);
            }
        }
    });
}

void append_page_findings(fz_context *ctx, pdf_document *doc, int index, Findings &out,
                          std::vector<PenPosition> &pens)
{
    const PageReading r = read_page(ctx, doc, index, Reading::findings);
    out.insert(out.end(), r.findings.begin(), r.findings.end());
    for (const fz_point &o : r.origins)
        pens.push_back(PenPosition{o.x, o.y});
}

namespace {

// Pens on a grid of the tolerance: a pen within it lies in one of the nine
// cells around the cell of the other.
long cell_of(float v)
{
    return std::lround(v / kPlaceTolerance);
}

} // namespace

PenSet::PenSet(const std::vector<PenPosition> &pens)
{
    for (const PenPosition &p : pens)
        cells_.emplace(cell_of(p.x), cell_of(p.y));
}

bool PenSet::contains(fz_point p) const
{
    const long x = cell_of(p.x), y = cell_of(p.y);
    for (long dx = -1; dx <= 1; ++dx)
        for (long dy = -1; dy <= 1; ++dy)
            if (cells_.count({x + dx, y + dy}))
                return true;
    return false;
}

} // namespace orvessa
