// The repair: each source of text on a fixture of its own, every copy judged
// by MuPDF alone (its extraction and its draw device): the pages drawn pixel
// for pixel as before, the text as planned.

#include "clean.h"
#include "mupdf.h"
#include "repair.h"
#include "scan.h"

#include "font_fixtures.h"
#include "pdf_writer.h"
#include "reader.h"
#include "typeset_pdf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <thread>

namespace orvessa {
namespace {

using testing::PageSpec;
using testing::PdfWriter;
using testing::TempDir;

// Each page's text as MuPDF's own extraction reads it, blanks left out (it
// makes some up from gaps).
std::vector<std::u32string> texts(const std::string &path)
{
    std::string error;
    const auto chars = reader::chars_with_mupdf(path, error);
    EXPECT_TRUE(chars) << error;
    std::vector<std::u32string> out;
    for (const auto &page : chars ? *chars : std::vector<std::vector<reader::Char>>{}) {
        std::u32string s;
        for (const reader::Char &c : page)
            if (c.cp != ' ')
                s.push_back(static_cast<char32_t>(c.cp));
        out.push_back(s);
    }
    return out;
}

void expect_drawn_alike(const std::string &a, const std::string &b)
{
    std::string error;
    const auto ra = reader::draw_pages(a, 1, error);
    const auto rb = reader::draw_pages(b, 1, error);
    ASSERT_TRUE(ra && rb) << error;
    ASSERT_EQ(ra->size(), rb->size());
    for (std::size_t i = 0; i < ra->size(); ++i)
        EXPECT_TRUE((*ra)[i].gray == (*rb)[i].gray) << "page " << i + 1 << " drawn otherwise";
}

std::u32string without_blanks(std::u32string s)
{
    std::erase(s, U' ');
    return s;
}

struct Case {
    const char *name;
    std::function<std::string()> build;     // the document's bytes
    std::vector<std::u32string> expected;   // each page as it should read, blanks aside
    std::map<RepairSource, int> by_source;  // what the repair should take from where
    int left = 0;
};

std::string writer_bytes(const std::function<void(PdfWriter &)> &fill)
{
    PdfWriter w;
    fill(w);
    return w.bytes();
}

std::string fixture_bytes(testing::FontFixtureOptions o, std::u32string text)
{
    o.pages = {{std::move(text)}};
    return testing::make_font_fixture(o).bytes;
}

const std::u32string kProse = U"Dos palabras cortas";

std::vector<Case> cases()
{
    using testing::FontKind;
    return {
        {"a glyph its encoding names, read as private use",
         [] {
             return writer_bytes([](PdfWriter &w) {
                 w.glyph_names[U'\uE000'] = "bullet";
                 w.add_text_page(U"a \uE000 b");
             });
         },
         {U"a\u2022b"},
         {{RepairSource::glyph_name, 1}}},
        {"an embedded program's cmap under a ToUnicode to private use",
         [] {
             testing::FontFixtureOptions o;
             o.keep_cmap = true;
             o.private_use = true;
             return fixture_bytes(o, kProse);
         },
         {without_blanks(kProse)},
         {{RepairSource::font_cmap, 17}, {RepairSource::blank_space, 2}}},
        {"a bullet of a symbol font",
         [] {
             return writer_bytes([](PdfWriter &w) {
                 w.base_font = "SymbolMT";
                 w.symbolic = true;
                 w.add_text_page(U"\uF0B7");
             });
         },
         {U"\u2022"},
         {{RepairSource::symbol_table, 1}}},
        {"blank glyphs between words; letters no table knows",
         [] { return fixture_bytes({}, kProse); },
         {U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
         {{RepairSource::blank_space, 2}},
         17},
        {"a code with no glyph",
         [] {
             return writer_bytes([](PdfWriter &w) {
                 w.base_font = "SymbolMT";
                 w.symbolic = true;
                 w.add_text_page(U"\uF0B7\uF082");
             });
         },
         {U"\u2022\uF082"},
         {{RepairSource::symbol_table, 1}},
         1},
        {"a font that two pages share",
         [] {
             return writer_bytes([](PdfWriter &w) {
                 w.glyph_names[U'\uE000'] = "bullet";
                 w.add_text_page(U"one \uE000");
                 w.add_text_page(U"\uE000 two");
             });
         },
         {U"one\u2022", U"\u2022two"},
         {{RepairSource::glyph_name, 2}}},
        // A layout program's tab leader: its dots under an /ActualText that
        // reads U+0008 and U+FFFD, each dot's glyph named period.
        {"dots that an /ActualText reads as corrupt characters",
         [] {
             return writer_bytes([](PdfWriter &w) {
                 w.glyph_names[U'.'] = "period";
                 PageSpec &p = w.add_page();
                 p.text.push_back({.x = 72, .y = 700, .text = U"Total"});
                 p.text.push_back({.x = 100, .y = 700, .text = U" .....",
                                   .actual_text = U"\u0008\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"});
                 p.text.push_back({.x = 120, .y = 700, .text = U"42"});
             });
         },
         {U"Total.....42"},
         {{RepairSource::glyph_name, 6}}},
        // Glyphs mapped to nothing (MuPDF reads them as U+FFFD) by a
        // producer that gives a word's text whole to another glyph: named,
        // they would read twice. The others read by the program's cmap.
        {"glyphs that the ToUnicode maps to nothing",
         [] {
             testing::FontFixtureOptions o;
             o.keep_cmap = true;
             o.silent = U"a";
             return fixture_bytes(o, kProse);
         },
         {U"Dosp\uFFFDl\uFFFDbr\uFFFDscort\uFFFDs"},
         {{RepairSource::font_cmap, 13}, {RepairSource::blank_space, 2}},
         4},
        // Two glyphs that read alike drawn at one pen (a blank kerned back
        // under a letter; here two runs at one place): each finding there is
        // its own glyph's. Given the first's code, the bullet would read
        // right at no finding the plan knows of, and the check would leave
        // the font out.
        {"two glyphs drawn at one pen",
         [] {
             return writer_bytes([](PdfWriter &w) {
                 w.glyph_names[U'\uE000'] = "bullet";
                 w.glyph_names[U'\uE001'] = "glyph7";
                 w.spelled[U'\uE000'] = w.spelled[U'\uE001'] = U"\uFFFD";
                 PageSpec &p = w.add_page();
                 p.text.push_back({.x = 72, .y = 700, .text = U"\uE000 a"});
                 p.text.push_back({.x = 120, .y = 700, .text = U"\uE001"});
                 p.text.push_back({.x = 120, .y = 700, .text = U"\uE000"});
             });
         },
         {U"\u2022a\uFFFD\u2022"},
         {{RepairSource::glyph_name, 2}},
         1},
        {"a Type 3 font that names its glyphs",
         [] {
             testing::FontFixtureOptions o;
             o.kind = FontKind::type3;
             o.named = true;
             o.private_use = true;
             return fixture_bytes(o, kProse);
         },
         {without_blanks(kProse)},
         // The blank's procedure paints nothing: a blank glyph between words.
         {{RepairSource::glyph_name, 17}, {RepairSource::blank_space, 2}}},
    };
}

void run_case(const Case &c, const std::string &in, const std::string &out)
{
    const Findings findings = analyze_pdf(in);
    RepairOptions options;
    options.recognise = false;
    const RepairPlan plan = plan_repair(in, findings, options);
    ASSERT_EQ(plan.findings.size(), findings.size());
    const RepairReport r = repair_pdf_checked(in, out, plan, options);

    std::map<RepairSource, int> by_source = r.by_source;
    std::erase_if(by_source, [](const auto &e) { return e.second == 0; });
    EXPECT_EQ(by_source, c.by_source);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.repaired + r.left, static_cast<int>(findings.size()));
    EXPECT_EQ(r.fonts_changed, r.repaired > 0 ? 1 : 0);
    EXPECT_EQ(texts(out), c.expected);
    expect_drawn_alike(in, out);
}

TEST(Repair, EachSourceGivesTheTextAndThePagesDrawAsBefore)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        testing::write_file(dir.file("in.pdf"), c.build());
        run_case(c, dir.file("in.pdf"), dir.file("in_fixed.pdf"));
    }
}

// A repair is per font: a font whose new mapping would make some page read
// otherwise outside its findings is left as it was (the seam makes the check
// fail while it is written), and the copy is written all the same, saying
// which font was left, instead of no copy at all.
TEST(Repair, AFontWhoseMappingFailsTheCheckIsLeftOut)
{
    TempDir dir;
    testing::write_file(dir.file("in.pdf"), writer_bytes([](PdfWriter &w) {
                            w.glyph_names[U'\uE000'] = "bullet";
                            w.add_text_page(U"a \uE000 b");
                        }));
    const Findings findings = analyze_pdf(dir.file("in.pdf"));
    RepairOptions options;
    options.recognise = false;
    const RepairPlan plan = plan_repair(dir.file("in.pdf"), findings, options);
    ASSERT_EQ(plan.repairable(), 1);
    options.spoiling_font = plan.fonts.at(0).object;
    const RepairReport r = repair_pdf_checked(dir.file("in.pdf"), dir.file("out.pdf"), plan, options);
    EXPECT_EQ(r.repaired, 0);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.left_failed_check, 1);
    EXPECT_EQ(r.left_no_source, 0);
    EXPECT_EQ(r.fonts_left, (std::vector<std::pair<int, std::string>>{{plan.fonts[0].object, "Helvetica"}}));
    EXPECT_EQ(r.fonts_changed, 0);
    EXPECT_EQ(texts(dir.file("out.pdf")), texts(dir.file("in.pdf")));
    expect_drawn_alike(dir.file("in.pdf"), dir.file("out.pdf"));
}

TEST(Repair, AnEncryptedInputGivesAnEncryptedCopy)
{
    TempDir dir;
    testing::write_file(dir.file("plain.pdf"), writer_bytes([](PdfWriter &w) {
                            w.glyph_names[U'\uE000'] = "bullet";
                            w.add_text_page(U"a \uE000 b");
                        }));
    testing::encrypt_pdf(dir.file("plain.pdf"), dir.file("in.pdf"), "", "owner");
    const Case c{"encrypted", {}, {U"a\u2022b"}, {{RepairSource::glyph_name, 1}}};
    run_case(c, dir.file("in.pdf"), dir.file("out.pdf"));
    const mu::Context ctx;
    const mu::Document doc = mu::open_pdf(ctx, dir.file("out.pdf").c_str());
    EXPECT_NE(doc->crypt, nullptr);
}

// The text that was right stays so: only the planned codes change, and a
// ToUnicode's other entries are kept as they were.
TEST(Repair, MappingsThatWereRightStay)
{
    TempDir dir;
    testing::FontFixtureOptions o;
    o.keep_cmap = true;
    o.private_use = true;
    o.readable = U"Dos";  // these codes read right already
    testing::write_file(dir.file("in.pdf"), fixture_bytes(o, kProse));
    const Findings findings = analyze_pdf(dir.file("in.pdf"));
    RepairOptions options;
    options.recognise = false;
    const RepairPlan plan = plan_repair(dir.file("in.pdf"), findings, options);
    for (const FontRepair &f : plan.fonts)
        for (const auto &[code, text] : f.mapping)
            EXPECT_TRUE(text.find_first_of(U"Dos") == std::u32string::npos) << "code " << code;
    repair_pdf_checked(dir.file("in.pdf"), dir.file("out.pdf"), plan, options);
    EXPECT_EQ(texts(dir.file("out.pdf")), std::vector<std::u32string>{without_blanks(kProse)});
}

TEST(Repair, TheInputIsOnlyRead)
{
    TempDir dir;
    const std::string bytes = writer_bytes([](PdfWriter &w) {
        w.glyph_names[U'\uE000'] = "bullet";
        w.add_text_page(U"a \uE000 b");
    });
    testing::write_file(dir.file("in.pdf"), bytes);
    const RepairPlan plan = plan_repair(dir.file("in.pdf"), analyze_pdf(dir.file("in.pdf")));
    EXPECT_THROW(repair_pdf_checked(dir.file("in.pdf"), dir.file("in.pdf"), plan), Error);
    repair_pdf_checked(dir.file("in.pdf"), dir.file("in_fixed.pdf"), plan);
    EXPECT_EQ(testing::read_file(dir.file("in.pdf")), bytes);
}

// A file with an /ID gets a new second half of it with each version; ours
// comes from the change, so that the same file changed the same way gives
// the same bytes, repaired or cleaned. MuPDF's own comes from a generator
// seeded with the second of the clock: the copies are made in two seconds.
TEST(Repair, TheSameFileGivesTheSameCopy)
{
    TempDir dir;
    std::string bytes = writer_bytes([](PdfWriter &w) {
        w.glyph_names[U'\uE000'] = "bullet";
        w.add_text_page(U"a \uE000 b");
    });
    const std::string root = "/Root 1 0 R >>";
    bytes.replace(bytes.rfind(root), root.size(),
                  "/Root 1 0 R /ID [<00112233445566778899AABBCCDDEEFF> <00112233445566778899AABBCCDDEEFF>] >>");
    testing::write_file(dir.file("in.pdf"), bytes);
    const Findings findings = analyze_pdf(dir.file("in.pdf"));
    const RepairPlan plan = plan_repair(dir.file("in.pdf"), findings);
    for (const char *copy : {"a.pdf", "b.pdf"}) {
        repair_pdf_checked(dir.file("in.pdf"), dir.file(std::string("fixed_") + copy), plan);
        clean_pdf_checked(dir.file("in.pdf"), dir.file(std::string("clean_") + copy), findings);
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    }
    EXPECT_EQ(testing::read_file(dir.file("fixed_a.pdf")), testing::read_file(dir.file("fixed_b.pdf")));
    EXPECT_EQ(testing::read_file(dir.file("clean_a.pdf")), testing::read_file(dir.file("clean_b.pdf")));
    EXPECT_NE(testing::read_file(dir.file("fixed_a.pdf")).find("/ID"), std::string::npos);
}

// Characters of the true text that the copy reads right, by edit distance:
// a wrong character counts as much as a missing one. With `unread_is_right`,
// a U+FFFD left in the copy counts as right, so that only wrong text remains.
double share_right(const std::u32string &truth, const std::u32string &read, const bool unread_is_right = false)
{
    std::vector<std::size_t> prev(read.size() + 1), cur(read.size() + 1);
    for (std::size_t j = 0; j <= read.size(); ++j)
        prev[j] = j;
    for (std::size_t i = 1; i <= truth.size(); ++i) {
        cur[0] = i;
        for (std::size_t j = 1; j <= read.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (truth[i - 1] == read[j - 1] || (unread_is_right && read[j - 1] == U'\uFFFD') ? 0 : 1)});
        std::swap(prev, cur);
    }
    return truth.empty() ? 1 : 1.0 - static_cast<double>(prev[read.size()]) / static_cast<double>(truth.size());
}

class RepairByShapes : public ::testing::TestWithParam<testing::FontKind> {};

// Prose in Spanish, French and German and a page of "fi" ligatures, in a
// font that says nothing of its glyphs: the repaired copy, as MuPDF reads it,
// holds the true text.
TEST_P(RepairByShapes, TheCopyReadsTheTrueText)
{
    TempDir dir;
    testing::FontFixtureOptions o;
    o.kind = GetParam();
    o.pages = testing::sample_pages();
    const testing::FontFixture fixture = testing::make_font_fixture(o);
    testing::write_file(dir.file("in.pdf"), fixture.bytes);
    const Findings findings = analyze_pdf(dir.file("in.pdf"));
    const RepairPlan plan = plan_repair(dir.file("in.pdf"), findings);
    const RepairReport r = repair_pdf_checked(dir.file("in.pdf"), dir.file("out.pdf"), plan);
    EXPECT_GT(r.by_source.at(RepairSource::recognised), 0);

    std::u32string truth, read;
    for (const auto &page : fixture.pages)
        for (const testing::PlacedGlyph &g : page)
            if (g.text != U" ")
                truth += g.text;
    for (const std::u32string &page : texts(dir.file("out.pdf")))
        read += page;
    EXPECT_GE(share_right(truth, read), 0.995);
    EXPECT_EQ(share_right(truth, read, true), 1.0) << "a wrong text is worse than none";
    expect_drawn_alike(dir.file("in.pdf"), dir.file("out.pdf"));
}

INSTANTIATE_TEST_SUITE_P(Fonts, RepairByShapes,
                         ::testing::Values(testing::FontKind::cid_truetype, testing::FontKind::type3),
                         [](const auto &info) { return info.param == testing::FontKind::type3 ? "Type3" : "TrueType"; });

// Two fonts of one program: the first's embedded cmap knows its glyphs
// under a ToUnicode to private use, the second's are known by their shapes
// alone.
std::string cmap_and_shapes_bytes()
{
    testing::DocumentFont known;
    known.file = testing::FontFixtureOptions{}.font_file;
    known.keep_cmap = true;
    known.base_font = "KNOWNA+Fixture";
    known.to_unicode = [next = char32_t{0xE000}](const testing::FontGlyph &) mutable {
        return std::optional<std::u32string>(std::u32string(1, next++));
    };
    testing::DocumentFont unknown;
    unknown.file = known.file;
    unknown.base_font = "SHAPES+Fixture";
    testing::TypesetDocument doc{{known, unknown}, {}, {}, {}};
    doc.paragraphs.push_back({{{0, U"Dos palabras"}}});
    doc.paragraphs.push_back({{{1, U"cortas y claras"}}});
    return testing::typeset_pdf(doc).bytes;
}

// The clock stands still until recognition starts, then leaps by `leap`
// of a 100 s limit: past the three quarters that recognition may take, the
// glyphs it has not read stay unread and the copy holds what the exact
// sources know; short of them, recognition reads on.
TEST(Repair, RecognitionThatRunsOutOfItsTimeLeavesTheExactSourcesTexts)
{
    TempDir dir;
    testing::write_file(dir.file("in.pdf"), cmap_and_shapes_bytes());
    const Findings findings = analyze_pdf(dir.file("in.pdf"));
    const std::u32string known = U"Dospalabras";
    const struct {
        const char *name;
        std::chrono::seconds leap;
        bool stopped;
        std::u32string text;
    } rows[] = {
        {"past the cut", std::chrono::seconds(90), true, known + std::u32string(13, U'\uFFFD')},
        {"short of the cut", std::chrono::seconds(60), false, known + U"cortasyclaras"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto start = std::chrono::steady_clock::now();
        std::atomic<bool> recognising{false};
        const std::function<std::chrono::steady_clock::time_point()> clock = [&] {
            return start + (recognising.load() ? row.leap : std::chrono::seconds(0));
        };
        RepairOptions options;
        options.limits.deadline = start + std::chrono::seconds(100);
        options.limits.clock = &clock;
        options.progress = [&](const RepairProgress &p) {
            if (p.stage == RepairProgress::Stage::recognising)
                recognising = true;
        };
        const RepairPlan plan = plan_repair(dir.file("in.pdf"), findings, options);
        EXPECT_TRUE(recognising.load());
        EXPECT_EQ(plan.recognition_stopped, row.stopped);
        const RepairReport r = repair_pdf_checked(dir.file("in.pdf"), dir.file("out.pdf"), plan, options);
        EXPECT_EQ(r.recognition_stopped, row.stopped);
        EXPECT_EQ(r.by_source.at(RepairSource::font_cmap), 11);
        const auto recognised = r.by_source.find(RepairSource::recognised);
        EXPECT_EQ(recognised != r.by_source.end() && recognised->second > 0, !row.stopped);
        EXPECT_EQ(r.left_no_source, row.stopped ? 13 : 0);
        EXPECT_EQ(r.left_failed_check, 0);  // the copy's check passed for both fonts
        EXPECT_TRUE(r.fonts_left.empty());
        EXPECT_EQ(r.fonts_changed, 2);
        EXPECT_EQ(texts(dir.file("out.pdf")), std::vector<std::u32string>{row.text});
        expect_drawn_alike(dir.file("in.pdf"), dir.file("out.pdf"));
    }
}

// The clock leaps past a stage's share of a 100 s limit as the stage
// begins: the reading of the fonts (half of it), or the copy's writing and
// check (all of it). Either way a copy is written, drawn and read as the original, and
// the report says which stage stopped and leaves every finding.
TEST(Repair, AStageThatRunsOutOfTimeStillWritesACopy)
{
    TempDir dir;
    testing::write_file(dir.file("in.pdf"), cmap_and_shapes_bytes());
    const Findings findings = analyze_pdf(dir.file("in.pdf"));
    const struct {
        const char *name;
        RepairProgress::Stage stage;
        std::chrono::seconds leap;
        bool reading_stopped, check_stopped;
        int left_failed_check, left_no_source;
    } rows[] = {
        {"reading the fonts", RepairProgress::Stage::reading_fonts, std::chrono::seconds(60), true, false, 0, 27},
        {"checking the copy", RepairProgress::Stage::checking, std::chrono::seconds(120), false, true, 14, 13},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto start = std::chrono::steady_clock::now();
        std::atomic<bool> leapt{false};
        const std::function<std::chrono::steady_clock::time_point()> clock = [&] {
            return start + (leapt.load() ? row.leap : std::chrono::seconds(0));
        };
        RepairOptions options;
        options.recognise = false;
        options.limits.deadline = start + std::chrono::seconds(100);
        options.limits.clock = &clock;
        options.progress = [&](const RepairProgress &p) {
            if (p.stage == row.stage)
                leapt = true;
        };
        const RepairPlan plan = plan_repair(dir.file("in.pdf"), findings, options);
        EXPECT_EQ(plan.reading_stopped, row.reading_stopped);
        // The check reports itself from its second page on: for this page,
        // the clock leaps as the copy is written.
        if (row.stage == RepairProgress::Stage::checking)
            leapt = true;
        const RepairReport r = repair_pdf_checked(dir.file("in.pdf"), dir.file("out.pdf"), plan, options);
        EXPECT_EQ(r.reading_stopped, row.reading_stopped);
        EXPECT_EQ(r.check_stopped, row.check_stopped);
        EXPECT_FALSE(r.recognition_stopped);
        EXPECT_EQ(r.repaired, 0);
        EXPECT_EQ(r.left, static_cast<int>(findings.size()));
        EXPECT_EQ(r.left_failed_check, row.left_failed_check);
        EXPECT_EQ(r.left_no_source, row.left_no_source);
        EXPECT_EQ(r.fonts_changed, 0);
        EXPECT_EQ(texts(dir.file("out.pdf")), texts(dir.file("in.pdf")));
        expect_drawn_alike(dir.file("in.pdf"), dir.file("out.pdf"));
        if (row.check_stopped) {
            EXPECT_EQ(testing::read_file(dir.file("out.pdf")), testing::read_file(dir.file("in.pdf")));
        }
    }
}

TEST(RepairPath, RootFixedExtension)
{
    EXPECT_EQ(repair_output_path("/docs/report.pdf"), "/docs/report_fixed.pdf");
    EXPECT_EQ(repair_output_path("/docs/report.PDF"), "/docs/report_fixed.PDF");
    EXPECT_EQ(repair_output_path("/do.cs/report"), "/do.cs/report_fixed");
}

} // namespace
} // namespace orvessa
