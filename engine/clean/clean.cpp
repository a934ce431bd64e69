#include "clean.h"

#include "clean_filter.h"
#include "clean_narrow.h"
#include "format.h"
#include "mupdf.h"
#include "page_check.h"
#include "page_fonts.h"
#include "page_runner.h"
#include "page_text.h"
#include "paths.h"
#include "save.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <tuple>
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

// Whether some glyph drawn at each finding's pen reads as its character:
// one that an /ActualText gave is no glyph's own.
std::vector<bool> glyph_carried(const DrawRecord &draw, const std::vector<Finding> &findings,
                                const std::vector<fz_point> &origins)
{
    const auto cell = [](float v) { return std::lround(v / kPlaceTolerance); };
    std::set<std::tuple<long, long, int>> at;
    for (const DrawOp &op : draw.ops)
        if (op.kind == DrawOp::Kind::glyph)
            at.emplace(cell(op.m[4]), cell(op.m[5]), op.ucs);
    std::vector<bool> out(findings.size(), false);
    for (std::size_t k = 0; k < findings.size() && k < origins.size(); ++k) {
        if (!std::isfinite(origins[k].x))
            continue;
        const int cp = findings[k].codepoint;
        for (long dx = -1; dx <= 1 && !out[k]; ++dx)
            for (long dy = -1; dy <= 1 && !out[k]; ++dy) {
                const long x = cell(origins[k].x) + dx, y = cell(origins[k].y) + dy;
                out[k] = at.contains({x, y, cp}) || (cp == 0 && at.contains({x, y, 0xFFFD}));
            }
    }
    return out;
}

// One pass: redact every page with findings except those to keep as they
// are, write the copy to a temporary file and read it back. The copy is
// committed only when it has every page and each page with findings reads
// and draws as the original does, apart from the glyphs that went.
struct Attempt {
    std::set<int> keep;  // pages left untouched
    // By page: what of its findings stays. Nothing, but on a page whose
    // filtered copy failed once with all its glyphs gone.
    std::map<int, PageKeep> kept;
    std::set<int> narrowed;
    std::set<int> misread;  // of keep: pages that MuPDF misreads
    bool actual_text_read = false;              // kept[].from_actual_text is known
    std::map<int, std::vector<bool>> targeted;  // by finding of the page: whether it had a glyph to take
    int garbage = 4;
};

const std::vector<bool> &flags_of(const std::map<int, std::vector<bool>> &m, int page)
{
    static const std::vector<bool> none;
    const auto it = m.find(page);
    return it == m.end() ? none : it->second;
}

bool flag(const std::vector<bool> &v, std::size_t i)
{
    return i < v.size() && v[i];
}

bool stays(const PageKeep &keep, std::size_t i)
{
    return flag(keep.from_actual_text, i) ? keep.actual_text_stays : flag(keep.glyphs, i);
}

enum class Verdict { committed, lost_text, lost_pages };

// MuPDF merges duplicate objects (garbage 3 and up) by comparing every pair
// of object numbers, used or not, and allocates nothing while it does, so no
// limit stops it: one object numbered 655362 in a small file took minutes.
// Past this many numbers (about a second) the copy keeps its duplicates.
constexpr int kMostObjectsToMerge = 16384;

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
                               },
                               [&](int i) { return groups[static_cast<std::size_t>(i)].page - 1; });
    }
    if (!attempt.actual_text_read) {
        attempt.actual_text_read = true;
        const mu::Document scratch = mu::open_pdf(ctx, input_path.c_str());
        for (const PageGroup &g : groups) {
            attempt.kept[g.page].from_actual_text = actual_text_findings(ctx, scratch.get(), g.page, g.findings);
            if (has_unloadable_font(ctx, doc.get(), mu::load_page(ctx, doc.get(), g.page - 1).get())) {
                attempt.misread.insert(g.page);
                attempt.keep.insert(g.page);
            }
        }
    }
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (!attempt.keep.count(groups[i].page))
            attempt.targeted[groups[i].page] = redact_page(ctx, doc.get(), groups[i].page, groups[i].findings,
                                                           origins[i], attempt.kept[groups[i].page], options);

    pdf_write_options opts = pdf_default_write_options;
    opts.do_garbage = attempt.garbage;
    if (opts.do_garbage > 2 && mu::call(ctx, pdf_xref_len, doc.get()) > kMostObjectsToMerge)
        opts.do_garbage = 2;
    opts.do_compress = 1;
    std::string change;
    for (const PageGroup &g : groups)
        if (!attempt.keep.count(g.page))
            for (std::size_t k = 0; k < g.findings.size(); ++k)
                if (const Finding *f = g.findings[k]; !stays(attempt.kept[g.page], k))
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
    std::vector<std::vector<bool>> carried(groups.size());
    std::vector<char> damaged(groups.size(), 0);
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
                                    damaged[static_cast<std::size_t>(g)] = before.draw.content_errors > 0;
                                    if (compared[static_cast<std::size_t>(g)]->remaining > 0)
                                        carried[static_cast<std::size_t>(g)] =
                                            glyph_carried(before.draw, group, origins[static_cast<std::size_t>(g)]);
                                });
    if (std::find(loads.begin(), loads.end(), 0) != loads.end())
        return Verdict::lost_pages;

    report = CleanReport{};
    bool lost = false;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const PageGroup &group = groups[i];
        if (!compared[i])
            return Verdict::lost_pages;
        if (damaged[i] && !attempt.keep.count(group.page)) {
            attempt.misread.insert(group.page);
            attempt.keep.insert(group.page);
            lost = true;
            continue;
        }
        if (!compared[i]->faithful) {
            // A page left as it was that still differs was changed by the
            // save itself, not by the redaction.
            if (attempt.keep.count(group.page))
                return Verdict::lost_pages;
            // The glyphs whose removal the page cannot take stay; a page the
            // filter cannot write stays whole. A page that passed so in
            // memory and fails once saved was changed by the save: renumbered
            // objects gave a page's transparency group another colour space
            // (doclingparse-ligatures_01.pdf). The save keeps the numbers
            // before the page is given up.
            if (!attempt.narrowed.count(group.page)) {
                attempt.narrowed.insert(group.page);
                if (auto keep = glyphs_to_keep(input_path, group.page, group.findings, origins[i],
                                               attempt.kept[group.page], options))
                    attempt.kept[group.page] = std::move(*keep);
                else
                    attempt.keep.insert(group.page);
            } else if (attempt.garbage > 1) {
                attempt.garbage = 1;
            } else {
                attempt.keep.insert(group.page);
            }
            lost = true;
            continue;
        }
        report.remaining += compared[i]->remaining;
        const bool whole = attempt.keep.count(group.page) > 0;
        if (whole)
            report.pages_restored.push_back(group.page);
        const PageKeep &kept = attempt.kept[group.page];
        const std::vector<bool> &targeted = flags_of(attempt.targeted, group.page);
        for (std::size_t k = 0; k < compared[i]->remains.size(); ++k) {
            if (!compared[i]->remains[k])
                continue;
            const bool glyph = flag(targeted, k) && flag(carried[i], k);
            const RemainingReason why = attempt.misread.count(group.page) ? RemainingReason::page_misread
                                        : whole          ? RemainingReason::page_restored
                                        : stays(kept, k) ? RemainingReason::would_change_page
                                        : !glyph        ? RemainingReason::no_glyph
                                                        : RemainingReason::not_reached;
            ++report.remaining_reasons[why];
        }
    }
    if (lost)
        return Verdict::lost_text;
    pending.commit();
    return Verdict::committed;
}

} // namespace

std::string_view remaining_key(RemainingReason reason)
{
    switch (reason) {
    case RemainingReason::no_glyph:
        return "no_glyph";
    case RemainingReason::not_reached:
        return "not_reached";
    case RemainingReason::would_change_page:
        return "would_change_page";
    case RemainingReason::page_restored:
        return "page_restored";
    case RemainingReason::page_misread:
        return "page_misread";
    }
    return "no_glyph";
}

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
