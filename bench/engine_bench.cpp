// Scan, clean, repair and scan memory of the 1500-page document, each
// against the one-thread MuPDF reference of the same run.

#include "engine_bench.h"

#include "clean.h"
#include "fixture.h"
#include "harness.h"
#include "pdf_writer.h"
#include "reference.h"
#include "repair.h"
#include "scan.h"
#include "verify.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace orvessa::bench {

namespace {

// Pages in every benchmark document. The checks below expect one finding a page, so kPages
// findings.
constexpr int kPages = 1500;

} // namespace

// Declared ahead so that run_ratios, which comes before their definitions, can call them.
std::string the_document(const Options &opt);
void run_scan(const Options &opt, const std::string &doc);
void run_scan_memory(const Options &opt, const std::string &doc);

// Runs this program again as --child what path and reads the integer after "peak " in its output,
// which is the child's peak resident set in bytes. Output without it throws.
long long child_peak(const std::string &what, const std::string &path)
{
    const std::string out = run_self({"--child", what, path});
    const std::size_t at = out.find("peak ");
    if (at == std::string::npos)
        throw std::runtime_error("child printed no peak: " + out);
    return std::atoll(out.c_str() + at + 5);
}

std::string ms(double seconds)
{
    return fixed(seconds * 1000, 0) + " ms";
}

// Takes bytes: 157286400 prints 150.0 MiB.
std::string mib(double bytes)
{
    return fixed(bytes / (1 << 20), 1) + " MiB";
}

// As the window and the CLI clean: the scan hands on where its findings'
// glyphs are drawn.
CleanReport scan_and_clean(const std::string &path, const std::string &out)
{
    // The pens are moved out of scan, which is not read again.
    ScanResult scan = scan_pdf(path);
    CleanOptions options;
    options.pens = std::move(scan.pens);
    return clean_pdf_checked(path, out, scan.findings, options);
}

// Each known job prints its own result line, then every job, idle included, prints its peak. An
// unknown name throws before printing anything. Outputs are written beside path with a suffix.
int child_run(const std::string &what, const std::string &path)
{
    if (what == "ref") {
        reference_scan(path);
    } else if (what == "scan") {
        std::printf("findings %zu\n", scan_pdf(path).findings.size());
    } else if (what == "ref-clean") {
        std::printf("marks %d\n", reference_clean(path, path + ".ref-clean.pdf"));
    } else if (what == "clean") {
        const CleanReport r = scan_and_clean(path, path + ".clean.pdf");
        std::printf("removed %d remaining %d\n", r.removed, r.remaining);
    } else if (what == "repair") {
        const Findings findings = scan_pdf(path).findings;
        const RepairReport r = repair_pdf_checked(path, path + ".fixed.pdf", plan_repair(path, findings));
        std::printf("repaired %d left %d\n", r.repaired, r.left);
    } else if (what != "idle") {  // idle: the process alone, libraries and no document
        throw std::invalid_argument("unknown child: " + what);
    }
    std::printf("peak %lld\n", peak_rss_bytes());
    return 0;
}

void run_ratios(const Options &opt)
{
    // The document has one finding a page, so both the reference's page count and the scan's
    // finding count must equal kPages.
    const std::string doc = the_document(opt);

    // Warm the page cache and check that both sides see the document alike.
    if (reference_scan(doc) != kPages)
        throw std::runtime_error("reference read the wrong page count");
    const ScanResult warm = scan_pdf(doc);
    if (warm.pages != kPages || warm.findings.size() != kPages)
        throw std::runtime_error("scan of the benchmark document found " +
                                 std::to_string(warm.findings.size()) + " findings");

    run_scan(opt, doc);

    // The verification samples each font, not each page: on a clean book it
    // adds little to the scan it follows.
    const std::string book = opt.folder + "/book-1500.pdf";
    // Zero findings a page: the clean book.
    write_document(book, kPages, 0);
    Verification v;
    // As in run_scan, the first callable is the reference and the second is ours. v keeps the last
    // run's verification.
    const Paired verify = interleaved(
        opt.runs, [&] { scan_pdf(book); },
        [&] {
            scan_pdf(book);
            v = verify_text(book);
        });
    print_row({"scan --verify wall time / scan (a clean 1500-page book)", ms(verify.ours), ms(verify.ref),
               fixed(verify.ratio, 2), "≤ 1.3", verify.ratio <= 1.3});
    // Fails when the verification flagged any font, and also when it judged no font at all.
    if (!v.fonts.empty() || v.fonts_judged == 0)
        throw std::runtime_error("the verification of the clean book found a lying font, or judged none");

    const std::string ref_out = opt.folder + "/ref-clean.pdf";
    const std::string our_out = opt.folder + "/doc-1500_clean.pdf";
    CleanReport report;
    int ref_marks = 0;
    // ref_marks and report hold the last run's values. The checks below require one removal a page
    // on both sides, and a fresh scan of each output must find nothing.
    const Paired clean = interleaved(
        opt.runs, [&] { ref_marks = reference_clean(doc, ref_out); },
        [&] { report = scan_and_clean(doc, our_out); });
    print_row({"clean wall time (scan, clean, check) / one-thread clean reference", ms(clean.ours),
               ms(clean.ref), fixed(clean.ratio, 2), "≤ 1.2", clean.ratio <= 1.2});
    if (report.removed != kPages || ref_marks != kPages)
        throw std::runtime_error("clean removed " + std::to_string(report.removed) + ", reference marked " +
                                 std::to_string(ref_marks));
    if (!scan_pdf(ref_out).findings.empty() || !scan_pdf(our_out).findings.empty())
        throw std::runtime_error("a cleaned copy still holds findings");

    // The repair touches only fonts: it should cost less than a clean.
    RepairReport repaired;
    // The reference is the same one-thread clean, but the bound here is 1.0, so the repair must
    // not be slower than it.
    const Paired repair = interleaved(
        opt.runs, [&] { ref_marks = reference_clean(doc, ref_out); },
        [&] {
            const Findings findings = scan_pdf(doc).findings;
            repaired = repair_pdf_checked(doc, opt.folder + "/doc-1500_fixed.pdf", plan_repair(doc, findings));
        });
    print_row({"repair wall time (scan, plan, copy, check) / one-thread clean reference", ms(repair.ours),
               ms(repair.ref), fixed(repair.ratio, 2), "≤ 1.0", repair.ratio <= 1.0});
    if (repaired.repaired != kPages)
        throw std::runtime_error("repair repaired " + std::to_string(repaired.repaired));

    run_scan_memory(opt, doc);
}

// Rewritten on each call, with one finding a page.
std::string the_document(const Options &opt)
{
    const std::string doc = opt.folder + "/doc-1500.pdf";
    write_document(doc, kPages, 1);
    return doc;
}

void run_scan(const Options &opt, const std::string &doc)
{
    const Paired scan = interleaved(opt.runs, [&] { reference_scan(doc); }, [&] { scan_pdf(doc); });
    print_row({"scan wall time / one-thread extraction (1500 pages)" + on_cores(), ms(scan.ours), ms(scan.ref),
               fixed(scan.ratio, 2), "≤ 0.55", scan.ratio <= 0.55});
}

// Each run measures the reference and then the scan, each in a child process of its own. The
// figure is the median of the per-run ratios, not the ratio of the median peaks. The idle child,
// measured once, gives the baseline of a process with no document.
void run_scan_memory(const Options &opt, const std::string &doc)
{
    std::vector<double> ours, ref, ratio;
    for (int i = 0; i < opt.runs; ++i) {
        ref.push_back(static_cast<double>(child_peak("ref", doc)));
        ours.push_back(static_cast<double>(child_peak("scan", doc)));
        ratio.push_back(ours.back() / ref.back());
    }
    const double idle = static_cast<double>(child_peak("idle", doc));
    const double r = median(ratio);
    print_row({"peak memory of a scan / the one-thread reference's" + on_cores(), mib(median(ours)),
               mib(median(ref)), fixed(r, 2), "≤ 1.3", r <= 1.3});
    print_note("peak memory of the measuring process alone, without a document: " + mib(idle));
}

// Writes the document and checks its findings, without the reference page-count check and warm-up
// that run_ratios does.
void run_scan_figures(const Options &opt)
{
    const std::string doc = the_document(opt);
    if (scan_pdf(doc).findings.size() != kPages)
        throw std::runtime_error("the scan of the benchmark document found the wrong findings");
    run_scan(opt, doc);
    run_scan_memory(opt, doc);
}

} // namespace orvessa::bench
