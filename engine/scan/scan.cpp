/*
 * Reads every page of a PDF for its findings, joins them into one list, and sums such a list up.
 * scan_pdf gives each page its own slot in per_page and pens, which the parallel workers fill
 * independently. It then joins the slots in page order, so findings and pens stay aligned entry
 * for entry.
 */
#include "scan.h"

#include "format.h"
#include "mupdf.h"
#include "page_runner.h"
#include "page_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_map>

namespace orvessa {

ScanResult scan_pdf(const std::string &path, const Limits &limits)
{
    const mu::Context ctx(limits);
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    ScanResult result;
    result.pages = mu::call(ctx, pdf_count_pages, doc.get());
    std::vector<Findings> per_page(static_cast<std::size_t>(result.pages));
    std::vector<std::vector<PenPosition>> pens(per_page.size());
    // Each call writes only the slots at its own page index, so no two workers touch the same
    // vector element.
    for_each_page_parallel(ctx, doc.get(), path, limits, result.pages, [&](fz_context *c, pdf_document *d, int i) {
        const auto k = static_cast<std::size_t>(i);
        append_page_findings(c, d, i, per_page[k], pens[k]);
    });
    std::size_t total = 0;
    for (const Findings &f : per_page)
        total += f.size();
    result.findings.reserve(total);
    result.pens.reserve(total);
    // Page order, not the order the workers finished in, sets the order of the result.
    for (std::size_t k = 0; k < per_page.size(); ++k) {
        result.findings.insert(result.findings.end(), per_page[k].begin(), per_page[k].end());
        result.pens.insert(result.pens.end(), pens[k].begin(), pens[k].end());
    }
    return result;
}

Findings analyze_pdf(const std::string &path)
{
    return scan_pdf(path).findings;
}

FindingsSummary summarize_findings(const Findings &findings)
{
    FindingsSummary s;
    s.count = static_cast<int>(findings.size());
    if (findings.empty())
        return s;

    struct Tally {
        int count = 0;
        std::size_t first = 0;
    };
    std::unordered_map<int, Tally> by_code;
    std::vector<int> pages;
    pages.reserve(findings.size());
    for (std::size_t i = 0; i < findings.size(); ++i) {
        // try_emplace keeps the index where a code first appears; later findings of the same code
        // only raise its count.
        auto [it, fresh] = by_code.try_emplace(findings[i].codepoint, Tally{0, i});
        ++it->second.count;
        pages.push_back(findings[i].page);
    }
    std::sort(pages.begin(), pages.end());
    s.pages_affected = static_cast<int>(std::unique(pages.begin(), pages.end()) - pages.begin());

    // The comparator treats the more frequent code as smaller, so min_element returns the most
    // common code. Among equal counts it returns the one seen first: a code found 3 times from
    // index 2 wins over one found 3 times from index 5.
    const auto best = std::min_element(by_code.begin(), by_code.end(), [](const auto &a, const auto &b) {
        if (a.second.count != b.second.count)
            return a.second.count > b.second.count;
        return a.second.first < b.second.first;
    });
    s.top_code = code_label(best->first);
    return s;
}

} // namespace orvessa
