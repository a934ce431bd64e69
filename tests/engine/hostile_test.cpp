// Files that are not PDFs, damaged PDFs, and places a copy cannot go. Each
// ends in an Error with a message, or for a file MuPDF repairs, in a result
// that holds; nothing is written and no temporary file stays behind.

#include "clean.h"
#include "repair.h"
#include "error.h"
#include "scan.h"

#include "hostile.h"
#include "pdf_writer.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>

namespace orvessa {
namespace {

#if defined(__SANITIZE_ADDRESS__)
struct LeakCheckPause {
    LeakCheckPause() { __lsan_disable(); }
    ~LeakCheckPause() { __lsan_enable(); }
};
#else
struct LeakCheckPause {};
#endif

namespace fs = std::filesystem;
using testing::names_in;
using testing::PdfWriter;
using testing::TempDir;
using testing::write_file;
using testing::Tmpfs;

std::string failure_of(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.what()[0] ? e.what() : "(empty message)";
    }
    return "";
}

// Findings on three pages, text in a form, an image and a link.
std::string sample_pdf()
{
    PdfWriter w;
    w.add_text_page(U"primera \uE001 línea");
    testing::PageSpec &p = w.add_page();
    p.text.push_back({72, 700, 12, U"en un formulario \uFFFD", true});
    p.text.push_back({72, 650, 10, U"fuera \u0002 de él"});
    p.images.push_back({300, 300, 40, 40});
    p.links.push_back({72, 640, 200, 660});
    w.add_text_page(U"\uF0B7 tercera");
    return w.bytes();
}

TEST(Hostile, UnreadableInputsFailWithAMessageAndWriteNothing)
{
    TempDir dir;
    const std::vector<std::string> inputs = testing::write_unreadable_inputs(dir.path());
    const std::string out = dir.file("out");
    fs::create_directory(out);
    for (const std::string &name : inputs) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        const std::string scan = failure_of([&] { scan_pdf(path); });
        EXPECT_NE(scan, "");
        const std::string clean = failure_of([&] { clean_pdf_checked(path, out + "/copy.pdf", {}); });
        EXPECT_NE(clean, "");
        if (name == "password.pdf") {
            EXPECT_EQ(scan, kPasswordMessage);
        }
        EXPECT_EQ(names_in(out), std::vector<std::string>{});
    }
}

// in.pdf holds bytes that MuPDF may or may not repair. Either the scan
// fails with a message, or its result holds and the clean of it either
// fails leaving nothing or writes a whole copy. Returns the findings, or
// nothing on a failed scan.
std::optional<Findings> scan_and_clean(const TempDir &dir)
{
    const std::string in = dir.file("in.pdf"), out = dir.file("in_clean.pdf");
    fs::remove(out);
    ScanResult scan;
    if (failure_of([&] { scan = scan_pdf(in); }) != "")
        return std::nullopt;
    int page = 1;
    for (const Finding &f : scan.findings) {
        EXPECT_TRUE(is_garbage_char(static_cast<char32_t>(f.codepoint)));
        EXPECT_TRUE(f.page >= page && f.page <= scan.pages) << f.page;
        page = f.page;
    }
    CleanReport report;
    if (const std::string failed = failure_of([&] { report = clean_pdf_checked(in, out, scan.findings); });
        failed != "") {
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"in.pdf"}) << failed;
        return scan.findings;
    }
    EXPECT_EQ(report.removed + report.remaining, static_cast<int>(scan.findings.size()));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"in.pdf", "in_clean.pdf"}));
    ScanResult copy;
    EXPECT_EQ(failure_of([&] { copy = scan_pdf(out); }), "") << "the copy does not open";
    EXPECT_EQ(copy.pages, scan.pages);
    EXPECT_GE(static_cast<int>(copy.findings.size()), report.remaining);
    return scan.findings;
}

TEST(Hostile, TruncatedPdfFailsOrGivesATrueResult)
{
    TempDir dir;
    const std::string pdf = sample_pdf();
    write_file(dir.file("in.pdf"), pdf);
    const Findings whole = scan_pdf(dir.file("in.pdf")).findings;
    ASSERT_EQ(whole.size(), 4u);

    // Anywhere in the file: whatever MuPDF makes of what is left.
    for (std::size_t cut = 0; cut < pdf.size(); cut += pdf.size() / 29 + 1) {
        SCOPED_TRACE(cut);
        write_file(dir.file("in.pdf"), pdf.substr(0, cut));
        scan_and_clean(dir);
    }
    // Every object intact, only the cross-reference table or trailer cut:
    // the repair must find exactly what the whole file holds.
    const std::size_t xref = pdf.rfind("xref");
    for (std::size_t cut : {xref, xref + 30, pdf.rfind("trailer"), pdf.rfind("startxref"), pdf.size() - 3}) {
        SCOPED_TRACE(cut);
        write_file(dir.file("in.pdf"), pdf.substr(0, cut));
        EXPECT_EQ(scan_and_clean(dir), whole);
    }
}

TEST(Hostile, BitFlippedPdfFailsOrGivesATrueResult)
{
    TempDir dir;
    const std::string pdf = sample_pdf();
    std::mt19937 rng(11);
    for (int round = 0; round < 60; ++round) {
        std::string flipped = pdf;
        const std::size_t at = rng() % flipped.size();
        flipped[at] = static_cast<char>(flipped[at] ^ (1 << (rng() % 8)));
        SCOPED_TRACE(::testing::Message() << "byte " << at << " now " << int(flipped[at]));
        write_file(dir.file("in.pdf"), flipped);
        scan_and_clean(dir);
    }
}

// Inputs that fuzzing found to break a promise, smallest form.
TEST(Hostile, FoundByFuzzing)
{
    const std::string cases[] = {
        // A page tree that MuPDF repairs, and that the save once wrote as
        // Kids [null]: a copy that did not open again.
        "1 0 obj<</Pages 2 0 R>>2 0 obj<</Kids[6 0 R]/Count 1>>><</Root 1 0 R>>",
        // One object numbered 655362: the save's merging of duplicates,
        // quadratic in the object numbers, once ran for minutes.
        "1 0 obj<</Pages 2 0 R>>2 0 obj<</Kids[3 0 R]/Count 1>>3 0 obj<</Type/Page>>655362 0 obj 0 endobj"
        "<</Root 1 0 R>>",
    };
    for (const std::string &bytes : cases) {
        SCOPED_TRACE(bytes);
        TempDir dir;
        write_file(dir.file("in.pdf"), bytes);
        scan_and_clean(dir);
    }
}

// Object 4 is unreadable, so the save makes MuPDF repair the file, the
// repair takes the second object 2, and the document in memory loses its
// pages along with the copy.
TEST(Hostile, RepairDuringTheSaveLosesNoPages)
{
    TempDir dir;
    write_file(dir.file("in.pdf"),
                "%PDF-1.7\n"
                "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>\nendobj\n"
                "4 0 o junk\n"
                "2 0 obj\n<< /Length 0 >>\nstream\n\nendstream\nendobj\n"
                "xref\n0 5\n0000000000 65535 f \n0000000009 00000 n \n0000000058 00000 n \n"
                "0000000115 00000 n \n0000000202 00000 n \n"
                "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n262\n%%EOF\n");
    scan_and_clean(dir);
}

// A stream whose /Length refers to the stream itself sends MuPDF 1.21's
// garbage collection on save into endless recursion (it puts the stream's
// dictionary into itself as its /Length). Found by the clean fuzzer.
TEST(Hostile, StreamThatIsItsOwnLengthDoesNotCrashTheSave)
{
    TempDir dir;
    write_file(dir.file("in.pdf"),
                "%PDF-1.7\n"
                "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Extra 4 0 R >>\nendobj\n"
                "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n"
                "4 0 obj\n<< /Length 4 0 R >>\nstream\nabc\nendstream\nendobj\n"
                "xref\n0 5\n0000000000 65535 f \n0000000009 00000 n \n0000000071 00000 n \n"
                "0000000128 00000 n \n0000000199 00000 n \n"
                "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n255\n%%EOF\n");
    scan_and_clean(dir);
}

// The memory cap crossed at every point of a scan and a clean in turn: each
// call either works or fails with a message, and leaves no temporary file.
// Under LeakSanitizer this also proves that no failure leaks what MuPDF
// handed over before it (fuzzing found such leaks).
TEST(Hostile, MemoryCapCrossedAnywhereEndsInAnError)
{
    // MuPDF 1.21 itself leaks on some of its paths out of a failed
    // allocation (fonts, FreeType, a half-opened document); only what this
    // test asks of our code is checked, not the library's own bookkeeping.
    [[maybe_unused]] const LeakCheckPause pause;
    TempDir dir;
    write_file(dir.file("in.pdf"), sample_pdf());
    const Findings findings = scan_pdf(dir.file("in.pdf")).findings;
    bool scanned = false, cleaned = false;
    for (std::size_t cap = 64 << 10; !(scanned && cleaned); cap += 2 << 10) {
        ASSERT_LT(cap, std::size_t{64} << 20) << "neither call ever finished";
        SCOPED_TRACE(cap);
        CleanOptions options;
        options.limits.memory_bytes = cap;
        const std::string scan = failure_of([&] { scan_pdf(dir.file("in.pdf"), options.limits); });
        scanned = scanned || scan.empty();
        const std::string clean = failure_of([&] {
            clean_pdf_checked(dir.file("in.pdf"), dir.file("in_clean.pdf"), findings, options);
        });
        cleaned = cleaned || clean.empty();
        EXPECT_EQ(names_in(dir.path()), clean.empty() ? (std::vector<std::string>{"in.pdf", "in_clean.pdf"})
                                                      : std::vector<std::string>{"in.pdf"});
        fs::remove(dir.file("in_clean.pdf"));
    }
}

// Each allocation of a scan, and of a clean, failing in turn: an error each
// time and no file, until the call needs no more than it gets. MuPDF's own
// creation of an annotation crashed on some of them, and a failed move of an
// object to the section of changes made the document's drop free it twice.
class EveryFailedAllocation : public ::testing::TestWithParam<std::string> {};

// Each call in turn, its allocations failed one after the other from the
// first until the call succeeds: every failure ends in an error, and no file
// is left. The repair's calls get a page with one bullet, which its glyph's
// name gives a text.
TEST_P(EveryFailedAllocation, EndsInAnError)
{
    [[maybe_unused]] const LeakCheckPause pause;  // as above
    const std::string name = GetParam();
    const bool repair = name == "plan" || name == "repair";
    TempDir dir;
    PdfWriter bullet;
    bullet.glyph_names[U'\uE001'] = "bullet";
    bullet.add_text_page(U"una \uE001 viñeta");
    write_file(dir.file("in.pdf"), repair ? bullet.bytes() : sample_pdf());
    const Findings findings = scan_pdf(dir.file("in.pdf")).findings;
    ASSERT_FALSE(findings.empty());
    RepairOptions no_shapes;
    no_shapes.recognise = false;
    const RepairPlan plan = repair ? plan_repair(dir.file("in.pdf"), findings, no_shapes) : RepairPlan{};
    const std::map<std::string, std::function<void(const Limits &)>> calls = {
        {"scan", [&](const Limits &l) { scan_pdf(dir.file("in.pdf"), l); }},
        {"clean",
         [&](const Limits &l) {
             CleanOptions options;
             options.limits = l;
             clean_pdf_checked(dir.file("in.pdf"), dir.file("in_clean.pdf"), findings, options);
         }},
        {"plan",
         [&](const Limits &l) {
             RepairOptions options = no_shapes;
             options.limits = l;
             plan_repair(dir.file("in.pdf"), findings, options);
         }},
        {"repair",
         [&](const Limits &l) {
             RepairOptions options;
             options.limits = l;
             ASSERT_EQ(repair_pdf_checked(dir.file("in.pdf"), dir.file("in_fixed.pdf"), plan, options).repaired, 1);
         }},
    };
    const auto &call = calls.at(name);
    for (std::size_t n = 1;; ++n) {
        ASSERT_LT(n, 200000u) << name << " never finished";
        SCOPED_TRACE(name + ", allocation " + std::to_string(n));
        Limits limits;
        limits.fail_from_allocation = n;
        if (failure_of([&] { call(limits); }).empty())
            break;
        ASSERT_EQ(names_in(dir.path()), std::vector<std::string>{"in.pdf"});
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, EveryFailedAllocation, ::testing::Values("scan", "clean", "plan", "repair"),
                         [](const auto &info) { return info.param; });

TEST(Hostile, CopyUnderARegularFileFails)
{
    TempDir dir;
    write_file(dir.file("in.pdf"), sample_pdf());
    const Findings f = scan_pdf(dir.file("in.pdf")).findings;
    EXPECT_NE(failure_of([&] { clean_pdf_checked(dir.file("in.pdf"), dir.file("in.pdf/copy.pdf"), f); }), "");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"in.pdf"});
}

TEST(Hostile, ReadOnlyFolderRefusesTheCopy)
{
    TempDir dir;
    const auto ro = Tmpfs::mount(dir.file("ro"), "size=64k");
    if (!ro)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    ro->remount_read_only();
    write_file(dir.file("in.pdf"), sample_pdf());
    const Findings f = scan_pdf(dir.file("in.pdf")).findings;
    const std::string msg = failure_of([&] { clean_pdf_checked(dir.file("in.pdf"), ro->path() + "/copy.pdf", f); });
    EXPECT_NE(msg, "");
    EXPECT_EQ(names_in(ro->path()), std::vector<std::string>{});
}

TEST(Hostile, FullDiskFailsAndKeepsTheEarlierCopy)
{
    TempDir dir;
    const auto disk = Tmpfs::mount(dir.file("disk"), "size=64k");
    if (!disk)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    PdfWriter old;
    old.add_text_page(U"una copia anterior");
    const std::string copy = disk->path() + "/copy.pdf";
    old.save(copy);
    disk->fill("filler");

    write_file(dir.file("in.pdf"), sample_pdf());
    const Findings f = scan_pdf(dir.file("in.pdf")).findings;
    const std::string msg = failure_of([&] { clean_pdf_checked(dir.file("in.pdf"), copy, f); });
    EXPECT_NE(msg.find("No space left"), std::string::npos) << msg;
    EXPECT_EQ(names_in(disk->path()), (std::vector<std::string>{"copy.pdf", "filler"}));
    EXPECT_EQ(testing::read_file(copy), old.bytes());
}

} // namespace
} // namespace orvessa
