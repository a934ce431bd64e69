// How the scan's time grows with pages and findings, and what a findings
// list costs in memory.

#include "engine_bench.h"

#include "fixture.h"
#include "harness.h"
#include "reference.h"
#include "scan.h"

#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <stdexcept>
#include <vector>

namespace orvessa::bench {

namespace {

// One measured document size, with its paired times: ours is scan_pdf, ref is reference_scan.
struct Point {
    int pages;
    Paired t;
};

// Microseconds with two decimals, since the cost of one finding is far below a millisecond.
std::string us(double seconds)
{
    return fixed(seconds * 1e6, 2) + " µs";
}

// An extra, untimed scan that makes sure a generated document yields exactly the expected number
// of findings before its times are taken. A mismatch throws and ends the benchmark.
void check_findings(const std::string &path, std::size_t expected)
{
    const std::size_t got = scan_pdf(path).findings.size();
    if (got != expected)
        throw std::runtime_error(path + ": " + std::to_string(got) + " findings, expected " +
                                 std::to_string(expected));
}

std::vector<Point> time_growth(const Options &opt)
{
    std::vector<Point> points;
    print_note("scan time against pages (1 finding a page), median of " + std::to_string(opt.runs) + ":");
    print_note("pages   scan      per page    reference  per page    ratio");
    // Each size is written with one finding a page, checked, timed and then deleted, so at most
    // one growth file is on disk at a time.
    for (int pages : {100, 500, 1500, 3000}) {
        const std::string path = opt.folder + "/growth-" + std::to_string(pages) + ".pdf";
        write_document(path, pages, 1);
        check_findings(path, static_cast<std::size_t>(pages));
        // reference_scan is passed as the ref argument and scan_pdf as ours, so t.ours is the
        // scan's time.
        const Paired t = interleaved(opt.runs, [&] { reference_scan(path); }, [&] { scan_pdf(path); });
        char line[160];
        // The per-page columns divide the millisecond medians by pages: 1500 ms over 3000 pages
        // prints 0.500.
        std::snprintf(line, sizeof line, "%5d  %7.0f ms  %7.3f ms  %7.0f ms  %7.3f ms  %6.2f", pages,
                      t.ours * 1e3, t.ours * 1e3 / pages, t.ref * 1e3, t.ref * 1e3 / pages, t.ratio);
        print_note(line);
        points.push_back({pages, t});
        std::remove(path.c_str());
    }
    return points;
}

// Least squares: seconds = intercept + slope * pages.
std::pair<double, double> fit(const std::vector<Point> &points)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = static_cast<double>(points.size());
    for (const Point &p : points) {
        sx += p.pages;
        sy += p.t.ours;
        sxx += static_cast<double>(p.pages) * p.pages;
        sxy += p.pages * p.t.ours;
    }
    // slope = (n Σxy − Σx Σy) / (n Σxx − (Σx)²) and intercept = (Σy − slope Σx) / n, over ours
    // only. Times of exactly 0.1 + 0.001 * pages fit to intercept 0.1 s and slope 0.001 s a page.
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return {(sy - slope * sx) / n, slope};
}

void time_findings(const Options &opt)
{
    // With 300 pages at 1, 50 and 1000 findings a page, the three documents hold 300, 15000 and
    // 300000 findings.
    constexpr int kPagesHere = 300;
    const int counts[] = {1, 50, 1000};
    std::vector<std::string> paths;
    for (int c : counts) {
        paths.push_back(opt.folder + "/findings-" + std::to_string(c) + ".pdf");
        write_document(paths.back(), kPagesHere, c);
        check_findings(paths.back(), static_cast<std::size_t>(kPagesHere) * c);
    }
    // The same characters on every page; only how many are flagged differs.
    std::vector<std::vector<double>> t(3);
    // Within each run all three documents are scanned in turn, so a drift of the machine touches
    // all of them alike.
    for (int r = 0; r < opt.runs; ++r)
        for (std::size_t i = 0; i < paths.size(); ++i)
            t[i].push_back(seconds_of([&] { scan_pdf(paths[i]); }));
    double m[3];
    for (int i = 0; i < 3; ++i)
        m[i] = median(t[i]);
    print_note("scan of " + std::to_string(kPagesHere) + " pages with 1 / 50 / 1000 findings a page: " +
               ms(m[0]) + " / " + ms(m[1]) + " / " + ms(m[2]));
    // The extra time is spread over the extra findings: 50 against 1 a page adds 300 * 49 = 14700
    // findings, so 14.7 ms more prints 1.00 µs.
    print_note("cost of a finding (50 vs 1 a page): " + us((m[1] - m[0]) / (kPagesHere * 49.0)) +
               "; (1000 vs 1 a page): " + us((m[2] - m[0]) / (kPagesHere * 999.0)));
    for (const std::string &p : paths)
        std::remove(p.c_str());
}

std::size_t heap_in_use()
{
    // This uses glibc's mallinfo2. uordblks counts bytes in ordinary allocations and hblkhd counts
    // bytes in mmapped blocks, where a buffer as large as the million-finding vector ends up.
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

void findings_memory(const Options &opt)
{
    constexpr int kMillion = 1000000;
    print_note("sizeof(Finding): " + std::to_string(sizeof(Finding)) + " bytes");

    const std::size_t before = heap_in_use();
    double per_finding_vector = 0;
    {
        Findings list;
        for (int i = 0; i < kMillion; ++i)
            list.push_back(Finding{1 + i / 1000, 0xF0B7, {1, 2, 3, 4}});
        // Read while the list is still alive, so the figure includes push_back's spare capacity
        // and not just sizeof(Finding) each.
        per_finding_vector = static_cast<double>(heap_in_use() - before) / kMillion;
    }
    print_note("a vector of 1,000,000 findings filled by push_back: " + fixed(per_finding_vector, 1) +
               " bytes a finding");

    // What a real scan needs beyond the same document with nothing flagged.
    const std::string none = opt.folder + "/million-0.pdf";
    const std::string million = opt.folder + "/million.pdf";
    write_document(none, 1000, 0);
    write_document(million, 1000, 1000);
    // Both readings come from the "scan" child on 1000-page documents. Subtracting them cancels
    // what the two share, and 1000 × 1000 gives the one million findings that kMillion divides by.
    const double extra = static_cast<double>(child_peak("scan", million) - child_peak("scan", none));
    const double per = extra / kMillion;
    print_row({"peak memory of a scan a finding (1,000,000 findings vs none)", fixed(per, 1) + " B",
               "", fixed(per, 1) + " B", "≤ ~100 B", per <= 100});
    std::remove(none.c_str());
    std::remove(million.c_str());
}

} // namespace

void run_growth(const Options &opt)
{
    const std::vector<Point> points = time_growth(opt);
    const auto [intercept, slope] = fit(points);
    print_note("fit: scan time = " + ms(intercept) + " + " + fixed(slope * 1e3, 3) + " ms a page");

    // Linear growth: a page of a long document costs what a page of a short one does.
    const Point &small = points[1], &large = points.back();
    const double growth = (large.t.ours / large.pages) / (small.t.ours / small.pages);
    print_row({"scan time a page, 3000 pages / 500 pages", ms(large.t.ours) + " / 3000",
               ms(small.t.ours) + " / 500", fixed(growth, 2), "≤ 1.2 (linear)", growth <= 1.2});

    if (!opt.growth_data.empty()) {
        std::ofstream f(opt.growth_data);
        f << "# pages scan_s reference_s\n";
        for (const Point &p : points)
            f << p.pages << ' ' << p.t.ours << ' ' << p.t.ref << '\n';
        // The stream is checked only after every write, so any failed write throws here.
        if (!f)
            throw std::runtime_error("cannot write " + opt.growth_data);
    }
    time_findings(opt);
    findings_memory(opt);
}

} // namespace orvessa::bench
