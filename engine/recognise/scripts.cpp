/*
 * Classifies code points by script and maps Tesseract model names to the scripts they read.
 * script_of tries its tables in a fixed order: ASCII, then signs that sit inside script blocks,
 * then Latin, Greek, Cyrillic, Arabic and Han, then the blocks of the other modelled scripts, then
 * the unmodelled letters, falling back to common. is_capital and is_small split Latin Extended-A
 * by code-point parity. script_of_model looks names up in one table, and reads_wide_script,
 * reads_symbols_as_words and script_fits_model are built on it; the last splits joined names on
 * '+'.
 */
#include "scripts.h"

#include <array>
#include <utility>

namespace orvessa {

namespace {

using Range = std::pair<char32_t, char32_t>;

// Linear scan with inclusive bounds; true on the first range that holds c.
template <std::size_t N>
bool in(const std::array<Range, N> &ranges, char32_t c)
{
    for (const auto &[lo, hi] : ranges)
        if (c >= lo && c <= hi)
            return true;
    return false;
}

// Fullwidth small letters (0xFF41–0xFF5A) are not here; script_of tests them beside this table.
constexpr std::array<Range, 11> kLatin = {{
    {'A', 'Z'}, {'a', 'z'}, {0xC0, 0xD6}, {0xD8, 0xF6}, {0xF8, 0x2AF}, {0x1E00, 0x1EFF}, {0x2C60, 0x2C7F},
    {0xA720, 0xA7FF}, {0xAB30, 0xAB6F}, {0xFB00, 0xFB06}, {0xFF21, 0xFF3A},
}};
constexpr std::array<Range, 2> kGreek = {{{0x370, 0x3FF}, {0x1F00, 0x1FFF}}};
constexpr std::array<Range, 4> kCyrillic = {{{0x400, 0x52F}, {0x1C80, 0x1C8F}, {0x2DE0, 0x2DFF}, {0xA640, 0xA69F}}};
constexpr std::array<Range, 5> kArabic = {{{0x600, 0x6FF}, {0x750, 0x77F}, {0x8A0, 0x8FF}, {0xFB50, 0xFDFF},
                                           {0xFE70, 0xFEFF}}};
// The last range takes in the supplementary ideograph planes, 0x20000 to 0x2FFFF.
constexpr std::array<Range, 4> kHan = {{{0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0x20000, 0x2FFFF}}};
// An inclusive block of code points and the script it gives; kModelled is scanned before kOther,
// which overlaps it, so a letter in both takes the modelled script.
struct Block {
    char32_t lo, hi;
    Script script;
};
// The scripts of the other models, by block.
constexpr std::array<Block, 40> kModelled = {{
    {0x530, 0x58F, Script::armenian}, {0xFB13, 0xFB17, Script::armenian}, {0x590, 0x5FF, Script::hebrew},
    {0xFB1D, 0xFB4F, Script::hebrew}, {0x700, 0x74F, Script::syriac}, {0x780, 0x7BF, Script::thaana},
    {0x900, 0x97F, Script::devanagari}, {0xA8E0, 0xA8FF, Script::devanagari}, {0x980, 0x9FF, Script::bengali},
    {0xA00, 0xA7F, Script::gurmukhi}, {0xA80, 0xAFF, Script::gujarati}, {0xB00, 0xB7F, Script::oriya},
    {0xB80, 0xBFF, Script::tamil}, {0xC00, 0xC7F, Script::telugu}, {0xC80, 0xCFF, Script::kannada},
    {0xD00, 0xD7F, Script::malayalam}, {0xD80, 0xDFF, Script::sinhala}, {0xE00, 0xE7F, Script::thai},
    {0xE80, 0xEFF, Script::lao}, {0xF00, 0xFFF, Script::tibetan}, {0x1000, 0x109F, Script::myanmar},
    {0x10A0, 0x10FF, Script::georgian}, {0x1C90, 0x1CBF, Script::georgian}, {0x2D00, 0x2D2F, Script::georgian},
    {0x1100, 0x11FF, Script::hangul}, {0x3130, 0x318F, Script::hangul}, {0xA960, 0xA97F, Script::hangul},
    {0xAC00, 0xD7FF, Script::hangul}, {0xFFA0, 0xFFDC, Script::hangul}, {0x1200, 0x139F, Script::ethiopic},
    {0x2D80, 0x2DDF, Script::ethiopic}, {0x13A0, 0x13FF, Script::cherokee}, {0xAB70, 0xABBF, Script::cherokee},
    {0x1400, 0x167F, Script::canadian_aboriginal}, {0x18B0, 0x18FF, Script::canadian_aboriginal},
    {0x1780, 0x17FF, Script::khmer}, {0x19E0, 0x19FF, Script::khmer}, {0x3041, 0x30FF, Script::kana},
    {0x31F0, 0x31FF, Script::kana}, {0xFF66, 0xFF9F, Script::kana},
}};
// Letters of scripts without a model: the rest of Asia and Africa's.
constexpr std::array<Range, 9> kOther = {{
    {0x530, 0x5FF}, {0x700, 0x89F}, {0x900, 0x1CFF}, {0x2D00, 0x2DDF}, {0x3040, 0x31FF}, {0xA000, 0xA63F},
    {0xA6A0, 0xA71F}, {0xAC00, 0xD7FF}, {0xFB13, 0xFB4F},
}};

// Signs that lie inside the ranges of the scripts above.
bool sign_in_script(char32_t c)
{
    // Tested in script_of before any script table, so these become common: the Arabic comma 0x60C
    // lies in 0x600–0x61F and is not counted as arabic.
    return c == 0x375 || c == 0x37E || c == 0x384 || c == 0x385 || c == 0x387 || (c >= 0x482 && c <= 0x489) ||
           (c >= 0x600 && c <= 0x61F) || (c >= 0x660 && c <= 0x66D) || (c >= 0x6D4 && c <= 0x6ED) ||
           (c >= 0x6F0 && c <= 0x6F9) || c == 0x2B9 || c == 0x2BA || (c >= 0x2C2 && c <= 0x2CF) ||
           (c >= 0x2D2 && c <= 0x2DF) || c == 0x5BE || c == 0x5C0 || c == 0x5C3 || c == 0x5C6 || c == 0x589 ||
           c == 0x964 || c == 0x965 || c == 0xE3F || c == 0x30FB || c == 0x30FC || c == 0xFF70;
}

} // namespace

// Order decides overlaps: 0x7A0 is in Thaana's modelled block and gives thaana, while 0x7C0 is
// only in kOther's 0x700–0x89F and gives other.
Script script_of(char32_t c)
{
    // ASCII digits, spaces and punctuation are all common.
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? Script::latin : Script::common;
    if (sign_in_script(c))
        return Script::common;
    // 0xE9 falls in kLatin's 0xD8–0xF6 and gives latin; 0xD7 lies between two ranges, matches no
    // table and ends as common.
    if (in(kLatin, c) || (c >= 0xFF41 && c <= 0xFF5A))
        return Script::latin;
    if (in(kGreek, c))
        return Script::greek;
    if (in(kCyrillic, c))
        return Script::cyrillic;
    if (in(kArabic, c))
        return Script::arabic;
    if (in(kHan, c))
        return Script::han;
    for (const Block &b : kModelled)
        if (c >= b.lo && c <= b.hi)
            return b.script;
    if (in(kOther, c))
        return Script::other;
    // Any code point no table holds, such as general symbols, is common.
    return Script::common;
}

// True only for a script that has a model; common and other are both refused.
bool is_script_letter(char32_t c)
{
    const Script s = script_of(c);
    return s != Script::common && s != Script::other;
}

namespace {

// Latin Extended-A pairs its capitals and small letters, mostly capital
// first; from Ĺ to ň and from Ź to ž the other way round.
bool extended_a_capital(char32_t c)
{
    // The three letters of the block with no case partner.
    if (c == 0x138 || c == 0x149 || c == 0x17F)  // ĸ ŉ ſ
        return false;
    if (c == 0x178)  // Ÿ
        return true;
    // In these ranges capitals are odd: 0x139 Ĺ is a capital and 0x13A ĺ is small.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return c % 2 == 1;
    // Elsewhere capitals are even: 0x100 Ā is a capital and 0x101 ā is small.
    return c % 2 == 0;
}

} // namespace

// Outside Extended-A: 0xD7 × is not a capital and 0x3A2 is skipped in Greek's run; Cyrillic counts
// 0x400–0x42F.
bool is_capital(char32_t c)
{
    if (c >= 0x100 && c <= 0x17F)
        return extended_a_capital(c);
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || c == 0x386 ||
           (c >= 0x388 && c <= 0x38F) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x400 && c <= 0x42F);
}

// Takes 0xDF ß and 0xFF ÿ, not 0xF7 ÷; Extended-A is the exact complement of is_capital.
bool is_small(char32_t c)
{
    if (c >= 0x100 && c <= 0x17F)
        return !extended_a_capital(c);
    return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) || (c >= 0x3AC && c <= 0x3CE) ||
           (c >= 0x430 && c <= 0x45F);
}

namespace {

struct ModelScript {
    std::string_view model;
    Script script;
};
// Several names share a script (Latin, Vietnamese and Fraktur all give latin); the empty name's
// entry never matches, because script_of_model refuses an empty name.
constexpr std::array<ModelScript, 34> kModelScripts = {{
    {"Latin", Script::latin}, {"Vietnamese", Script::latin}, {"Fraktur", Script::latin},
    {"Greek", Script::greek}, {"Cyrillic", Script::cyrillic}, {"Arabic", Script::arabic},
    {"HanS", Script::han}, {"HanT", Script::han}, {"Japanese", Script::kana}, {"Hangul", Script::hangul},
    {"Hebrew", Script::hebrew}, {"Armenian", Script::armenian}, {"Georgian", Script::georgian},
    {"Thai", Script::thai}, {"Lao", Script::lao}, {"Devanagari", Script::devanagari},
    {"Bengali", Script::bengali}, {"Gurmukhi", Script::gurmukhi}, {"Gujarati", Script::gujarati},
    {"Oriya", Script::oriya}, {"Tamil", Script::tamil}, {"Telugu", Script::telugu},
    {"Kannada", Script::kannada}, {"Malayalam", Script::malayalam}, {"Sinhala", Script::sinhala},
    {"Tibetan", Script::tibetan}, {"Myanmar", Script::myanmar}, {"Khmer", Script::khmer},
    {"Ethiopic", Script::ethiopic}, {"Cherokee", Script::cherokee},
    {"Canadian_Aboriginal", Script::canadian_aboriginal}, {"Syriac", Script::syriac}, {"Thaana", Script::thaana},
    {"", Script::other},
}};

} // namespace

bool reads_wide_script(std::string_view model)
{
    const Script s = script_of_model(model);
    return s == Script::han || s == Script::kana || s == Script::hangul;
}

// Wide scripts plus the four written without spaces between words.
bool reads_symbols_as_words(std::string_view model)
{
    const Script s = script_of_model(model);
    return reads_wide_script(model) || s == Script::thai || s == Script::lao || s == Script::khmer ||
           s == Script::myanmar;
}

// Linear search on the exact name; a joined name such as "Latin+Greek" is not in the table and
// gives other.
Script script_of_model(std::string_view model)
{
    for (const ModelScript &m : kModelScripts)
        if (m.model == model && !model.empty())
            return m.script;
    return Script::other;
}

// A common character fits every model and an other letter fits none.
bool script_fits_model(char32_t c, std::string_view model)
{
    const Script s = script_of(c);
    if (s == Script::common)
        return true;
    // Several models read together ("Latin+Greek"): any of them.
    if (s == Script::other)
        return false;
    // Walks the parts of a joined name: "Cyrillic+Latin" gives "Cyrillic" (start 0, plus 8), then
    // "Latin" (start 9, plus 14); at start 15 the loop ends. An empty model yields one empty part,
    // which gives other.
    for (std::size_t start = 0; start <= model.size();) {
        const std::size_t plus = std::min(model.find('+', start), model.size());
        const Script native = script_of_model(model.substr(start, plus - start));
        start = plus + 1;
        if (native == Script::other)
            continue;
        // Alphabets that draw shapes of Latin's (Armenian օ, Cherokee Ꭺ).
        const bool alphabet_of_own = native == Script::greek || native == Script::cyrillic ||
                                     native == Script::armenian || native == Script::georgian ||
                                     native == Script::hebrew || native == Script::cherokee ||
                                     native == Script::canadian_aboriginal || native == Script::ethiopic;
        // 'A' against "Greek" is refused, since Greek has its own look-alike alphabet, but
        // "Greek+Latin" takes it on the second part; a Han character fits "Japanese" and "Hangul".
        if (s == native || (s == Script::latin && !alphabet_of_own) ||
            (s == Script::han && (native == Script::kana || native == Script::hangul)))
            return true;
    }
    // No part of the name accepts the character.
    return false;
}

} // namespace orvessa
