// What a reading may be: the script a model reads, where a letter's ink
// lies, and which model a font's sample lines choose.

#include "glyph_lines.h"
#include "glyph_scripts.h"
#include "letter_shapes.h"
#include "scripts.h"

#include <gtest/gtest.h>

namespace orvessa {
namespace {

TEST(Scripts, TellTheScriptsApart)
{
    struct Case {
        char32_t c;
        Script script;
    };
    const Case cases[] = {
        {U'a', Script::latin},  {U'Ł', Script::latin},    {U'ﬁ', Script::latin},   {U'Ж', Script::cyrillic},
        {U'ή', Script::greek},  {U'ب', Script::arabic},   {U'两', Script::han},     {U'א', Script::hebrew},
        {U'ա', Script::armenian},  {U'ア', Script::kana},    {U'7', Script::common},  {U'•', Script::common},
        {U'؟', Script::common}, {U'，', Script::common},   {U'한', Script::hangul}, {U'ก', Script::thai},
        {U'ⵣ', Script::other},  {U'ᠠ', Script::other},     {U'ー', Script::common},
    };
    for (const Case &c : cases)
        EXPECT_EQ(script_of(c.c), c.script) << static_cast<unsigned>(c.c);
}

TEST(Scripts, KnowTheCaseOfLettersWhosePairsRunEitherWay)
{
    for (const char32_t c : {U'A', U'Ä', U'Ą', U'Ł', U'Ń', U'Ż', U'Σ', U'Д'})
        EXPECT_TRUE(is_capital(c) && !is_small(c)) << static_cast<unsigned>(c);
    for (const char32_t c : {U'a', U'ß', U'ą', U'ł', U'ń', U'ż', U'σ', U'д'})
        EXPECT_TRUE(is_small(c) && !is_capital(c)) << static_cast<unsigned>(c);
    for (const char32_t c : {U'7', U'两', U'-'})
        EXPECT_FALSE(is_small(c) || is_capital(c)) << static_cast<unsigned>(c);
}

// A Latin letter in a Cyrillic font is a look-alike of one of its own; the
// Han and Arabic models read the Latin their fonts carry.
TEST(Scripts, FitAReadingToItsFontsModel)
{
    struct Case {
        char32_t c;
        const char *model;
        bool fits;
    };
    const Case cases[] = {
        {U'p', "Cyrillic", false}, {U'р', "Cyrillic", true}, {U'o', "Greek", false}, {U'M', "HanS", true},
        {U'下', "Latin", false},    {U'5', "Greek", true},    {U'א', "Latin", false}, {U'x', "Latin+Greek", true},
        {U'λ', "Latin+Greek", true}, {U'A', "Thai", true},     {U'k', "Hangul", true},   {U'o', "Armenian", false},
        {U'学', "Japanese", true},    {U'한', "Japanese", false}, {U'ⵣ', "Latin", false},  {U'p', "Cyrillic+Latin", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(script_fits_model(c.c, c.model), c.fits) << static_cast<unsigned>(c.c) << " " << c.model;
}

// Ink in ems above the pen, y up: a bullet floats, a p descends, a hatching
// stroke hangs an em below the baseline, a long Canadian syllable's dot
// stands above the short one's ink (Noto Sans Canadian Aboriginal).
TEST(LetterShapes, AReadingFitsWhereTheGlyphPutsInk)
{
    const Box on_line{0.05, -0.01, 0.5, 0.52}, floating{0.1, 0.22, 0.4, 0.48}, descending{0.05, -0.21, 0.5, 0.5},
              hatch{0, -1, 0.16, 0}, rule{0, -0.1, 8, 1.6}, syllable{0.05, -0.01, 0.76, 0.73},
              dotted{0.05, -0.01, 0.76, 0.92};
    struct Case {
        Box ink;
        std::u32string text;
        bool fits;
    };
    const Case cases[] = {
        {on_line, U"e", true},     {floating, U"e", false},   {floating, U"•", true},   {floating, U"-", true},
        {descending, U"p", true},  {descending, U"e", false}, {descending, U"ή", true}, {descending, U"3", true},
        {floating, U"7", false},   {descending, U"fi", true}, {floating, U"两", true},    {hatch, U"|", false},
        {rule, U"-", false},       {syllable, U"ᕗ", true},    {syllable, U"ᕘ", false},  {dotted, U"ᕘ", true},
        {dotted, U"ᕗ", false},     {dotted, U"ᐄ", true},      {syllable, U"ᐃ", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ink_fits_text(c.ink, c.text), c.fits) << static_cast<unsigned>(c.text[0]);
}

// Signs and the letters read for them, by ink measured in Liberation and
// DejaVu: Ω read as Q, ² as ?, ≤ as <, ± as +, – as -, − as –.
TEST(LetterShapes, ASignFitsItsInk)
{
    struct Case {
        Box ink;
        std::u32string text;
        bool fits;
    };
    const Case cases[] = {
        {{0.04, -0.16, 0.71, 0.66}, U"Q", true},   {{0.05, 0, 0.69, 0.66}, U"Q", false},
        {{0.05, -0.21, 0.5, 0.46}, U"p", true},    {{0.05, -0.05, 0.5, 0.46}, U"p", false},
        {{0.05, -0.01, 0.4, 0.66}, U"?", true},    {{0.03, 0.26, 0.28, 0.66}, U"?", false},
        {{0.05, 0.09, 0.52, 0.57}, U"<", true},    {{0.04, 0, 0.51, 0.57}, U"<", false},
        {{0.05, 0.10, 0.52, 0.56}, U"+", true},    {{0.04, 0, 0.51, 0.56}, U"+", false},
        {{0.04, 0.20, 0.30, 0.27}, U"-", true},    {{-0.01, 0.21, 0.51, 0.26}, U"-", false},
        {{-0.01, 0.21, 0.51, 0.26}, U"\u2013", true}, {{0.05, 0.31, 0.52, 0.36}, U"\u2013", false},
        {{0.04, 0.20, 0.30, 0.27}, U"\u2013", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ink_fits_text(c.ink, c.text), c.fits) << static_cast<unsigned>(c.text[0]) << " " << c.ink.y0;
}

// Advances in ems: the en and em dashes of News Gothic, Georgia and PT Sans
// Bold, whose en dashes Tesseract read as em dashes.
TEST(LetterShapes, ASignIsToldByItsPlaceOnTheLine)
{
    // Liberation Serif's "=" (its axis), then Times': the minus and the
    // en dash of each, and a monospace face whose hyphen advances as its
    // "=" does.
    const MathAxis liberation{0.332, 0.564, 0.465}, times{0.253, 0.564, 0.504}, mono{0.33, 0.6, 0.5};
    struct Case {
        Box ink;
        double width_em;
        std::u32string text;
        std::optional<MathAxis> axis;
        std::u32string sign;
    };
    const Case cases[] = {
        {{0.05, 0.307, 0.515, 0.357}, 0.564, U"\u2014", liberation, U"\u2212"},
        {{0.05, 0.307, 0.515, 0.357}, 0.564, U"-", std::nullopt, U"-"},
        {{-0.007, 0.198, 0.507, 0.268}, 0.5, U"\u2014", liberation, U"\u2014"},
        {{0.03, 0.22, 0.534, 0.286}, 0.564, U"-", times, U"\u2212"},
        {{0.0, 0.201, 0.5, 0.25}, 0.5, U"\u2013", times, U"\u2013"},
        {{0.15, 0.3, 0.45, 0.36}, 0.6, U"-", mono, U"-"},
        {{0.079, 0.129, 0.486, 0.536}, 0.564, U"x", liberation, U"\u00D7"},
        {{0.01, 0, 0.49, 0.46}, 0.5, U"x", liberation, U"x"},
        {{0.021, 0.255, 0.281, 0.659}, 0.3, U"3", std::nullopt, U"\u00B3"},
        {{0.021, 0.255, 0.281, 0.659}, 0.3, U"5", std::nullopt, U"\u2075"},
        {{0.048, -0.01, 0.461, 0.662}, 0.5, U"3", liberation, U"3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sign_by_place({c.ink, c.width_em, false}, c.text, c.axis), c.sign)
            << static_cast<unsigned>(c.text[0]) << " at " << c.ink.y0;
    // A bar drawn beneath, apart.
    const Box less{0.04, 0, 0.51, 0.57};
    EXPECT_EQ(sign_by_place({less, 0.545, true}, U"<", liberation), U"\u2264");
    EXPECT_EQ(sign_by_place({less, 0.545, true}, U"+", liberation), U"\u00B1");
    EXPECT_EQ(sign_by_place({less, 0.545, false}, U"<", liberation), U"<");
}

TEST(LetterShapes, ABarBelowStandsApartFromTheInkAbove)
{
    // Drawn on a 20 by 24 grid: a chevron, with and without a bar under a
    // gap, a plus whose stem reaches the bottom as Times draws it, and a
    // bar under a gap that spans half the ink.
    const auto draw = [](bool chevron, bool stem, int bar_x0, int bar_x1) {
        glyphs::LineImage image;
        image.width = 20;
        image.height = 24;
        image.pixels.assign(20 * 24, 255);
        const auto dot = [&](int x, int y) { image.pixels[static_cast<std::size_t>(y * 20 + x)] = 0; };
        for (int y = 2; y < 16; ++y) {
            if (chevron)
                dot(y < 9 ? 17 - 2 * (y - 2) : 3 + 2 * (y - 9), y);
            if (stem)
                dot(10, y);
        }
        for (int y = stem ? 16 : 18; stem && y < 20; ++y)
            dot(10, y);
        for (int x = bar_x0; x < bar_x1; ++x)
            dot(x, 18), dot(x, 19);
        return image;
    };
    const fz_rect box{0, 0, 20, 24};
    EXPECT_TRUE(draw(true, false, 2, 18).bar_below(box));
    EXPECT_FALSE(draw(true, false, 0, 0).bar_below(box));
    EXPECT_FALSE(draw(false, true, 2, 18).bar_below(box));
    EXPECT_FALSE(draw(true, false, 8, 14).bar_below(box));
}

TEST(LetterShapes, ADashFitsItsAdvance)
{
    struct Case {
        double width_em;
        std::u32string text;
        bool fits;
    };
    const Case cases[] = {
        {0.5, U"\u2013", true},   {0.5, U"\u2014", false},  {0.643, U"\u2014", false}, {0.857, U"\u2014", true},
        {0.66, U"\u2013", true},  {0.82, U"\u2014", true},  {1.0, U"\u2013", false},   {0.6, U"-", true},
        {0, U"\u2014", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(advance_fits_text(c.width_em, c.text), c.fits) << c.width_em << " " << static_cast<unsigned>(c.text[0]);
}

TEST(LetterShapes, ADashWhoseInkIsUnknownIsNeitherHyphenNorEnDash)
{
    // A Type 3 bitmap's en dash, 0.5 em, was once written as "-".
    EXPECT_FALSE(shape_fits_text(std::nullopt, 0.5, U"-"));
    EXPECT_FALSE(shape_fits_text(std::nullopt, 0.5, U"\u2013"));
    EXPECT_TRUE(shape_fits_text(std::nullopt, 0.5, U"a"));
    EXPECT_TRUE(shape_fits_text(Box{0.03, 0.22, 0.3, 0.27}, 0.33, U"-"));
}

glyphs::GlyphRead read(const std::u32string &text, float word_confidence)
{
    return glyphs::GlyphRead{0, text, word_confidence, word_confidence, 0};
}

glyphs::ModelReads sample(const std::string &model, const std::u32string &texts, float confidence,
                          std::u32string known = {}, int agreeing = 0)
{
    glyphs::ModelReads m;
    m.model = model;
    for (const char32_t c : texts)
        m.reads.push_back(read(std::u32string(1, c), confidence));
    m.known = std::move(known);
    m.agreeing = agreeing;
    return m;
}

// Measured on lines of real prose: the right model reads a font's words at
// 85 to 96, the others at 20 to 78; readable letters beside the glyphs
// settle it first.
TEST(GlyphScripts, AFontTakesTheModelThatReadsItClearlyBest)
{
    using glyphs::choose_model;
    const std::vector<std::string> latin_hint = {"Latin"};
    struct Case {
        const char *what;
        std::vector<glyphs::ModelReads> samples;
        std::vector<std::string> hints;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"Russian read by every model",
         {sample("Latin", U"OTYETOIpOBepKe", 52), sample("Cyrillic", U"Отчётопроверке", 91),
          sample("Greek", U"ΟτπατοΠΡΟΒΘΡΚΘ", 58)},
         latin_hint,
         "Cyrillic"},
        {"English: the Han model reads it as well, in Latin",
         {sample("Latin", U"Thereportonthe", 96), sample("Cyrillic", U"Тһегерогїор", 70),
          sample("HanS", U"Thereportonthe", 92)},
         latin_hint,
         "Latin"},
        {"Hebrew: no model reads it",
         {sample("Latin", U"OOooOOoOoO", 60), sample("Cyrillic", U"ООооООоОоО", 61)},
         latin_hint,
         std::nullopt},
        {"two scripts too close to tell",
         {sample("Latin", U"abcdefghij", 88), sample("Cyrillic", U"абвгдежзий", 80)},
         latin_hint,
         std::nullopt},
        {"few readings need the hint",
         {sample("Latin", U"ab", 95), sample("Greek", U"αβ", 40)},
         {"Greek"},
         std::nullopt},
        {"readable letters beside the glyphs decide",
         {sample("Latin", U"''", 70, U"dellimpresa", 11), sample("Cyrillic", U"''", 50, U"dellimpresa", 2)},
         latin_hint,
         "Latin"},
        {"readable letters the model cannot read",
         {sample("Latin", U"''", 70, U"dellimpresa", 3)},
         latin_hint,
         std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(choose_model(c.samples, c.hints), c.expected) << c.what;
}

} // namespace
} // namespace orvessa
