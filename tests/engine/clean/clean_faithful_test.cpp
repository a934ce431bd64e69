// A cleaned copy must read and draw exactly as its original, apart from the
// removed glyphs, as MuPDF's own extraction and draw device (not the
// engine) see both files.

#include "clean.h"
#include "scan.h"

#include "pdf_writer.h"
#include "reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace orvessa {
namespace {

using testing::PageSpec;
using testing::PdfWriter;
using testing::TempDir;

bool blank_or_corrupt(int cp)
{
    return cp == ' ' || is_garbage_char(static_cast<char32_t>(cp));
}

bool on_page(const reader::Char &c, const reader::Raster &page, float zoom)
{
    return c.x1 >= 0 && c.y1 >= 0 && c.x0 * zoom <= page.width && c.y0 * zoom <= page.height;
}

// Every visible character that is neither blank nor corrupt, in order and
// in place; the pixels equal outside the findings' boxes.
void expect_faithful(const std::string &original, const std::string &copy, const Findings &findings)
{
    std::string error;
    constexpr float zoom = 1;
    const auto chars_a = reader::chars_with_mupdf(original, error);
    const auto chars_b = reader::chars_with_mupdf(copy, error);
    const auto drawn_a = reader::draw_pages(original, zoom, error);
    const auto drawn_b = reader::draw_pages(copy, zoom, error);
    ASSERT_TRUE(chars_a && chars_b && drawn_a && drawn_b) << error;
    ASSERT_EQ(chars_a->size(), chars_b->size());
    for (std::size_t p = 0; p < chars_a->size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        auto kept = [&](const std::vector<reader::Char> &chars, const reader::Raster &page) {
            std::vector<reader::Char> out;
            for (const reader::Char &c : chars)
                if (!blank_or_corrupt(c.cp) && on_page(c, page, zoom))
                    out.push_back(c);
            return out;
        };
        const auto a = kept((*chars_a)[p], (*drawn_a)[p]);
        const auto b = kept((*chars_b)[p], (*drawn_b)[p]);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].cp, b[i].cp) << "character " << i;
            EXPECT_NEAR(a[i].x0, b[i].x0, 0.05);
            EXPECT_NEAR(a[i].y0, b[i].y0, 0.05);
            EXPECT_NEAR(a[i].x1, b[i].x1, 0.05);
            EXPECT_NEAR(a[i].y1, b[i].y1, 0.05);
        }

        const reader::Raster &ra = (*drawn_a)[p], &rb = (*drawn_b)[p];
        ASSERT_EQ(ra.width, rb.width);
        ASSERT_EQ(ra.height, rb.height);
        int differ = 0;
        for (int y = 0; y < ra.height; ++y)
            for (int x = 0; x < ra.width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * ra.width + x;
                if (ra.gray[i] == rb.gray[i])
                    continue;
                const bool under_a_finding = std::any_of(findings.begin(), findings.end(), [&](const Finding &f) {
                    return f.page == static_cast<int>(p) + 1 && x >= f.bbox.x0 * zoom - 2 &&
                           x <= f.bbox.x1 * zoom + 2 && y >= f.bbox.y0 * zoom - 2 && y <= f.bbox.y1 * zoom + 2;
                });
                differ += under_a_finding ? 0 : 1;
            }
        EXPECT_EQ(differ, 0) << "pixels drawn otherwise outside the removed glyphs";
    }
}

struct Case {
    const char *name;
    std::function<void(PdfWriter &)> build;
    int findings;
};

// The shapes of content that MuPDF's content filter has got wrong: a text
// object left empty by the redaction between placed ones, kerned arrays,
// rotated and cropped pages, text over an image, forms placed with a
// transform and shared by pages, a form that inherits a text state set
// outside any text object. And glyphs that share a finding's place: one
// drawn at its pen after it, one that the extraction folds into its
// character.
const Case kCases[] = {
    {"a line of only corrupt glyphs between placed lines",
     [](PdfWriter &w) {
         PageSpec &p = w.add_page();
         p.text.push_back({72, 700, 12, U"ok first ok"});
         p.text.push_back({144, 680, 12, U"\uE001\uE002\uE003"});
         p.text.push_back({72, 620, 12, U"ok \u2026 ok"});
     },
     3},
    {"kerned arrays",
     [](PdfWriter &w) {
         PageSpec &p = w.add_page();
         testing::TextRun run{72, 700, 12, U"ab\uF0B7cd\uFFFDef"};
         run.kerned = true;
         p.text.push_back(run);
         testing::TextRun after{72, 650, 12, U"after"};
         after.kerned = true;
         p.text.push_back(after);
     },
     2},
    {"a rotated page",
     [](PdfWriter &w) {
         PageSpec &p = w.add_page();
         p.rotate = 90;
         p.text.push_back({72, 700, 12, U"turned \uE001 page"});
         p.text.push_back({72, 680, 12, U"next line"});
     },
     1},
    {"a cropped page",
     [](PdfWriter &w) {
         PageSpec &p = w.add_page();
         p.crop = {50, 500, 400, 750};
         p.text.push_back({72, 700, 12, U"inside \uE001 crop"});
         p.text.push_back({72, 300, 12, U"below the crop"});
     },
     1},
    {"text over an image",
     [](PdfWriter &w) {
         PageSpec &p = w.add_page();
         p.images.push_back({60, 680, 200, 40});
         p.text.push_back({72, 700, 12, U"over \uF0B7 image"});
     },
     1},
    {"a form shared by two pages, scaled by its matrix and moved where it is used",
     [](PdfWriter &w) {
         w.shared_form.push_back({72, 500, 12, U"form \uE001 text"});
         w.shared_form_scale = 0.8;
         for (double dy : {0.0, 40.0}) {
             PageSpec &p = w.add_page();
             p.shared_form_at = {10, dy};
             p.text.push_back({72, 700, 12, U"page text"});
         }
     },
     2},
    {"a form drawn after a line with character spacing, the spacing set back outside its text object",
     [](PdfWriter &w) {
         w.shared_form.push_back({72, 500, 12, U"form text"});
         PageSpec &p = w.add_page();
         testing::TextRun spaced{72, 700, 12, U"spaced \uE001 line"};
         spaced.char_space = 0.5;
         p.text.push_back(spaced);
         p.shared_form_at = {0, 0};
     },
     1},
    {"a blank under a corrupt /ActualText, the next word begun where the blank was",
     [](PdfWriter &w) {
         PageSpec &p = w.add_page();
         testing::TextRun blank{72, 700, 12, U" "};
         blank.actual_text = U"\u0007";
         p.text.push_back(blank);
         p.text.push_back({72, 700, 12, U"Eword"});
     },
     1},
    {"a corrupt glyph with a mark of its code at its end, which the extraction reads as the same character",
     [](PdfWriter &w) {
         w.spelled[U'\uE001'] = U"\uFFFD";
         w.widths[U'\uE001'] = 0;
         w.add_page().text.push_back({72, 700, 12, U"q\uFFFD\uE001elle"});
     },
     1},
    {"an /ActualText that marks nothing, after a finding",
     [](PdfWriter &w) {
         PageSpec &p = w.add_page();
         p.text.push_back({72, 700, 12, U"seen \uE001 text"});
         testing::TextRun said{72, 650, 12, U""};
         said.actual_text = U"said";
         p.text.push_back(said);
     },
     1},
};

TEST(CleanFaithful, CopiesReadAndDrawAsTheOriginal)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        PdfWriter w;
        c.build(w);
        w.save(dir.file("in.pdf"));
        const Findings findings = analyze_pdf(dir.file("in.pdf"));
        ASSERT_EQ(static_cast<int>(findings.size()), c.findings);
        const CleanReport r = clean_pdf_checked(dir.file("in.pdf"), dir.file("out.pdf"), findings);
        EXPECT_EQ(r.removed, c.findings);
        EXPECT_EQ(r.remaining, 0);
        EXPECT_TRUE(r.pages_restored.empty());
        EXPECT_TRUE(analyze_pdf(dir.file("out.pdf")).empty());
        expect_faithful(dir.file("in.pdf"), dir.file("out.pdf"), findings);
    }
}

// The clean removes what the scan reported and nothing else: a corrupt
// glyph under an /ActualText reads as that text, so it is no finding, and
// stays; the finding beside it goes.
TEST(CleanFaithful, AGlyphTheScanDidNotReportStays)
{
    TempDir dir;
    PdfWriter w;
    PageSpec &p = w.add_page();
    testing::TextRun marked{72, 700, 12, U"\uE001"};
    marked.actual_text = U"x";
    p.text.push_back(marked);
    p.text.push_back({79, 700, 12, U"\uE002"});
    w.save(dir.file("in.pdf"));
    const Findings findings = analyze_pdf(dir.file("in.pdf"));
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].codepoint, 0xE002);
    const CleanReport r = clean_pdf_checked(dir.file("in.pdf"), dir.file("out.pdf"), findings);
    EXPECT_EQ(r.removed, 1);

    std::string error;
    const auto chars = reader::chars_with_mupdf(dir.file("out.pdf"), error);
    ASSERT_TRUE(chars) << error;
    std::u32string text;
    for (const reader::Char &c : chars->at(0))
        text.push_back(static_cast<char32_t>(c.cp));
    EXPECT_EQ(text, U"x");
    const auto drawn = reader::draw_pages(dir.file("out.pdf"), 1, error);
    ASSERT_TRUE(drawn);
    // The marked glyph still prints: its ink stays left of the removed one.
    int ink = 0;
    for (int y = 792 - 712; y < 792 - 698; ++y)
        for (int x = 72; x < 79; ++x)
            ink += drawn->at(0).gray[static_cast<std::size_t>(y) * drawn->at(0).width + x] < 128;
    EXPECT_GT(ink, 0);
}

// MuPDF's filter drops text that is clipped away entirely, though the
// extraction reads it. The check sees the loss, and the page keeps its
// original content; its finding counts as remaining.
TEST(CleanFaithful, APageTheFilterWouldChangeKeepsItsContent)
{
    TempDir dir;
    PdfWriter w;
    PageSpec &p = w.add_page();
    testing::TextRun hidden{72, 650, 12, U"gone"};
    hidden.actual_text = U"said";
    hidden.clipped_away = true;
    p.text.push_back(hidden);
    p.text.push_back({72, 700, 12, U"seen \uE001 text"});
    w.save(dir.file("in.pdf"));
    const Findings findings = analyze_pdf(dir.file("in.pdf"));
    ASSERT_EQ(findings.size(), 1u);
    const CleanReport r = clean_pdf_checked(dir.file("in.pdf"), dir.file("out.pdf"), findings);
    EXPECT_EQ(r.removed, 0);
    EXPECT_EQ(r.remaining, 1);
    EXPECT_EQ(r.pages_restored, std::vector<int>{1});

    std::string error;
    const auto a = reader::chars_with_mupdf(dir.file("in.pdf"), error);
    const auto b = reader::chars_with_mupdf(dir.file("out.pdf"), error);
    ASSERT_TRUE(a && b) << error;
    ASSERT_EQ(a->at(0).size(), b->at(0).size());
    for (std::size_t i = 0; i < a->at(0).size(); ++i) {
        EXPECT_EQ(a->at(0)[i].cp, b->at(0)[i].cp);
        EXPECT_FLOAT_EQ(a->at(0)[i].x0, b->at(0)[i].x0);
    }
}

} // namespace
} // namespace orvessa
