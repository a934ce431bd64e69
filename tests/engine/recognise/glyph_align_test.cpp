#include "glyph_align.h"

#include <gtest/gtest.h>

namespace orvessa::glyphs {
namespace {

// Tesseract's symbols and the glyphs of a Khmer word as many, paired in
// order: a sign of no advance that lands on a glyph that advances means the
// pairing has shifted (in "ភ្នំេពញ" the ំ fell on េ), so that glyph stays
// unread; on a glyph of no advance it is read.
TEST(GlyphAlign, AKhmerSignOfNoAdvanceReadsOnlyOnAGlyphOfNoAdvance)
{
    const struct {
        std::u32string symbol;
        bool mark;
        std::u32string read;
    } cases[] = {
        {U"ំ", true, U"ំ"},
        {U"ំ", false, U""},
        {U"ុ", false, U""},
        {U"េ", false, U"េ"},   // a vowel sign that advances
        {U"ភ", false, U"ភ"},
        {U"្ន", true, U"្ន"},
    };
    Word word;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const double x = 10.0 * static_cast<double>(i);
        word.chars.push_back(WordChar{i, static_cast<int>(i), {}, x, x + 8, x, cases[i].mark});
        word.symbols.push_back(WordSymbol{cases[i].symbol, x + 4, i, 90, 90});
    }
    int dropped = 0;
    const std::vector<Assigned> out = assign(word, {}, true, dropped);
    ASSERT_EQ(out.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(out[i].text, cases[i].read) << i;
    EXPECT_EQ(dropped, 0);
}

} // namespace
} // namespace orvessa::glyphs
