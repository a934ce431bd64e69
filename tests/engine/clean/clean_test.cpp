#include "clean.h"
#include "error.h"
#include "mupdf.h"
#include "page_text.h"
#include "scan.h"

#include "pdf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

namespace orvessa {
namespace {

using testing::PageSpec;
using testing::PdfWriter;
using testing::TempDir;

// Every character of every page as a reader that honours ToUnicode gets it:
// MuPDF's extraction, where a code that ToUnicode maps to a control
// character reads as that control character (as the scan reports it).
std::vector<std::u32string> page_texts(const std::string &path)
{
    const mu::Context ctx;
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    std::vector<std::u32string> out;
    const int n = mu::call(ctx, pdf_count_pages, doc.get());
    for (int i = 0; i < n; ++i) {
        const PageReading r = read_page(ctx, doc.get(), i, Reading::text);
        std::u32string s;
        for (const TextChar &c : r.chars) {
            char32_t cp = static_cast<char32_t>(c.cp);
            for (const Finding &f : r.findings)
                if (f.bbox == rounded_box(c.box))
                    cp = static_cast<char32_t>(f.codepoint);
            s.push_back(cp);
        }
        out.push_back(s);
    }
    return out;
}

std::u32string without_blanks(std::u32string s)
{
    std::erase(s, U' ');
    return s;
}

// What a page should read after a clean: the corrupt characters gone and
// nothing else. Blanks are left out, since the extraction makes some up
// from the gap that a removed glyph leaves.
std::u32string without_corrupt(std::u32string s)
{
    std::erase_if(s, [](char32_t c) { return c == U' ' || is_garbage_char(c); });
    return s;
}

std::vector<std::string> annot_subtypes(const std::string &path, int page_index)
{
    const mu::Context ctx;
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    const mu::Page page = mu::load_page(ctx, doc.get(), page_index);
    std::vector<std::string> out;
    pdf_obj *annots = pdf_dict_get(ctx, page->obj, PDF_NAME(Annots));
    for (int i = 0; i < pdf_array_len(ctx, annots); ++i)
        out.push_back(pdf_to_name(ctx, pdf_dict_get(ctx, pdf_array_get(ctx, annots, i), PDF_NAME(Subtype))));
    return out;
}

// Single-spaced lines of narrow letters around each corrupt character: the
// neighbours that a rectangle-based redaction takes with it.
PdfWriter dense_document()
{
    PdfWriter w;
    PageSpec &p = w.add_page();
    const double lead = 11;
    p.text.push_back({72, 700 + lead, 10, U"lil.j,lil.j,lil.j,"});
    p.text.push_back({72, 700, 10, U"lil.j\uE001,lil\uFFFDj,lil.j,"});
    p.text.push_back({72, 700 - lead, 10, U"lil.j,lil.j,lil.j,"});
    PageSpec &q = w.add_page();
    q.text.push_back({72, 500, 10, U"i\uF0B7i \u0002x"});
    return w;
}

struct Cleaned {
    TempDir dir;
    std::string in = dir.file("in.pdf");
    std::string out = dir.file("in_clean.pdf");
};

TEST(Clean, RemovesOnlyTheCorruptGlyphs)
{
    Cleaned c;
    dense_document().save(c.in);
    const std::string original = testing::read_file(c.in);
    const Findings findings = analyze_pdf(c.in);
    ASSERT_EQ(findings.size(), 4u);

    const CleanReport report = clean_pdf_checked(c.in, c.out, findings);
    EXPECT_EQ(report.removed, 4);
    EXPECT_EQ(report.remaining, 0);
    EXPECT_TRUE(report.pages_restored.empty());

    const auto before = page_texts(c.in);
    const auto after = page_texts(c.out);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(without_blanks(after[i]), without_corrupt(before[i])) << "page " << i + 1;
    EXPECT_TRUE(analyze_pdf(c.out).empty());
    EXPECT_EQ(testing::read_file(c.in), original);  // the input is only read
}

TEST(Clean, ReturnsTheNumberOfFindingsGiven)
{
    Cleaned c;
    dense_document().save(c.in);
    Findings findings = analyze_pdf(c.in);
    findings.push_back(findings.front());  // two findings, one box
    EXPECT_EQ(clean_pdf(c.in, c.out, findings), 5);
    EXPECT_TRUE(analyze_pdf(c.out).empty());
}

// The scan's pen positions spare the clean a reading of its own, and take
// exactly the glyphs it would have found; positions that name no finding's
// glyph take nothing, and a list of another length is not used.
TEST(Clean, TakesTheGlyphsWhereTheScanFoundThem)
{
    struct Case {
        const char *name;
        std::function<std::vector<PenPosition>(const ScanResult &)> pens;
        int removed;
    };
    const std::vector<Case> cases = {
        {"the scan's", [](const ScanResult &s) { return s.pens; }, 4},
        {"none", [](const ScanResult &) { return std::vector<PenPosition>{}; }, 4},
        {"one short", [](const ScanResult &s) { return std::vector<PenPosition>(s.pens.begin() + 1, s.pens.end()); }, 4},
        {"elsewhere",
         [](const ScanResult &s) {
             std::vector<PenPosition> moved = s.pens;
             for (PenPosition &p : moved)
                 p.x += 3;
             return moved;
         },
         0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Cleaned c;
        dense_document().save(c.in);
        const ScanResult scan = scan_pdf(c.in);
        ASSERT_EQ(scan.pens.size(), 4u);
        CleanOptions options;
        options.pens = k.pens(scan);
        const CleanReport r = clean_pdf_checked(c.in, c.out, scan.findings, options);
        EXPECT_EQ(r.removed, k.removed);
        EXPECT_EQ(r.remaining, 4 - k.removed);
        EXPECT_EQ(analyze_pdf(c.out).size(), static_cast<std::size_t>(r.remaining));
        if (k.removed == 0) {
            EXPECT_EQ(page_texts(c.out), page_texts(c.in));
        }
    }
}

TEST(Clean, EmptyListStillWritesACompactCopy)
{
    Cleaned c;
    dense_document().save(c.in);
    EXPECT_EQ(clean_pdf(c.in, c.out, {}), 0);
    EXPECT_EQ(page_texts(c.out), page_texts(c.in));
}

TEST(Clean, PagesAreTakenInTheOrderTheyFirstOccur)
{
    Cleaned c;
    PdfWriter w;
    w.add_text_page(U"A\uE001");
    w.add_text_page(U"B");
    w.add_text_page(U"C\uE002");
    w.save(c.in);
    const Findings f = analyze_pdf(c.in);
    ASSERT_EQ(f.size(), 2u);

    // The seam sees every glyph the filter meets, page by page.
    std::u32string seen;
    CleanOptions spy;
    spy.also_remove = [&](int cp) {
        if (cp == 'A' || cp == 'C')
            seen.push_back(static_cast<char32_t>(cp));
        return false;
    };
    const CleanReport r = clean_pdf_checked(c.in, c.out, {f[1], f[0], f[1]}, spy);
    EXPECT_EQ(seen, U"CA");
    EXPECT_EQ(r.removed + r.remaining, 3);
    EXPECT_EQ(page_texts(c.out), (std::vector<std::u32string>{U"A", U"B", U"C"}));
}

TEST(Clean, ImagesUnderAFindingStayAsTheyAre)
{
    Cleaned c;
    PdfWriter w;
    PageSpec &p = w.add_page();
    p.images.push_back({70, 690, 100, 30});
    p.text.push_back({72, 700, 12, U"ab\uE001cd"});
    w.save(c.in);
    ASSERT_EQ(clean_pdf_checked(c.in, c.out, analyze_pdf(c.in)).removed, 1);

    const mu::Context ctx;
    const mu::Document doc = mu::open_pdf(ctx, c.out.c_str());
    const mu::Page page = mu::load_page(ctx, doc.get(), 0);
    pdf_obj *xobjects = pdf_dict_getp(ctx, pdf_page_resources(ctx, page.get()), "XObject");
    int images = 0;
    for (int i = 0; i < pdf_dict_len(ctx, xobjects); ++i) {
        pdf_obj *x = pdf_dict_get_val(ctx, xobjects, i);
        if (pdf_dict_get(ctx, x, PDF_NAME(Subtype)) != PDF_NAME(Image))
            continue;
        ++images;
        fz_buffer *buf = pdf_load_stream(ctx, x);
        unsigned char *data = nullptr;
        const size_t len = fz_buffer_storage(ctx, buf, &data);
        EXPECT_TRUE(std::equal(data, data + len, testing::kImagePixels, testing::kImagePixels + 12));
        EXPECT_EQ(len, 12u);
        fz_drop_buffer(ctx, buf);
    }
    EXPECT_EQ(images, 1);
}

TEST(Clean, TextInsideAFormIsReached)
{
    Cleaned c;
    PdfWriter w;
    PageSpec &p = w.add_page();
    p.text.push_back({72, 700, 12, U"in a form \uE005", true});
    w.save(c.in);
    const CleanReport r = clean_pdf_checked(c.in, c.out, analyze_pdf(c.in));
    EXPECT_EQ(r.removed, 1);
    EXPECT_EQ(page_texts(c.out).at(0), U"in a form ");
}

TEST(Clean, AnnotationsOfTheDocumentStay)
{
    Cleaned c;
    PdfWriter w;
    PageSpec &p = w.add_page();
    p.text.push_back({72, 700, 12, U"link \uE001 here"});
    p.text.push_back({72, 600, 12, U"proposed for review"});
    p.links.push_back({60, 690, 200, 715});
    p.redactions.push_back({70, 595, 200, 612});  // a mark someone proposed, never applied
    w.save(c.in);
    const CleanReport r = clean_pdf_checked(c.in, c.out, analyze_pdf(c.in));
    EXPECT_EQ(r.removed, 1);

    auto kinds = annot_subtypes(c.out, 0);
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"Link", "Redact"}));
    EXPECT_NE(page_texts(c.out).at(0).find(U"proposed for review"), std::u32string::npos);
}

TEST(Clean, APageThatWouldLoseOtherTextKeepsItsContent)
{
    Cleaned c;
    dense_document().save(c.in);
    const Findings f = analyze_pdf(c.in);

    CleanOptions lossy;  // a filter that drops the x of page 2 by mistake
    lossy.also_remove = [](int cp) { return cp == 'x'; };
    const CleanReport r = clean_pdf_checked(c.in, c.out, f, lossy);
    EXPECT_EQ(r.pages_restored, (std::vector<int>{2}));
    EXPECT_EQ(r.remaining, 2);
    EXPECT_EQ(r.removed, 2);

    const auto before = page_texts(c.in);
    const auto after = page_texts(c.out);
    EXPECT_EQ(without_blanks(after.at(0)), without_corrupt(before.at(0)));
    EXPECT_EQ(after.at(1), before.at(1));
}

// A layout program's tab leader: the dots' own glyphs read as full stops,
// an /ActualText over them as U+0008 and U+FFFD. The ActualText goes, and
// the dots with it; the rest of the line stays, and a leader under an
// ActualText that also says something real keeps what it says.
TEST(Clean, DotsThatAnActualTextReadsAsCorruptGo)
{
    Cleaned c;
    PdfWriter w;
    PageSpec &p = w.add_page();
    p.text.push_back({.x = 72, .y = 700, .text = U"Total"});
    p.text.push_back({.x = 100, .y = 700, .text = U" .....", .actual_text = U"\u0008\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"});
    p.text.push_back({.x = 120, .y = 700, .text = U"42"});
    p.text.push_back({.x = 72, .y = 650, .text = U"ab", .actual_text = U"x\u0007"});
    w.save(c.in);
    const Findings f = analyze_pdf(c.in);
    ASSERT_EQ(f.size(), 7u);

    const CleanReport r = clean_pdf_checked(c.in, c.out, f);
    EXPECT_EQ(r.removed, 6);
    EXPECT_EQ(r.remaining, 1);
    EXPECT_EQ(r.remaining_reasons, (std::map<RemainingReason, int>{{RemainingReason::no_glyph, 1}}));
    EXPECT_EQ(without_blanks(page_texts(c.out).at(0)), U"Total42x\u0007");
}

// A filter that writes the gap after one finding's glyph wrongly (the seam
// takes the next glyph with it, as MuPDF's moves the rest of a line in some
// real files): that glyph stays, and the page's other findings go all the
// same, instead of the whole page keeping its content.
TEST(Clean, APageKeepsOnlyTheGlyphsItCannotLose)
{
    Cleaned c;
    PdfWriter w;
    w.add_text_page(U"a\uE001b c\uE002d e\uE003f");
    w.save(c.in);
    const Findings f = analyze_pdf(c.in);
    ASSERT_EQ(f.size(), 3u);

    CleanOptions faulty;
    faulty.takes_next = [](int cp) { return cp == 0xE002; };
    const CleanReport r = clean_pdf_checked(c.in, c.out, f, faulty);
    EXPECT_EQ(r.removed, 2);
    EXPECT_TRUE(r.pages_restored.empty());
    EXPECT_EQ(r.remaining_reasons, (std::map<RemainingReason, int>{{RemainingReason::would_change_page, 1}}));
    EXPECT_EQ(without_blanks(page_texts(c.out).at(0)), U"abc\uE002def");
}

TEST(Clean, PasswordProtectedInputIsRefused)
{
    Cleaned c;
    dense_document().save(c.dir.file("plain.pdf"));
    testing::encrypt_pdf(c.dir.file("plain.pdf"), c.in, "user", "owner");
    try {
        clean_pdf(c.in, c.out, {});
        ADD_FAILURE() << "cleaned a locked file";
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), kPasswordMessage);
    }
    EXPECT_FALSE(std::filesystem::exists(c.out));
}

TEST(Clean, OwnerPasswordFileGivesAReadableEncryptedCopy)
{
    Cleaned c;
    dense_document().save(c.dir.file("plain.pdf"));
    testing::encrypt_pdf(c.dir.file("plain.pdf"), c.in, "", "owner");
    const CleanReport r = clean_pdf_checked(c.in, c.out, analyze_pdf(c.in));
    EXPECT_EQ(r.removed, 4);

    const auto before = page_texts(c.in);
    const auto after = page_texts(c.out);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(without_blanks(after[0]), without_corrupt(before[0]));
    EXPECT_EQ(without_blanks(after[1]), without_corrupt(before[1]));

    const mu::Context ctx;
    const mu::Document doc = mu::open_pdf(ctx, c.out.c_str());
    EXPECT_NE(doc->crypt, nullptr);
}

std::vector<std::string> folder_entries(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Clean, AFailedSaveLeavesNoFileBehind)
{
    Cleaned c;
    dense_document().save(c.in);
    const Findings f = analyze_pdf(c.in);

    std::filesystem::create_directory(c.out);  // the output path is a folder
    EXPECT_THROW(clean_pdf(c.in, c.out, f), Error);
    EXPECT_TRUE(std::filesystem::is_directory(c.out));
    EXPECT_EQ(folder_entries(c.dir.path()), (std::vector<std::string>{"in.pdf", "in_clean.pdf"}));

    EXPECT_THROW(clean_pdf(c.in, c.dir.file("no/such/folder.pdf"), f), Error);
    EXPECT_THROW(clean_pdf(c.in, c.in, f), Error);  // never over the input
    EXPECT_EQ(page_texts(c.in).at(1), U"i\uF0B7i \u0002x");
}

TEST(Clean, ReplacesAnEarlierCopy)
{
    Cleaned c;
    dense_document().save(c.in);
    testing::PdfWriter old;
    old.add_text_page(U"old copy");
    old.save(c.out);
    clean_pdf(c.in, c.out, analyze_pdf(c.in));
    EXPECT_EQ(page_texts(c.out).size(), 2u);
    EXPECT_EQ(folder_entries(c.dir.path()), (std::vector<std::string>{"in.pdf", "in_clean.pdf"}));
}

} // namespace
} // namespace orvessa
