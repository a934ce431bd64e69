// Glyphs reviewed by a person: a text typed once for a glyph repairs every
// finding of it, a cleared one leaves them unrepaired, and a text the copy
// could not carry is refused with the plan left as it was.

#include "glyph_review.h"
#include "scan.h"

#include "font_fixtures.h"
#include "pdf_writer.h"
#include "reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

namespace orvessa {
namespace {

using testing::TempDir;

const std::u32string kProse = U"Dos palabras cortas";

// A document whose letters no source knows, so that the plan leaves them
// without text; the blanks between its words are planned as spaces.
struct Unread {
    TempDir dir;
    std::string in = dir.file("in.pdf");
    RepairPlan plan;
    RepairOptions options;

    Unread()
    {
        testing::FontFixtureOptions o;
        o.pages = {{kProse}};
        testing::write_file(in, testing::make_font_fixture(o).bytes);
        options.recognise = false;
        plan = plan_repair(in, analyze_pdf(in), options);
    }

    // The findings are the page's characters in order: each glyph's letter is
    // the one at its first finding.
    std::vector<GlyphEdit> typed(const std::map<char32_t, std::u32string> &instead = {}) const
    {
        std::vector<GlyphEdit> edits;
        for (const ReviewGlyph &g : review_glyphs(plan)) {
            if (g.use != GlyphUse::prints)
                continue;
            const char32_t letter = kProse.at(g.occurrences.front());
            const auto other = instead.find(letter);
            edits.push_back({plan.fonts[static_cast<std::size_t>(g.font)].object, g.code,
                             other == instead.end() ? std::u32string(1, letter) : other->second});
        }
        return edits;
    }

    std::u32string copy_text(const std::string &out) const
    {
        std::string error;
        const auto letters = reader::page_letters(out, 1, error);
        EXPECT_TRUE(letters) << error;
        return letters.value_or(U"");
    }
};

// A Type 3 font whose glyphs are named by number, its codes from 28 on:
// the first four glyphs (D, o, s and the word gap) are C0 controls, which
// the scan flags; the others MuPDF reads as the ASCII of their codes, ' '
// to '%', which nothing flags. 't' alone has a ToUnicode entry.
struct Guessed {
    TempDir dir;
    std::string in = dir.file("in.pdf");
    testing::FontFixture fixture;
    RepairPlan plan;
    RepairOptions options;
    std::map<unsigned, char32_t> letter;  // code -> the letter it draws

    Guessed()
    {
        testing::FontFixtureOptions o;
        o.kind = testing::FontKind::type3;
        o.first_type3_code = 28;
        o.readable = std::u32string(1, U't');
        o.pages = {{kProse}};
        fixture = testing::make_font_fixture(o);
        testing::write_file(in, fixture.bytes);
        for (const testing::PlacedGlyph &g : fixture.pages.at(0))
            letter[static_cast<unsigned>(g.code)] = g.text.at(0);
        options.recognise = false;
        plan = plan_repair(in, analyze_pdf(in), options);
    }

    // Every printing row's letter.
    std::vector<GlyphEdit> typed() const
    {
        std::vector<GlyphEdit> edits;
        for (const ReviewGlyph &g : review_glyphs(plan, {.guessed = true}))
            if (g.use == GlyphUse::prints)
                edits.push_back({plan.fonts.at(0).object, g.code, std::u32string(1, letter.at(g.code))});
        return edits;
    }

    int uses(char32_t c) const { return static_cast<int>(std::count(kProse.begin(), kProse.end(), c)); }
};

TEST(GlyphReview, GuessedCodesAreRowsWithoutFindingsOnlyOnRequest)
{
    const Guessed u;
    const std::vector<ReviewGlyph> plain = review_glyphs(u.plan);
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_TRUE(std::none_of(plain.begin(), plain.end(), [](const ReviewGlyph &g) { return g.guessed; }));

    const std::vector<ReviewGlyph> all = review_glyphs(u.plan, {.guessed = true});
    std::vector<unsigned> codes;
    for (const ReviewGlyph &g : all)
        codes.push_back(g.code);
    // By code; 't' (38), which its ToUnicode entry reads right, is no row.
    EXPECT_EQ(codes, (std::vector<unsigned>{28, 29, 30, 31, 32, 33, 34, 35, 36, 37}));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const ReviewGlyph &g = all[i];
        SCOPED_TRACE(g.code);
        if (i < plain.size()) {
            EXPECT_FALSE(g.guessed);
            EXPECT_EQ(g.findings, plain[i].findings);
            EXPECT_EQ(g.occurrences, plain[i].occurrences);
            continue;
        }
        EXPECT_TRUE(g.guessed);
        EXPECT_EQ(g.findings, 0);
        EXPECT_TRUE(g.occurrences.empty());
        EXPECT_EQ(g.pages, 1);
        EXPECT_EQ(g.use, GlyphUse::prints);
        EXPECT_TRUE(g.text.empty());
        const GuessedCode &c = guessed_code(u.plan, g);
        EXPECT_EQ(c.read, static_cast<char32_t>(g.code));
        EXPECT_EQ(c.uses, u.uses(u.letter.at(g.code)));
        EXPECT_EQ(c.page, 1);
        ASSERT_TRUE(c.ink);
        EXPECT_GE(c.ink->x0, c.box.x0 - 0.5);
        EXPECT_LE(c.ink->x1, c.box.x1 + 0.5);
    }
}

TEST(GlyphReview, TypedGuessedCodesCorrectTheCopyAndNothingElse)
{
    Guessed u;
    apply_glyph_edits(u.plan, u.typed());
    for (const ReviewGlyph &g : review_glyphs(u.plan, {.guessed = true}))
        if (g.use == GlyphUse::prints) {
            EXPECT_EQ(g.text, std::u32string(1, u.letter.at(g.code))) << g.code;
            EXPECT_EQ(g.source, RepairSource::user) << g.code;
        }
    const std::string out = u.dir.file("out.pdf");
    const RepairReport r = repair_pdf_checked(u.in, out, u.plan, u.options);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.by_source.at(RepairSource::user), u.uses(U'D') + u.uses(U'o') + u.uses(U's'));
    int guessed = 0;
    for (const char32_t c : std::u32string(U"palbrc"))
        guessed += u.uses(c);
    EXPECT_EQ(r.corrected_beyond_findings, guessed);
    EXPECT_EQ(r.corrected_by_user, guessed);
    std::u32string expected;
    for (char32_t c : kProse)
        if (c != U' ')
            expected.push_back(c);
    std::string error;
    EXPECT_EQ(reader::page_letters(out, 1, error), expected) << error;

    // A reading the copy changes where the plan names no correction is no
    // repair: the check leaves that font out, typed codes and all, and the
    // copy reads as the original.
    Guessed v;
    apply_glyph_edits(v.plan, v.typed());
    v.plan.fonts.at(0).misread.erase(33);
    const std::string unchecked = v.dir.file("unchecked.pdf");
    const RepairReport left = repair_pdf_checked(v.in, unchecked, v.plan, v.options);
    ASSERT_EQ(left.fonts_left.size(), 1u);
    EXPECT_EQ(left.fonts_left[0].first, v.plan.fonts.at(0).object);
    EXPECT_EQ(left.corrected_beyond_findings, 0);
    EXPECT_EQ(left.corrected_by_user, 0);
    std::string why;
    EXPECT_EQ(reader::page_letters(unchecked, 1, why), reader::page_letters(v.in, 1, why)) << why;
}

TEST(GlyphReview, OneRowPerGlyphWithItsFindingsAndPages)
{
    const Unread u;
    ASSERT_EQ(u.plan.findings.size(), kProse.size());
    const std::vector<ReviewGlyph> glyphs = review_glyphs(u.plan);
    std::map<char32_t, int> expected;
    for (char32_t c : kProse)
        ++expected[c];
    ASSERT_EQ(glyphs.size(), expected.size());
    for (const ReviewGlyph &g : glyphs) {
        const char32_t letter = kProse.at(g.occurrences.front());
        SCOPED_TRACE(static_cast<int>(letter));
        EXPECT_EQ(g.findings, expected.at(letter));
        EXPECT_EQ(g.pages, 1);
        for (std::size_t i : g.occurrences)
            EXPECT_EQ(kProse.at(i), letter);
        for (std::size_t i : g.occurrences) {
            // Ink within the box the font's ascent and descent give, and
            // narrower than the advance for these letters.
            const PlannedFinding &p = u.plan.findings[i];
            ASSERT_EQ(p.ink.has_value(), letter != U' ');
            if (!p.ink)
                continue;
            const Box &b = p.finding.bbox, &ink = *p.ink;
            EXPECT_LT(ink.x0, ink.x1);
            EXPECT_LT(ink.y0, ink.y1);
            EXPECT_GE(ink.x0, b.x0 - 0.5);
            EXPECT_LE(ink.x1, b.x1 + 0.5);
            EXPECT_GE(ink.y0, b.y0 - 0.5);
            EXPECT_LE(ink.y1, b.y1 + 0.5);
            EXPECT_LT(ink.y1 - ink.y0, b.y1 - b.y0);
        }
        if (letter == U' ') {
            EXPECT_EQ(g.use, GlyphUse::space);
            EXPECT_EQ(g.source, RepairSource::blank_space);
        } else {
            EXPECT_EQ(g.use, GlyphUse::prints);
            EXPECT_TRUE(g.text.empty());
        }
    }
}

// A glyph is shown where it is drawn largest with ink; one without ink (a
// blank) at its first finding; a guessed code where the plan found it.
TEST(GlyphReview, AGlyphIsShownWhereItIsDrawnLargest)
{
    Unread u;
    const auto row_of = [&](char32_t letter) {
        for (const ReviewGlyph &g : review_glyphs(u.plan))
            if (kProse.at(g.occurrences.front()) == letter)
                return g;
        throw std::logic_error("no row");
    };
    const ReviewGlyph a = row_of(U'a');
    ASSERT_GE(a.occurrences.size(), 3u);
    const auto grow = [&](std::size_t i, double by) {
        PlannedFinding &p = u.plan.findings[a.occurrences[i]];
        p.finding.bbox.y1 += by;
        p.finding.page = static_cast<int>(i) + 1;
    };
    grow(1, 4);
    grow(2, 8);
    u.plan.findings[a.occurrences[2]].ink.reset();
    const GlyphPlace at = place_of(u.plan, a);
    EXPECT_EQ(at.page, 2);
    ASSERT_TRUE(at.ink);
    EXPECT_EQ(*at.ink, *u.plan.findings[a.occurrences[1]].ink);
    // Its image is cut there: the ink, more paper above and below than
    // beside it, on that page.
    const GlyphCrop crop = glyph_crop(u.plan, a);
    const Box &ink = *at.ink;
    EXPECT_EQ(crop.area.page, 2);
    EXPECT_DOUBLE_EQ(crop.line, at.box.y1 - at.box.y0);
    EXPECT_LT(crop.area.x0, ink.x0);
    EXPECT_GT(crop.area.x1, ink.x1);
    EXPECT_LT(ink.x0 - crop.area.x0, ink.y0 - crop.area.y0);
    EXPECT_NEAR(ink.y0 - crop.area.y0, 0.12 * crop.line, 1e-9);
    EXPECT_NEAR(crop.area.y1 - ink.y1, 0.12 * crop.line, 1e-9);

    const ReviewGlyph blank = row_of(U' ');
    const GlyphPlace gap = place_of(u.plan, blank);
    EXPECT_FALSE(gap.ink);
    EXPECT_EQ(gap.box, u.plan.findings[blank.occurrences.front()].finding.bbox);
    const GlyphCrop blank_crop = glyph_crop(u.plan, blank);
    EXPECT_LT(blank_crop.area.y0, gap.box.y0);
    EXPECT_GT(blank_crop.area.x1, gap.box.x1);

    const Guessed g;
    for (const ReviewGlyph &row : review_glyphs(g.plan, {.guessed = true}))
        if (row.guessed) {
            const GuessedCode &c = guessed_code(g.plan, row);
            EXPECT_EQ(place_of(g.plan, row).page, c.page);
            EXPECT_EQ(place_of(g.plan, row).box, c.box);
        }
}

TEST(GlyphReview, TypedTextsRepairEveryFindingOfTheirGlyph)
{
    Unread u;
    // 'a' is cleared: its four findings stay unrepaired, the other letters
    // read right.
    apply_glyph_edits(u.plan, u.typed({{U'a', U""}}));
    const std::string out = u.dir.file("out.pdf");
    const RepairReport r = repair_pdf_checked(u.in, out, u.plan, u.options);
    EXPECT_EQ(r.by_source.at(RepairSource::user), 13);
    EXPECT_EQ(r.by_source.at(RepairSource::blank_space), 2);
    EXPECT_EQ(r.left, 4);
    std::u32string expected;
    for (char32_t c : kProse)
        if (c != U' ')
            expected.push_back(c == U'a' ? U'\uFFFD' : c);
    EXPECT_EQ(u.copy_text(out), expected);
}

TEST(GlyphReview, ARefusedEditLeavesThePlanAsItWas)
{
    struct Bad {
        const char *name;
        int font_object;  // 0: the plan's own font
        unsigned code;    // ~0u: a code the plan has
        std::u32string text;
        TextRefusal refusal;
    };
    const Bad cases[] = {
        {"a replacement character", 0, ~0u, U"x\uFFFD", TextRefusal::flagged},
        {"a private-use character", 0, ~0u, U"\uE000", TextRefusal::flagged},
        {"a control", 0, ~0u, U"\u0007", TextRefusal::flagged},
        {"a tab", 0, ~0u, U"a\tb", TextRefusal::control},
        {"a line break", 0, ~0u, U"\n", TextRefusal::control},
        {"nine letters", 0, ~0u, U"abcdefghi", TextRefusal::too_long},
        {"a font the document lacks", 99999, ~0u, U"a", TextRefusal::none},
        {"a code without findings", 0, 0xFFFF, U"a", TextRefusal::none},
    };
    for (const Bad &b : cases) {
        SCOPED_TRACE(b.name);
        Unread u;
        EXPECT_EQ(refusal_of(b.text), b.refusal);
        std::vector<GlyphEdit> edits = u.typed();
        GlyphEdit &last = edits.back();
        if (b.font_object)
            last.font_object = b.font_object;
        if (b.code != ~0u)
            last.code = b.code;
        last.text = b.text;
        const RepairPlan before = u.plan;
        EXPECT_THROW(apply_glyph_edits(u.plan, edits), Error);
        EXPECT_EQ(u.plan.repairable(), before.repairable());
        EXPECT_EQ(u.plan.fonts.front().mapping, before.fonts.front().mapping);
    }
    // A guessed code takes one character; a code that a ToUnicode entry
    // reads right is no row.
    for (const auto &[code, text] : {std::pair{33u, std::u32string(U"ab")}, std::pair{38u, std::u32string(U"t")}}) {
        SCOPED_TRACE(code);
        Guessed g;
        std::vector<GlyphEdit> edits = g.typed();
        edits.push_back({g.plan.fonts.at(0).object, code, text});
        if (code == 33)
            std::erase_if(edits, [](const GlyphEdit &e) { return e.code == 33 && e.text.size() == 1; });
        const RepairPlan before = g.plan;
        EXPECT_THROW(apply_glyph_edits(g.plan, edits), Error);
        EXPECT_EQ(g.plan.fonts.front().beyond, before.fonts.front().beyond);
        EXPECT_TRUE(g.plan.fonts.front().typed.empty());
    }
    EXPECT_EQ(refusal_of(U"ffi"), TextRefusal::none);
    EXPECT_EQ(refusal_of(U"abcdefgh"), TextRefusal::none);
}

} // namespace
// A code whose text lies (FontRepair::verified, from the verification):
// a person's letter replaces the printed one, an empty text takes the
// verification's word back, and more than one letter is refused.
TEST(GlyphReview, LyingCodesAreCorrectedOrVetoed)
{
    RepairPlan plan;
    FontRepair font;
    font.object = 12;
    font.beyond = {{48, U"M"}, {49, U"\uFFFD"}};
    font.misread = {{48, U"0"}, {49, U"R"}};
    font.verified = {{48, 7}, {49, 8}};
    plan.fonts.push_back(font);

    apply_glyph_edits(plan, {{12, 48, U"N"}, {12, 49, U"o"}});
    EXPECT_EQ(plan.fonts[0].beyond.at(48), U"N");
    EXPECT_EQ(plan.fonts[0].beyond.at(49), U"o");
    EXPECT_EQ(plan.fonts[0].typed, (std::set<unsigned>{48, 49}));
    EXPECT_EQ(plan.fonts[0].verified.size(), 2u);

    apply_glyph_edits(plan, {{12, 48, U""}});
    EXPECT_EQ(plan.fonts[0].beyond.at(48), U"0");
    EXPECT_EQ(plan.fonts[0].typed, (std::set<unsigned>{49}));
    EXPECT_TRUE(plan.fonts[0].writes());

    const RepairPlan before = plan;
    EXPECT_THROW(apply_glyph_edits(plan, {{12, 49, U"rn"}}), Error);
    EXPECT_THROW(apply_glyph_edits(plan, {{12, 50, U"a"}}), Error);
    EXPECT_EQ(plan.fonts[0].beyond, before.fonts[0].beyond);
    EXPECT_EQ(plan.fonts[0].typed, before.fonts[0].typed);
}

} // namespace orvessa
