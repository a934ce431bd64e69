/*
 * Runs recognise_glyphs end to end on generated PDFs. A font fixture is written to a temporary
 * file, its glyphs are gathered as UnknownGlyph entries, and each reading is checked against the
 * text the fixture placed. The recognise helper drives that path and records every progress value,
 * and result_for maps a placed text back to its result. Further tests cover vote counts, trust in
 * lines, isolated glyphs, thread count, reuse of readers, empty input, errors, cancellation, and
 * choose_languages.
 */
#include "recognise.h"

#include "font_fixtures.h"
#include "mupdf.h"
#include "ocr.h"
#include "pdf_writer.h"
#include "sfnt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace orvessa {
namespace {

using testing::FontFixture;
using testing::FontFixtureOptions;
using testing::FontKind;
using testing::TempDir;

// glyphs, codes and results are indexed alike, so entry i of each describes the same glyph; both
// result_for and the vote test rely on this.
struct Recognised {
    FontFixture fixture;
    std::vector<UnknownGlyph> glyphs;
    std::vector<int> codes;
    std::vector<std::optional<Recognition>> results;
    std::vector<double> progress;
};

// ro is a copy, so setting its progress callback leaves the caller's options untouched; each value
// reported is appended to r.progress in order.
Recognised recognise(const TempDir &dir, const FontFixtureOptions &options, RecognitionOptions ro = {})
{
    Recognised r;
    r.fixture = testing::make_font_fixture(options);
    const std::string path = dir.file("fixture.pdf");
    testing::write_file(path, r.fixture.bytes);
    r.glyphs = testing::fixture_glyphs(path, r.fixture, r.codes);
    ro.progress = [&](double p) { r.progress.push_back(p); };
    r.results = recognise_glyphs(path, r.glyphs, ro);
    return r;
}

// Returns the first result, in codes order, whose code matches a placed glyph with this text. A
// null pointer means no placed glyph has that text, and an empty optional means the glyph was
// found but left unread, so callers check both.
const std::optional<Recognition> *result_for(const Recognised &r, const std::u32string &text)
{
    for (std::size_t i = 0; i < r.codes.size(); ++i)
        for (const auto &page : r.fixture.pages)
            for (const testing::PlacedGlyph &g : page)
                if (g.code == r.codes[i] && g.text == text)
                    return &r.results[i];
    return nullptr;
}

// Parameterised over FontKind; the instantiation below runs every TEST_P once for a CID TrueType
// font and once for a Type 3 font.
class RecognitionOfFixture : public ::testing::TestWithParam<FontKind> {};

// The whole path on prose in three languages and a page of "fi" ligatures:
// every glyph reads U+FFFD, and the recognised mapping gives the text back.
TEST_P(RecognitionOfFixture, GivesBackTheTextOfEveryFlaggedChar)
{
    const TempDir dir;
    FontFixtureOptions o;
    o.kind = GetParam();
    o.pages = testing::sample_pages();
    const Recognised r = recognise(dir, o);

    // flagged counts occurrences over all unknown glyphs and placed counts glyphs over all pages,
    // so equality means each placed glyph was flagged exactly once overall.
    std::size_t flagged = 0, placed = 0;
    for (const UnknownGlyph &g : r.glyphs)
        flagged += g.occurrences.size();
    for (const auto &page : r.fixture.pages)
        placed += page.size();
    EXPECT_EQ(flagged, placed) << "every glyph of the fixture reads as a flagged char";

    // The glyphs come without their ink, as a bitmap's do, so the hyphen
    // is left unread: only its ink would tell it from an en dash.
    EXPECT_GE(testing::recognised_share(r.fixture, r.codes, r.results), 0.994);
    const auto *hyphen = result_for(r, U"-");
    ASSERT_TRUE(hyphen);
    EXPECT_FALSE(*hyphen);
    // Counts placements, not glyphs: a glyph whose code is read wrongly adds one for every place
    // on the pages where it is drawn.
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < r.codes.size(); ++i)
        for (const auto &page : r.fixture.pages)
            for (const testing::PlacedGlyph &g : page)
                if (g.code == r.codes[i] && r.results[i] && r.results[i]->text != g.text)
                    ++wrong;
    EXPECT_EQ(wrong, 0u) << "a wrong text is worse than none";

    const auto *fi = result_for(r, U"fi");
    ASSERT_TRUE(fi && *fi) << "the ligature glyph is read";
    EXPECT_EQ((*fi)->text, U"fi");
    // The ligature sits among other letters on its line, so it is not read alone.
    EXPECT_FALSE((*fi)->isolated);

    // Progress has to run from exactly 0 to exactly 1 and never go back.
    ASSERT_FALSE(r.progress.empty());
    EXPECT_EQ(r.progress.front(), 0);
    EXPECT_EQ(r.progress.back(), 1);
    EXPECT_TRUE(std::is_sorted(r.progress.begin(), r.progress.end()));
}

// The name generator gives the two runs readable suffixes instead of numeric indices.
INSTANTIATE_TEST_SUITE_P(Fonts, RecognitionOfFixture, ::testing::Values(FontKind::cid_truetype, FontKind::type3),
                         [](const auto &info) { return info.param == FontKind::type3 ? "Type3" : "TrueType"; });

// The cost follows the glyphs, not the pages: ten pages of the same few
// letters are read on the lines that one of them needs.
TEST(Recognition, StopsReadingAGlyphOnceItHasEnoughVotes)
{
    // Each page repeats the same sentence ten times, so every glyph on it recurs often and ten
    // pages multiply each glyph's occurrences by ten.
    std::u32string text;
    for (int i = 0; i < 10; ++i)
        text += U"una mesa de roble en la sala, la sala de una casa sola; la casa es amena y no es de nadie. ";
    // Builds a fixture of identical pages, requires every glyph to be read, and sums votes over
    // all results. The index of the "a" result, taken from its offset in r.results, also picks its
    // UnknownGlyph, whose occurrences are reported back.
    auto votes_for = [&](int pages, std::size_t &occurrences) {
        const TempDir dir;
        FontFixtureOptions o;
        o.pages.assign(static_cast<std::size_t>(pages), testing::FixturePage{text, false});
        const Recognised r = recognise(dir, o);
        EXPECT_EQ(testing::recognised_share(r.fixture, r.codes, r.results), 1.0);
        int votes = 0;
        for (const auto &x : r.results)
            votes += x ? x->votes : 0;
        const auto *a = result_for(r, U"a");
        occurrences = a ? r.glyphs[static_cast<std::size_t>(a - r.results.data())].occurrences.size() : 0;
        return votes;
    };
    std::size_t one_page = 0, ten_pages = 0;
    const int few = votes_for(1, one_page);
    const int many = votes_for(10, ten_pages);
    // The "a" glyph occurs ten times as often, yet total votes may at most double: 40 votes for
    // one page would allow no more than 80 for ten.
    EXPECT_EQ(ten_pages, 10 * one_page);
    EXPECT_LE(many, 2 * few) << "ten times the pages, not ten times the lines";
}

TEST(RecognitionFixture, EmbedsTheTrueTypeProgramWithoutCmapAndPost)
{
    // table_tags lists a font's tables; without_tables should drop exactly cmap and post and keep
    // the rest, glyf included.
    const std::string font = testing::read_file(FontFixtureOptions{}.font_file);
    const std::vector<std::string> before = testing::table_tags(font);
    const std::vector<std::string> after = testing::table_tags(testing::without_tables(font, {"cmap", "post"}));
    // cmap must be present before the removal, or its absence afterwards would prove nothing.
    EXPECT_NE(std::find(before.begin(), before.end(), "cmap"), before.end());
    EXPECT_EQ(std::find(after.begin(), after.end(), "cmap"), after.end());
    EXPECT_EQ(std::find(after.begin(), after.end(), "post"), after.end());
    // Both removed tags existed, and no other table was lost.
    EXPECT_EQ(after.size() + 2, before.size());
    EXPECT_NE(std::find(after.begin(), after.end(), "glyf"), after.end());
}

// The readable chars of a line check its reading: when they read as
// themselves the line votes, when the text layer lies about them it does not.
TEST(Recognition, TrustsOnlyLinesWhoseReadableCharsReadAsThemselves)
{
    struct Case {
        bool lying;
        bool expect_text;
    };
    // Two runs of the same pages: with the honest map at least 99% of glyphs are read, and with
    // the shifted map none are.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.lying ? "lying map" : "honest map");
        const TempDir dir;
        FontFixtureOptions o;
        o.pages = {testing::sample_pages()[0], testing::sample_pages()[0]};
        // Gives the fixture letters that read as real text, so each line carries chars that can
        // check its reading.
        o.readable = U"aeiostnrlcdmup";
        o.shifted_readable = c.lying;
        const Recognised r = recognise(dir, o);
        int recognised = 0;
        for (const auto &x : r.results)
            recognised += x.has_value();
        if (c.expect_text)
            EXPECT_GE(testing::recognised_share(r.fixture, r.codes, r.results), 0.99);
        else
            EXPECT_EQ(recognised, 0);
    }
}

TEST(Recognition, ReadsAGlyphAloneOnItsLineAsIsolated)
{
    const TempDir dir;
    FontFixtureOptions o;
    // Pages alternate a word with a lone "7", so the 7 stands alone on its line on two pages while
    // the E sits inside a word.
    o.pages = {{U"Ecole", false}, {U"7", false}, {U"Ecole", false}, {U"7", false}};
    const Recognised r = recognise(dir, o);
    const auto *seven = result_for(r, U"7");
    ASSERT_TRUE(seven && *seven);
    EXPECT_EQ((*seven)->text, U"7");
    EXPECT_TRUE((*seven)->isolated);
    const auto *e = result_for(r, U"E");
    ASSERT_TRUE(e && *e);
    EXPECT_FALSE((*e)->isolated);
}

// A glyph drawn once has its line read twice, at two sizes, and is taken
// when both readings agree.
TEST(Recognition, ReadsAGlyphDrawnOnceTwice)
{
    const TempDir dir;
    FontFixtureOptions o;
    // The appended words put the W and the § on the page only once, so each is read from a single
    // line.
    o.pages = {{testing::sample_pages()[0].text + U" Wagner § lo sabía.", false}};
    const Recognised r = recognise(dir, o);
    const auto *w = result_for(r, U"W");
    ASSERT_TRUE(w && *w) << "the W is read";
    EXPECT_EQ((*w)->text, U"W");
    // The line is read at two sizes, and both readings agreeing give two votes.
    EXPECT_EQ((*w)->votes, 2);
    const auto *section = result_for(r, U"§");
    ASSERT_TRUE(section);
    // The § may go unread, but if it is read, its text must be right.
    if (*section) {
        EXPECT_EQ((*section)->text, U"§") << "never a wrong text";
    }
}

// The same glyphs give the same readings on one thread and on several,
// whichever finishes first.
TEST(Recognition, GivesTheSameResultsOnAnyNumberOfThreads)
{
    const TempDir dir;
    FontFixtureOptions o;
    o.pages = testing::sample_pages();
    // Same fixture and directory, differing only in thread count; every glyph must match in
    // presence, text and votes.
    RecognitionOptions one, four;
    one.threads = 1;
    four.threads = 4;
    const Recognised a = recognise(dir, o, one);
    const Recognised b = recognise(dir, o, four);
    ASSERT_EQ(a.results.size(), b.results.size());
    for (std::size_t i = 0; i < a.results.size(); ++i) {
        ASSERT_EQ(a.results[i].has_value(), b.results[i].has_value()) << "glyph " << i;
        if (a.results[i]) {
            EXPECT_EQ(a.results[i]->text, b.results[i]->text) << "glyph " << i;
            EXPECT_EQ(a.results[i]->votes, b.results[i]->votes) << "glyph " << i;
        }
    }
}

// A batch reads many documents in one process: the second document's
// recognition starts no Tesseract, taking those the first one left, and
// reads as the first did.
TEST(Recognition, ADocumentTakesTheReadersAnEarlierOneLeft)
{
    const TempDir dir;
    FontFixtureOptions o;
    o.pages = {testing::sample_pages().front()};
    RecognitionOptions two;
    two.threads = 2;
    const Recognised a = recognise(dir, o, two);
    // readers_started is a process-wide count; if it is unchanged after the second run, that run
    // started no new readers.
    const std::size_t started = ocr::readers_started();
    const Recognised b = recognise(dir, o, two);
    EXPECT_EQ(ocr::readers_started(), started);
    ASSERT_EQ(a.results.size(), b.results.size());
    // The second run must read each glyph as the first did.
    for (std::size_t i = 0; i < a.results.size(); ++i) {
        ASSERT_EQ(a.results[i].has_value(), b.results[i].has_value()) << "glyph " << i;
        if (a.results[i]) {
            EXPECT_EQ(a.results[i]->text, b.results[i]->text) << "glyph " << i;
        }
    }
}

TEST(Recognition, NoGlyphsNeedNoWork)
{
    const TempDir dir;
    testing::PdfWriter w;
    w.add_text_page(U"Hola");
    w.save(dir.file("a.pdf"));
    // An empty glyph list gives an empty result.
    EXPECT_TRUE(recognise_glyphs(dir.file("a.pdf"), {}, {}).empty());
    // A glyph whose only occurrence the one-page document cannot place still gets its own entry,
    // left unread.
    const std::vector<UnknownGlyph> nowhere = {UnknownGlyph{0, {GlyphOccurrence{9, Box{1, 1, 2, 2}}}}};
    const auto r = recognise_glyphs(dir.file("a.pdf"), nowhere, {});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0]);
}

TEST(Recognition, FailsWithSpanishMessages)
{
    const TempDir dir;
    testing::PdfWriter w;
    w.add_text_page(U"Hola");
    w.save(dir.file("a.pdf"));
    // One glyph, so each call below has work to do and reaches the check under test.
    const std::vector<UnknownGlyph> one = {UnknownGlyph{0, {GlyphOccurrence{1, Box{72, 60, 80, 72}}}}};

    RecognitionOptions missing;
    missing.languages = {"Klingon"};
    // A missing language must fail with a Spanish message that names it between « and ».
    try {
        recognise_glyphs(dir.file("a.pdf"), one, missing);
        FAIL() << "no data for Klingon";
    } catch (const Error &e) {
        EXPECT_NE(std::string(e.what()).find("faltan los datos de Tesseract"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("«Klingon»"), std::string::npos) << e.what();
    }
    // A document that does not exist throws Error as well.
    EXPECT_THROW(recognise_glyphs(dir.file("absent.pdf"), one, {}), Error);

    // The flag is already set before the call, so recognition throws Cancelled instead of
    // returning results.
    std::atomic<bool> cancel{true};
    RecognitionOptions cancelled;
    cancelled.limits.cancel = &cancel;
    EXPECT_THROW(recognise_glyphs(dir.file("a.pdf"), one, cancelled), Cancelled);
}

// The flag is raised from the progress callback at the first value above 0, so recognition has to
// notice it midway and throw Cancelled instead of finishing.
TEST(Recognition, StopsWhenCancelledMidway)
{
    const TempDir dir;
    FontFixtureOptions o;
    o.pages = testing::sample_pages();
    const FontFixture f = testing::make_font_fixture(o);
    testing::write_file(dir.file("f.pdf"), f.bytes);
    std::vector<int> codes;
    const std::vector<UnknownGlyph> glyphs = testing::fixture_glyphs(dir.file("f.pdf"), f, codes);
    std::atomic<bool> cancel{false};
    RecognitionOptions ro;
    ro.limits.cancel = &cancel;
    ro.progress = [&](double p) {
        if (p > 0)
            cancel = true;
    };
    EXPECT_THROW(recognise_glyphs(dir.file("f.pdf"), glyphs, ro), Cancelled);
}

TEST(ChooseLanguages, FollowsTheScriptOfTheTextAndTheLangTag)
{
    struct Case {
        std::string lang;
        std::u32string sample;
        std::vector<std::string> expected;
    };
    const std::u32string latin = U"El búho miró el río desde la rama más alta.";
    const std::u32string greek = U"Η κουκουβάγια κοίταξε το ποτάμι από το ψηλότερο κλαδί.";
    const std::u32string russian = U"Сова смотрела на реку с самой высокой ветки.";
    const std::u32string simplified = U"这是我们国家的学校，他们说时间过得很快。";
    const std::u32string traditional = U"這是我們國家的學校，他們說時間過得很快。";
    // An empty tag and an empty sample fall back to Latin. A tag decides when there is no sample,
    // and it wins over the sample's writing for zh-TW. With "en" and Russian text, the tag's
    // script comes first and the text's is added after it. A single Han char in Latin text adds no
    // Han model.
    const std::vector<Case> cases = {
        {"", U"", {"Latin"}},
        {"", latin, {"Latin"}},
        {"es-ES", U"", {"Latin"}},
        {"", greek, {"Greek"}},
        {"el", U"", {"Greek"}},
        {"", greek + latin, {"Greek", "Latin"}},
        {"en", russian, {"Latin", "Cyrillic"}},
        {"ru-RU", U"", {"Cyrillic"}},
        {"sr-Latn-RS", U"", {"Latin"}},
        {"ar", U"", {"Arabic"}},
        {"", U"قرأت البومة النهر", {"Arabic"}},
        {"zh-CN", U"", {"HanS"}},
        {"zh-Hant", U"", {"HanT"}},
        {"zh-TW", simplified, {"HanT"}},
        {"", simplified, {"HanS"}},
        {"", traditional, {"HanT"}},
        {"", latin + U"一", {"Latin"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(choose_languages(c.lang, c.sample), c.expected) << "lang '" << c.lang << "'";
}

} // namespace
} // namespace orvessa
