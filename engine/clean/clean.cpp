#include "clean.h"

#include "format.h"
#include "mupdf.h"
#include "page_check.h"
#include "paths.h"
#include "page_runner.h"
#include "page_text.h"
#include "save.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unordered_map>

namespace orvessa {

namespace {

// The findings of one page, in list order, with their places in the list.
struct PageGroup {
    int page;
    std::vector<const Finding *> findings;
    std::vector<std::size_t> indexes;
};

std::vector<PageGroup> group_by_page(const Findings &findings)
{
    std::vector<PageGroup> groups;
    std::unordered_map<int, std::size_t> index;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding &f = findings[i];
        auto [it, fresh] = index.try_emplace(f.page, groups.size());
        if (fresh)
            groups.push_back(PageGroup{f.page, {}, {}});
        groups[it->second].findings.push_back(&f);
        groups[it->second].indexes.push_back(i);
    }
    return groups;
}

// What the content filter consults for every glyph it meets: the pen
// position and code point of each finding of the page, in PDF space.
struct FilterState {
    struct Target {
        fz_point origin;
        int codepoint;
    };
    std::vector<Target> targets;
    const CleanOptions *options;
};

bool is_target(const FilterState &st, int cp, fz_matrix trm, fz_matrix ctm)
{
    const fz_point o = fz_transform_point(fz_make_point(0, 0), fz_concat(trm, ctm));
    return std::any_of(st.targets.begin(), st.targets.end(), [&](const FilterState::Target &t) {
        // The filter reads a ToUnicode value of U+0000 as U+FFFD.
        const bool same_code = t.codepoint == cp || (t.codepoint == 0 && cp == 0xFFFD);
        return same_code && std::fabs(t.origin.x - o.x) <= kPlaceTolerance &&
               std::fabs(t.origin.y - o.y) <= kPlaceTolerance;
    });
}

// A glyph goes only when it is the glyph of a finding: drawn where the
// scan found it, with the code point the scan reported. A neighbour, or a
// corrupt glyph that the scan did not report (one under an /ActualText, say),
// stays.
int text_filter(fz_context *, void *opaque, int *ucsbuf, int ucslen, fz_matrix trm, fz_matrix ctm, fz_rect)
{
    const auto &st = *static_cast<const FilterState *>(opaque);
    if (ucslen != 1)
        return 0;
    const int cp = ucsbuf[0];
    if (st.options->also_remove && st.options->also_remove(cp))
        return 1;
    return cp >= 0 && is_garbage_char(static_cast<char32_t>(cp)) && is_target(st, cp, trm, ctm);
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

// Redacts the group's findings on its page: the page's content, and every
// form it draws (as a new instance for this page alone), is filtered anew
// without the glyph of each finding. origins are where the scan found each
// finding's glyph, in the order of the group. No redaction annotation is
// made: the filter is given the glyphs themselves, and marks that were only
// made to be deleted again would cost the save time quadratic in their
// number.
void clean_page(fz_context *ctx, pdf_document *doc, const PageGroup &group, const std::vector<fz_point> &origins,
                const CleanOptions &options)
{
    const mu::Page page = mu::load_page(ctx, doc, group.page - 1);

    // The filter works in PDF space, the scan in MuPDF's page space.
    const fz_matrix to_pdf = fz_invert_matrix(mu::call(ctx, page_ctm, page.get()));
    FilterState state{{}, &options};
    for (std::size_t i = 0; i < group.findings.size() && i < origins.size(); ++i)
        if (std::isfinite(origins[i].x))
            state.targets.push_back({fz_transform_point(origins[i], to_pdf), group.findings[i]->codepoint});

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
}

// Where the scan found each finding's glyph: the reading of the page is
// matched to the group by code point and box. A finding the page no longer
// holds gets no place and removes nothing.
std::vector<fz_point> finding_origins(const PageReading &reading, const PageGroup &group)
{
    std::map<std::pair<int, std::array<double, 4>>, std::vector<fz_point>> at;
    for (std::size_t i = 0; i < reading.findings.size(); ++i) {
        const Finding &f = reading.findings[i];
        at[{f.codepoint, {f.bbox.x0, f.bbox.y0, f.bbox.x1, f.bbox.y1}}].push_back(reading.origins[i]);
    }
    std::vector<fz_point> out;
    out.reserve(group.findings.size());
    for (const Finding *f : group.findings) {
        auto &list = at[{f->codepoint, {f->bbox.x0, f->bbox.y0, f->bbox.x1, f->bbox.y1}}];
        if (list.empty()) {
            out.push_back({NAN, NAN});
        } else {
            out.push_back(list.front());
            list.erase(list.begin());
        }
    }
    return out;
}

bool same_file(const std::string &a, const std::string &b)
{
    struct stat sa{}, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

int page_count(fz_context *ctx, pdf_document *doc)
{
    return mu::call(ctx, pdf_count_pages, doc);
}

bool page_loads(fz_context *ctx, pdf_document *doc, int index)
{
    try {
        mu::load_page(ctx, doc, index);
        return true;
    } catch (const Error &) {
        mu::check_limits(ctx);  // a crossed limit is no broken page
        return false;
    }
}

// One pass: redact every page with findings except those to keep as they
// are, write the copy to a temporary file and read it back. The copy is
// committed only when it has every page and each page with findings reads
// and draws as the original does, apart from the glyphs that went.
struct Attempt {
    std::set<int> keep;  // pages left untouched
    int garbage = 4;
};

enum class Verdict { committed, lost_text, lost_pages };

Verdict clean_once(const std::string &input_path, const std::string &output_path,
                   const std::vector<PageGroup> &groups, bool pens_given, const CleanOptions &options,
                   Attempt &attempt, CleanReport &report)
{
    const mu::Context ctx(options.limits);
    const mu::Document doc = mu::open_pdf(ctx, input_path.c_str());
    // Counted now: a repair that the save sets off can empty the document
    // in memory along with the copy.
    const int pages = page_count(ctx, doc.get());

    // Where each finding's glyph is drawn, as the scan handed it on or else
    // read on every core; then the redaction, on this thread's document alone.
    std::vector<std::vector<fz_point>> origins(groups.size());
    if (pens_given) {
        for (std::size_t i = 0; i < groups.size(); ++i)
            for (const std::size_t k : groups[i].indexes)
                origins[i].push_back(fz_point{options.pens[k].x, options.pens[k].y});
    } else {
        for_each_page_parallel(ctx, doc.get(), input_path, options.limits, static_cast<int>(groups.size()),
                               [&](fz_context *c, pdf_document *d, int i) {
                                   origins[i] = finding_origins(read_page(c, d, groups[i].page - 1, Reading::findings),
                                                                groups[i]);
                               });
    }
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (!attempt.keep.count(groups[i].page))
            clean_page(ctx, doc.get(), groups[i], origins[i], options);

    pdf_write_options opts = pdf_default_write_options;
    opts.do_garbage = attempt.garbage;
    opts.do_compress = 1;
    std::string change;
    for (const PageGroup &g : groups)
        if (!attempt.keep.count(g.page))
            for (const Finding *f : g.findings)
                change += std::to_string(f->page) + " " + std::to_string(f->codepoint) + " " + format_fixed(f->bbox.x0, 1) +
                          " " + format_fixed(f->bbox.y0, 1) + "\n";
    PendingFile pending(output_path);
    pending.write(ctx, doc.get(), opts, change);

    {
        const mu::Document copy = mu::open_pdf(ctx, pending.path().c_str());
        if (page_count(ctx, copy.get()) != pages)
            return Verdict::lost_pages;
    }

    // Every page of the copy must load, those without findings too: a save
    // can write the page tree of a repaired file with empty slots. Each page
    // with findings is read as the original and the written copy hold it,
    // side by side, on every core. A page the save left unreadable counts as
    // lost; a crossed limit ends the call.
    std::vector<int> group_at(static_cast<std::size_t>(pages), -1);
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].page >= 1 && groups[i].page <= pages)
            group_at[static_cast<std::size_t>(groups[i].page - 1)] = static_cast<int>(i);
    std::vector<char> loads(static_cast<std::size_t>(pages), 0);
    std::vector<std::optional<PageComparison>> compared(groups.size());
    std::vector<std::pair<PageReading, PageReading>> readings(static_cast<std::size_t>(page_workers(pages)));
    for_each_page_pair_parallel(input_path, pending.path(), options.limits, pages,
                                [&](fz_context *c, pdf_document *original, pdf_document *written, int index, int worker) {
                                    const int g = group_at[static_cast<std::size_t>(index)];
                                    if (g < 0) {
                                        loads[static_cast<std::size_t>(index)] = page_loads(c, written, index);
                                        return;
                                    }
                                    auto &[before, after] = readings[static_cast<std::size_t>(worker)];
                                    read_page(c, original, index, Reading::everything, before);
                                    try {
                                        read_page(c, written, index, Reading::everything, after);
                                    } catch (const Error &) {
                                        mu::check_limits(c);
                                        return;
                                    }
                                    loads[static_cast<std::size_t>(index)] = 1;
                                    std::vector<Finding> group;
                                    for (const Finding *f : groups[static_cast<std::size_t>(g)].findings)
                                        group.push_back(*f);
                                    compared[static_cast<std::size_t>(g)] = compare_cleaned_page(before, after, group);
                                });
    if (std::find(loads.begin(), loads.end(), 0) != loads.end())
        return Verdict::lost_pages;

    report = CleanReport{};
    bool lost = false;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const PageGroup &group = groups[i];
        if (!compared[i])
            return Verdict::lost_pages;
        if (!compared[i]->faithful) {
            // A page left as it was that still differs was changed by the
            // save itself, not by the redaction.
            if (attempt.keep.count(group.page))
                return Verdict::lost_pages;
            attempt.keep.insert(group.page);
            lost = true;
            continue;
        }
        report.remaining += compared[i]->remaining;
        if (attempt.keep.count(group.page))
            report.pages_restored.push_back(group.page);
    }
    if (lost)
        return Verdict::lost_text;
    pending.commit();
    return Verdict::committed;
}

} // namespace

CleanReport clean_pdf_checked(const std::string &input_path, const std::string &output_path,
                              const Findings &findings, const CleanOptions &options)
{
    if (same_file(input_path, output_path))
        throw Error("la copia no puede sustituir al documento original");

    const std::vector<PageGroup> groups = group_by_page(findings);
    const bool pens_given = !findings.empty() && options.pens.size() == findings.size();
    Attempt attempt;
    CleanReport report;
    // Each retry starts again from the input: saving garbage-collects the
    // document in memory. A page whose redaction took other text with it is
    // left as it was; a save that damages the copy by itself is retried with
    // less collection (de-duplication can merge away a repaired file's pages).
    for (;;) {
        switch (clean_once(input_path, output_path, groups, pens_given, options, attempt, report)) {
        case Verdict::committed:
            report.removed = static_cast<int>(findings.size()) - report.remaining;
            std::sort(report.pages_restored.begin(), report.pages_restored.end());
            return report;
        case Verdict::lost_text:
            break;
        case Verdict::lost_pages:
            if (attempt.garbage <= 0)
                throw Error("no se puede escribir una copia fiel de este documento");
            attempt.garbage = attempt.garbage > 2 ? 2 : attempt.garbage - 1;
            break;
        }
    }
}

int clean_pdf(const std::string &input_path, const std::string &output_path, const Findings &findings)
{
    clean_pdf_checked(input_path, output_path, findings);
    return static_cast<int>(findings.size());
}

std::string clean_output_path(const std::string &path)
{
    return path_with_suffix(path, "_clean");
}

} // namespace orvessa
