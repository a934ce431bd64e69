#include "glyph_names.h"
#include "scan.h"
#include "tables/glyph_name_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvessa {
namespace {

struct NameCase {
    const char *name;
    std::optional<std::u32string> text;  // nullopt: the name carries nothing
    bool zapf = false;
};

void expect_cases(const std::vector<NameCase> &cases)
{
    for (const NameCase &c : cases) {
        const auto got = text_from_glyph_name(c.name, c.zapf);
        EXPECT_EQ(got, c.text) << '"' << c.name << "\" zapf=" << c.zapf;
    }
}

TEST(GlyphNames, AdobeGlyphListNames)
{
    expect_cases({
        {"A", U"A"},
        {"space", U" "},
        {"Aacute", U"\u00C1"},
        {"Euro", U"\u20AC"},
        {"ff", U"\uFB00"},
        {"u", U"u"},
        {"uni", std::nullopt},  // no digits, and not an AGL name
        {"union", U"\u222A"},   // an AGL name that starts like uniXXXX
        {"afii10017", U"\u0410"},
        {"afii57636", U"\u20AA"},
        {"afii99999", std::nullopt},
        {"dalethatafpatah", U"\u05D3\u05B2"},  // one AGL name, two characters
        // The AGL, not AGLFN: names AGLFN dropped still count.
        {"Acyrillic", U"\u0410"},
        {"Scedilla", U"\u015E"},
        // AGL names that go to private use carry nothing.
        {"Acute", std::nullopt},
        {"AEsmall", std::nullopt},
        {"registersans", std::nullopt},
        {"apple", std::nullopt},
    });
}

TEST(GlyphNames, SuffixesAndLigatures)
{
    expect_cases({
        {"a.sc", U"a"},
        {"one.oldstyle", U"1"},
        {"A.alt.2", U"A"},
        {"uni0041.alt", U"A"},
        {"f_f_i", U"ffi"},
        {"f_f_i.liga", U"ffi"},
        {"T_h", U"Th"},
        {"uni0041_u1F600", U"A\U0001F600"},
        {"a_dalethatafpatah", U"a\u05D3\u05B2"},
        // A ligature with a part that says nothing is not half read.
        {"f_foo", std::nullopt},
        {"f_uniE000", std::nullopt},
        {"f__i", std::nullopt},
        {"_f", std::nullopt},
        {"f_", std::nullopt},
        {".notdef", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {".A", std::nullopt},  // everything from the first period goes
    });
}

TEST(GlyphNames, UniAndUForms)
{
    expect_cases({
        {"uni0041", U"A"},
        {"uni20AC", U"\u20AC"},
        {"uni00410042", U"AB"},
        {"uni004100420043", U"ABC"},
        {"uni20ac", std::nullopt},  // uppercase digits only
        {"uni004", std::nullopt},
        {"uni0041004", std::nullopt},
        {"uniD800", std::nullopt},  // surrogates, even as a pair
        {"uniD83DDE00", std::nullopt},
        {"uniDFFF", std::nullopt},
        {"uniE000", std::nullopt},  // private use
        {"uniF0B7", std::nullopt},
        {"uniFFFD", std::nullopt},
        {"uni0000", std::nullopt},
        {"uni001F", std::nullopt},
        {"uniF900", U"\uF900"},
        {"uni0041G", std::nullopt},
        {"u0041", U"A"},
        {"u00041", U"A"},
        {"u000041", U"A"},
        {"u0000041", std::nullopt},  // seven digits
        {"u041", std::nullopt},
        {"u1F600", U"\U0001F600"},
        {"u10FFFD", U"\U0010FFFD"},
        {"u110000", std::nullopt},
        {"uD800", std::nullopt},
        {"uDBFF", std::nullopt},
        {"uE000", std::nullopt},
        {"uF8FF", std::nullopt},
        {"u1f600", std::nullopt},
        {"uFFFE", std::nullopt},
    });
}

TEST(GlyphNames, NamesThatCarryNothing)
{
    expect_cases({
        {"g123", std::nullopt},   {"glyph45", std::nullopt}, {"gid12", std::nullopt},
        {"cid123", std::nullopt}, {"index7", std::nullopt},  {"123", std::nullopt},
        {"#123", std::nullopt},   {"0", std::nullopt},       {"foo", std::nullopt},
        {"G123", std::nullopt},   {"a1", std::nullopt},      {"d12", std::nullopt},
        {"A B", std::nullopt},    {"Aacute ", std::nullopt}, {"aacute\n", std::nullopt},
    });
}

TEST(GlyphNames, TexNamesTheAglLacks)
{
    expect_cases({
        {"parenleftbigg", U"("},
        {"parenrightBig", U")"},
        {"braceleftbig", U"{"},
        {"bracketrightBigg", U"]"},
        {"summationdisplay", U"\u2211"},
        {"integraltext", U"\u222B"},
        {"contintegraldisplay", U"\u222E"},
        {"mapsto", U"\u21A6"},
        {"angbracketleft", U"\u27E8"},
        {"visiblespace", U"\u2423"},
        {"epsilon1", U"\u03F5"},
        {"longst", U"\uFB05"},
        // The AGL gives these only private use; TeX's lists give characters.
        {"dotlessj", U"\u0237"},
        {"parenlefttp", U"\u239B"},
        {"bracerightbt", U"\u23AD"},
        // The AGL decides for its own names.
        {"phi", U"\u03C6"},    // TeX: straight phi
        {"heart", U"\u2665"},  // TeX: white heart
        {"Delta", U"\u2206"},
        // Left out: several characters, private use, surrogates, and lone
        // combining marks that would join the character before.
        {"ct", std::nullopt},
        {"SS", std::nullopt},
        {"FFsmall", std::nullopt},
        {"emptyslot", std::nullopt},
        {"circlecopyrt", std::nullopt},
        {"suppress", std::nullopt},
        // The pieces of tall bars, which the lists give as combining marks,
        // are the pieces Unicode has.
        {"vextendsingle", U"\u23D0"},
        {"vextenddouble", U"\u2016"},
    });
}

TEST(GlyphNames, ZapfDingbatsNamesOnlyInThatFont)
{
    expect_cases({
        {"a1", U"\u2701", true},
        {"a1", std::nullopt, false},
        {"a2", U"\u2702", true},
        {"a202", U"\u2703", true},  // numbers follow no order of codes
        {"a71", U"\u25CF", true},
        {"a89", U"\u2768", true},
        {"a100", U"\u275E", true},
        {"a191", U"\u27BE", true},
        {"a206", U"\u2770", true},
        {"a0", std::nullopt, true},
        {"a80", std::nullopt, true},
        {"a207", std::nullopt, true},
        {"a01", std::nullopt, true},
        {"a1.alt", U"\u2701", true},
        {"a1_a2", U"\u2701\u2702", true},
        {"space", U" ", true},  // the AGL still applies
        {"a", U"a", true},
        {"uni2701", U"\u2701", true},
    });
}

// Every entry of the generated tables is found (so they are sorted as the
// lookup needs) and none carries a flagged character.
TEST(GlyphNames, EveryTableEntryReadsBackClean)
{
    const auto agl = tables::glyph_list();
    EXPECT_GT(agl.size(), 4000u);
    for (const auto &e : agl) {
        ASSERT_EQ(text_from_glyph_name(e.name), std::u32string(e.text)) << e.name;
        for (const char32_t cp : e.text)
            ASSERT_FALSE(is_garbage_char(cp)) << e.name;
    }
    const auto zapf = tables::zapf_dingbats_list();
    EXPECT_EQ(zapf.size(), 201u);
    for (const auto &e : zapf) {
        ASSERT_EQ(text_from_glyph_name(e.name, true), std::u32string(e.text)) << e.name;
        ASSERT_FALSE(is_garbage_char(e.text));
    }
}

} // namespace
} // namespace orvessa
