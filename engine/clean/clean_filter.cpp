#include "clean_filter.h"

#include "actual_text.h"
#include "draw_record.h"
#include "page_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

namespace orvessa {

namespace {

// What the content filter consults for every glyph it meets: the pen
// position and code point of each finding of the page, in PDF space.
struct FilterState {
    struct Target {
        fz_point origin;
        int codepoint;
        // A dropped /ActualText gave its character: the glyph now reads
        // as itself, and the first glyph drawn there tells which code that is.
        bool any_reading = false;
        Box box;  // its character's, on the page
    };
    std::vector<Target> targets;
    const CleanOptions *options;
    fz_matrix to_page;
    bool take_next = false;  // the takes_next seam
    // The box and code of the finding whose glyph was just taken. MuPDF's
    // extraction reads the next glyph as the same character when it has
    // the same code and ends where that one ends (a mark of no advance at
    // its end, a second print for bold): that glyph is the finding's too,
    // and left, it would read as a character of its own.
    std::optional<std::pair<Box, int>> taken;
};

// The finding whose glyph this is, if any.
FilterState::Target *target_of(FilterState &st, int cp, fz_point o)
{
    const auto it = std::find_if(st.targets.begin(), st.targets.end(), [&](const FilterState::Target &t) {
        // The filter reads a ToUnicode value of U+0000 as U+FFFD.
        const bool same_code = t.codepoint == cp || (t.codepoint == 0 && cp == 0xFFFD) || t.any_reading;
        return same_code && std::fabs(t.origin.x - o.x) <= kPlaceTolerance &&
               std::fabs(t.origin.y - o.y) <= kPlaceTolerance;
    });
    return it == st.targets.end() ? nullptr : &*it;
}

// Its pen lies in the finding's box, as the check of the page asks of a
// glyph that went.
bool folds_into(const std::pair<Box, int> &taken, int cp, fz_point o, fz_matrix to_page)
{
    constexpr double margin = 0.1;  // the boxes are rounded to a tenth
    const fz_point p = fz_transform_point(o, to_page);
    const Box &b = taken.first;
    return taken.second == cp && p.x >= b.x0 - margin && p.x <= b.x1 + margin && p.y >= b.y0 - margin &&
           p.y <= b.y1 + margin;
}

// A glyph goes only when it is the glyph of a finding: drawn where the
// scan found it, with the code point the scan reported. A neighbour, or a
// corrupt glyph that the scan did not report (one under an /ActualText, say),
// stays.
int text_filter(fz_context *, void *opaque, int *ucsbuf, int ucslen, fz_matrix trm, fz_matrix ctm, fz_rect)
{
    auto &st = *static_cast<FilterState *>(opaque);
    if (std::exchange(st.take_next, false))
        return 1;
    const auto taken = std::exchange(st.taken, std::nullopt);
    if (ucslen != 1)
        return 0;
    const int cp = ucsbuf[0];
    if (st.options->also_remove && st.options->also_remove(cp))
        return 1;
    const fz_point o = fz_transform_point(fz_make_point(0, 0), fz_concat(trm, ctm));
    if (taken && folds_into(*taken, cp, o, st.to_page)) {
        st.taken = taken;
        return 1;
    }
    FilterState::Target *t = cp >= 0 ? target_of(st, cp, o) : nullptr;
    if (!t)
        return 0;
    if (std::exchange(t->any_reading, false))
        t->codepoint = cp;
    // A glyph that reads as itself again is no corrupt one, nor is its twin.
    if (is_garbage_char(static_cast<char32_t>(cp)))
        st.taken = std::pair{t->box, cp};
    st.take_next = st.options->takes_next && st.options->takes_next(cp);
    return 1;
}

fz_matrix page_ctm(fz_context *ctx, pdf_page *page)
{
    fz_matrix ctm;
    pdf_page_transform(ctx, page, nullptr, &ctm);
    return ctm;
}

pdf_obj *kept_resources(fz_context *ctx, pdf_page *page)
{
    return pdf_keep_obj(ctx, pdf_page_resources(ctx, page));
}

// The filter gives the page new resources with only what its content uses.
// What else the page had goes back in: MuPDF, for one, draws a page whose
// resources use transparency inside a group of its own, and pixels drawn in
// a group differ by rounding from pixels drawn without.
void keep_unused_resources(fz_context *ctx, pdf_page *page, pdf_obj *old)
{
    pdf_obj *now = pdf_dict_get(ctx, page->obj, PDF_NAME(Resources));
    if (!pdf_is_dict(ctx, old) || !pdf_is_dict(ctx, now) || old == now)
        return;
    for (int i = 0, n = pdf_dict_len(ctx, old); i < n; ++i) {
        pdf_obj *kind = pdf_dict_get_key(ctx, old, i);
        pdf_obj *entries = pdf_dict_get_val(ctx, old, i);
        pdf_obj *have = pdf_dict_get(ctx, now, kind);
        if (!have) {
            pdf_dict_put(ctx, now, kind, entries);
        } else if (pdf_is_dict(ctx, entries) && pdf_is_dict(ctx, have)) {
            for (int j = 0, m = pdf_dict_len(ctx, entries); j < m; ++j)
                if (!pdf_dict_get(ctx, have, pdf_dict_get_key(ctx, entries, j)))
                    pdf_dict_put(ctx, have, pdf_dict_get_key(ctx, entries, j), pdf_dict_get_val(ctx, entries, j));
        }
    }
}

} // namespace

// No redaction annotation is made: the filter is given the glyphs
// themselves, and marks that were only made to be deleted again would cost
// the save time quadratic in their number.
std::vector<bool> actual_text_findings(fz_context *ctx, pdf_document *scratch, int page_number,
                                       const std::vector<const Finding *> &findings)
{
    if (drop_page_flagged_actual_text(ctx, scratch, page_number - 1) == 0)
        return {};
    const PageReading r = read_page(ctx, scratch, page_number - 1, Reading::findings);
    std::map<std::pair<int, std::array<double, 4>>, int> left;
    for (const Finding &f : r.findings)
        ++left[{f.codepoint, {f.bbox.x0, f.bbox.y0, f.bbox.x1, f.bbox.y1}}];
    std::vector<bool> out(findings.size(), false);
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding &f = *findings[i];
        int &n = left[{f.codepoint, {f.bbox.x0, f.bbox.y0, f.bbox.x1, f.bbox.y1}}];
        out[i] = n == 0;
        n = std::max(0, n - 1);
    }
    return out;
}

std::vector<bool> redact_page(fz_context *ctx, pdf_document *doc, int page_number,
                              const std::vector<const Finding *> &findings, const std::vector<fz_point> &origins,
                              const PageKeep &keep, const CleanOptions &options)
{
    const auto flag = [](const std::vector<bool> &v, std::size_t i) { return i < v.size() && v[i]; };
    // The ActualTexts go, and every glyph they put a corrupt character
    // on with them, unless all of those stay.
    bool drop = false;
    for (std::size_t i = 0; i < findings.size(); ++i)
        drop = drop || (flag(keep.from_actual_text, i) && !keep.actual_text_stays);
    if (drop)
        drop_page_flagged_actual_text(ctx, doc, page_number - 1);
    const mu::Page page = mu::load_page(ctx, doc, page_number - 1);

    // The filter works in PDF space, the scan in MuPDF's page space.
    const fz_matrix to_page = mu::call(ctx, page_ctm, page.get());
    const fz_matrix to_pdf = fz_invert_matrix(to_page);
    FilterState state{{}, &options, to_page, false, std::nullopt};
    std::vector<bool> targeted(findings.size(), false);
    for (std::size_t i = 0; i < findings.size() && i < origins.size(); ++i) {
        const Finding &f = *findings[i];
        const bool actual = flag(keep.from_actual_text, i);
        if ((actual ? !drop : flag(keep.glyphs, i)) || !std::isfinite(origins[i].x) ||
            !is_garbage_char(static_cast<char32_t>(f.codepoint)))
            continue;
        // One the text device put after the glyphs, with no width, has none.
        const bool glyph_wide = f.bbox.x1 - f.bbox.x0 > 0 && f.bbox.y1 - f.bbox.y0 > 0;
        if (!actual || glyph_wide) {
            state.targets.push_back({fz_transform_point(origins[i], to_pdf), f.codepoint, actual, f.bbox});
            targeted[i] = true;
        }
    }

    pdf_sanitize_filter_options sanitize{};
    sanitize.opaque = &state;
    sanitize.text_filter = text_filter;
    pdf_filter_factory factories[2] = {{pdf_new_sanitize_filter, &sanitize}, {nullptr, nullptr}};
    pdf_filter_options filter{};
    filter.recurse = 0;         // patterns, soft masks and Type 3 glyphs stay as they are
    filter.instance_forms = 1;  // a form is filtered as a new instance for this page only
    filter.ascii = 1;
    filter.filters = factories;
    pdf_filter_options *fp = &filter;
    const auto old_resources = mu::own<mu::Obj>(ctx, kept_resources, page.get());
    mu::call(ctx, pdf_filter_page_contents, doc, page.get(), fp);
    mu::call(ctx, keep_unused_resources, page.get(), old_resources.get());
    return targeted;
}


} // namespace orvessa
