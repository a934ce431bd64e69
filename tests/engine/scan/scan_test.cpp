/*
 * Tests the scan by building PDFs with PdfWriter in a temporary directory and planting
 * private-use, replacement and control characters. The tests then check which code points come
 * back, on which page, with what box and in what order. scan_pdf gives a page count, findings and
 * pens; analyze_pdf gives findings alone. read_page reads a single page either with MuPDF's text
 * device or with the scan's own device, and both readings are compared page by page. Further tests
 * cover failures: a missing file, a PNG named .pdf and password protection. The last test checks a
 * parallel scan_pdf against a sequential append_page_findings over 300 pages.
 */
#include "error.h"
#include "mupdf.h"
#include "page_text.h"
#include "scan.h"

#include "pdf_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace orvessa {
namespace {

using testing::PdfWriter;
using testing::TempDir;
using testing::PageSpec;
using testing::TextRun;

// Code points in finding order, so a single comparison checks both what was found and the order.
std::vector<int> codes(const Findings &f)
{
    std::vector<int> out;
    for (const Finding &x : f)
        out.push_back(x.codepoint);
    return out;
}

TEST(Scan, FindsPlantedCodePointsInPageOrder)
{
    TempDir dir;
    PdfWriter w;
    w.add_text_page(U"clean page");
    w.add_text_page(U"a\uE001b\uFFFD");
    w.add_text_page(U"nothing");
    w.add_text_page(U"nothing");
    // The expected list takes only U+0001 from this page; U+25A1 and U+FFFC give no finding.
    w.add_text_page(U"\u0001 end \u25A1 \uFFFC");
    const std::string path = dir.file("doc.pdf");
    w.save(path);

    const ScanResult r = scan_pdf(path);
    EXPECT_EQ(r.pages, 5);
    // ASSERT rather than EXPECT, because the lines below index findings up to 2.
    ASSERT_EQ(codes(r.findings), (std::vector<int>{0xE001, 0xFFFD, 0x0001}));
    EXPECT_EQ(r.findings[0].page, 2);
    EXPECT_EQ(r.findings[1].page, 2);
    EXPECT_EQ(r.findings[2].page, 5);
    // Three findings on pages 2, 2 and 5 give two pages affected.
    EXPECT_EQ(summarize_findings(r.findings).pages_affected, 2);

    // Boxes sit on the text line, in page space (y grows downwards), rounded.
    const Box &b = r.findings[0].bbox;
    EXPECT_LT(b.x0, b.x1);
    EXPECT_LT(b.y0, b.y1);
    // A line at PDF y 720 on a 792-point page lies about 72 points from the top; the test allows 4
    // points either way.
    EXPECT_NEAR(b.y1, 792 - 720, 4.0);
    EXPECT_GT(b.x0, 72.0);
    // Each coordinate times ten is whole, that is, a multiple of 0.1.
    for (double v : {b.x0, b.y0, b.x1, b.y1})
        EXPECT_DOUBLE_EQ(v * 10, std::nearbyint(v * 10));
}

TEST(Scan, TwoCorruptCharactersAtOnePlaceGiveTwoFindings)
{
    TempDir dir;
    PdfWriter w;
    PageSpec &p = w.add_page();
    // Not back to back: MuPDF takes an immediate repeat for fake bold.
    p.text.push_back({100, 500, 12, U"\uE010"});
    p.text.push_back({300, 300, 12, U"y"});
    // Same code point at the same place as the first run, so the two findings must be equal in
    // every field yet both kept.
    p.text.push_back({100, 500, 12, U"\uE010"});
    w.save(dir.file("twice.pdf"));

    const Findings f = analyze_pdf(dir.file("twice.pdf"));
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0], f[1]);
}

// The scan reads each page with a device of its own that keeps only the
// flagged characters; MuPDF's text device, which the checks read with, must
// give the same findings at the same places, in the same order.
TEST(Scan, FindsWhatMuPdfsTextDeviceFinds)
{
    struct Case {
        const char *what;
        std::vector<TextRun> runs;
        int rotate = 0;
        // Expected from the text device; the scan must then match it.
        std::size_t findings = 0;  // as MuPDF's extraction gives them
    };
    const std::vector<Case> cases = {
        {"back to back in one place: fake bold, kept once", {{100, 500, 12, U"\uFFFD"}, {100, 500, 12, U"\uFFFD"}}, 0, 1},
        {"a ligature spelt out, then one glyph read as two characters",
         {{72, 700, 12, U"a\uFB01\uE001 b\uE0A0c\uE0A1"}}, 0, 4},
        {"a TJ array, lines close together, an indented one, a far column",
         {{.x = 72, .y = 700, .size = 10, .text = U"ab\uE002cd", .kerned = true},
          {72, 689, 10, U"\uE002 next line"},
          {90, 678, 10, U"indented \uE003"},
          {400, 678, 10, U"column \uE003"},
          {72, 600, 0, U"size zero \uE004"}},
         0, 5},
        {"turned text, on a turned page",
         {{300, 400, 12, U"up \uE005 x"}, {.x = 300, .y = 400, .size = 12, .text = U"tilted \uE006", .angle = 30},
          {.x = 200, .y = 200, .size = 12, .text = U"\uE007 down", .angle = -90}},
         90, 3},
        {"filled and stroked, invisible, clipping, in a form",
         {{.x = 72, .y = 700, .size = 12, .text = U"both \uE008", .render_mode = 2},
          {.x = 72, .y = 680, .size = 12, .text = U"unseen \uE009", .render_mode = 3},
          {.x = 72, .y = 660, .size = 12, .text = U"clip \uE00A", .render_mode = 7},
          {.x = 72, .y = 640, .size = 12, .text = U"all \uE00B", .render_mode = 6},
          {.x = 72, .y = 620, .size = 12, .text = U"form \uE00C", .in_form = true}},
         0, 5},
        {"an ActualText and right-to-left text, which the text device reads itself",
         {{.x = 72, .y = 700, .size = 12, .text = U"ab\uE00D", .actual_text = U"a\u0007"},
          {72, 680, 12, U"\u05D0\u05D1\u05D2 \uE00E\uE00F"}},
         0, 3},
    };
    TempDir dir;
    PdfWriter w;
    // U+E0A0 reads as x then U+FFFD, and U+E0A1 as two U+FFFD. The second case then gives 4
    // findings: U+E001, one from U+E0A0 and two from U+E0A1.
    w.spelled[U'\uE0A0'] = U"x\uFFFD";
    w.spelled[U'\uE0A1'] = U"\uFFFD\uFFFD";
    // One page per case, in order, so page index i is cases[i].
    for (const Case &c : cases) {
        PageSpec &p = w.add_page();
        p.text = c.runs;
        p.rotate = c.rotate;
    }
    const std::string path = dir.file("cases.pdf");
    w.save(path);

    const mu::Context ctx;
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const int index = static_cast<int>(i);
        const PageReading text = read_page(ctx, doc.get(), index, Reading::text);
        // The same page is read both ways, so any difference comes from the device alone.
        const PageReading scan = read_page(ctx, doc.get(), index, Reading::findings);
        EXPECT_EQ(text.findings.size(), cases[i].findings);
        EXPECT_EQ(scan.findings, text.findings);
        // Origins are compared exactly, with no tolerance: the two devices must place each finding
        // on the same bits.
        ASSERT_EQ(scan.origins.size(), text.origins.size());
        for (std::size_t k = 0; k < scan.origins.size(); ++k) {
            EXPECT_EQ(scan.origins[k].x, text.origins[k].x);
            EXPECT_EQ(scan.origins[k].y, text.origins[k].y);
        }
    }
}

TEST(Scan, DocumentsWithoutTextGiveNoFindings)
{
    TempDir dir;
    PdfWriter no_pages;
    no_pages.save(dir.file("empty.pdf"));
    // A document with no pages gives no findings and does not throw.
    EXPECT_TRUE(analyze_pdf(dir.file("empty.pdf")).empty());

    PdfWriter image_only;
    image_only.add_page().images.push_back({100, 100, 50, 50});
    image_only.save(dir.file("image.pdf"));
    const ScanResult r = scan_pdf(dir.file("image.pdf"));
    EXPECT_EQ(r.pages, 1);
    EXPECT_TRUE(r.findings.empty());
}

TEST(Scan, ReadsAPdfWhateverItsName)
{
    TempDir dir;
    PdfWriter w;
    w.add_text_page(U"x\uF0B7");
    w.save(dir.file("no-extension"));
    // The file is recognised by its content, not by its name.
    EXPECT_EQ(analyze_pdf(dir.file("no-extension")).size(), 1u);
}

TEST(Scan, FailuresCarryAMessage)
{
    TempDir dir;
    // A PNG signature and IHDR header, written under a .pdf name, so that a non-PDF file has to
    // fail.
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    std::ofstream(dir.file("image.pdf"), std::ios::binary).write(reinterpret_cast<const char *>(png), sizeof png);

    // Each path must throw an Error with a non-empty message; returning normally is itself a
    // failure.
    for (const std::string &path : {dir.file("missing.pdf"), dir.file("image.pdf")}) {
        try {
            analyze_pdf(path);
            ADD_FAILURE() << path << " scanned";
        } catch (const Error &e) {
            EXPECT_STRNE(e.what(), "") << path;
        }
    }
}

TEST(Scan, PasswordProtectedFileIsAnErrorNotClean)
{
    TempDir dir;
    PdfWriter w;
    w.add_text_page(U"secret \uE000");
    w.save(dir.file("plain.pdf"));
    testing::encrypt_pdf(dir.file("plain.pdf"), dir.file("locked.pdf"), "user", "owner");
    // An empty user password, so this copy opens without one.
    testing::encrypt_pdf(dir.file("plain.pdf"), dir.file("owner-only.pdf"), "", "owner");

    try {
        analyze_pdf(dir.file("locked.pdf"));
        ADD_FAILURE() << "a locked file scanned";
    } catch (const Error &e) {
        // The exact password message, not merely any error.
        EXPECT_STREQ(e.what(), kPasswordMessage);
    }
    // The owner-only copy scans normally and finds its U+E000.
    EXPECT_EQ(analyze_pdf(dir.file("owner-only.pdf")).size(), 1u);
}

} // namespace
} // namespace orvessa

namespace orvessa {
namespace {

TEST(Scan, ParallelScanEqualsAPageByPageScan)
{
    TempDir dir;
    PdfWriter w;
    for (int i = 0; i < 300; ++i) {
        PageSpec &p = w.add_page();
        for (int line = 0; line < 5; ++line) {
            std::u32string text = U"line of text";
            if ((i + line) % 7 == 0)
                text.insert(static_cast<std::size_t>(line), 1, static_cast<char32_t>(0xE000 + i % 50));
            if (i % 11 == 0)
                text += U"\uFFFD\u0003";
            // Lines are 14 points apart, going down from y 700.
            p.text.push_back({72, 700 - 14.0 * line, 12, text});
        }
    }
    const std::string path = dir.file("long.pdf");
    w.save(path);

    Findings sequential;
    std::vector<PenPosition> pens;
    {
        const mu::Context ctx;
        const mu::Document doc = mu::open_pdf(ctx, path.c_str());
        for (int i = 0; i < 300; ++i)
            append_page_findings(ctx, doc.get(), i, sequential, pens);
    }
    // Guards against a trivial pass where both scans give empty lists.
    ASSERT_GT(sequential.size(), 200u);
    const ScanResult parallel = scan_pdf(path);
    EXPECT_EQ(parallel.pages, 300);
    EXPECT_EQ(parallel.findings, sequential);
    // Pens must match too, element by element and in order.
    EXPECT_EQ(parallel.pens, pens);
}

} // namespace
} // namespace orvessa
