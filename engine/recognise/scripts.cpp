#include "scripts.h"

#include <array>
#include <utility>

namespace orvessa {

namespace {

using Range = std::pair<char32_t, char32_t>;

template <std::size_t N>
bool in(const std::array<Range, N> &ranges, char32_t c)
{
    for (const auto &[lo, hi] : ranges)
        if (c >= lo && c <= hi)
            return true;
    return false;
}

constexpr std::array<Range, 11> kLatin = {{
    {'A', 'Z'}, {'a', 'z'}, {0xC0, 0xD6}, {0xD8, 0xF6}, {0xF8, 0x2AF}, {0x1E00, 0x1EFF}, {0x2C60, 0x2C7F},
    {0xA720, 0xA7FF}, {0xAB30, 0xAB6F}, {0xFB00, 0xFB06}, {0xFF21, 0xFF3A},
}};
constexpr std::array<Range, 2> kGreek = {{{0x370, 0x3FF}, {0x1F00, 0x1FFF}}};
constexpr std::array<Range, 4> kCyrillic = {{{0x400, 0x52F}, {0x1C80, 0x1C8F}, {0x2DE0, 0x2DFF}, {0xA640, 0xA69F}}};
constexpr std::array<Range, 5> kArabic = {{{0x600, 0x6FF}, {0x750, 0x77F}, {0x8A0, 0x8FF}, {0xFB50, 0xFDFF},
                                           {0xFE70, 0xFEFF}}};
constexpr std::array<Range, 4> kHan = {{{0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0x20000, 0x2FFFF}}};
// Letters of scripts without a model: Armenian to Georgian and on through
// the scripts of Asia and Africa, kana, bopomofo and Hangul, and the
// presentation forms of Armenian and Hebrew.
constexpr std::array<Range, 9> kOther = {{
    {0x530, 0x5FF}, {0x700, 0x89F}, {0x900, 0x1CFF}, {0x2D00, 0x2DDF}, {0x3040, 0x31FF}, {0xA000, 0xA63F},
    {0xA6A0, 0xA71F}, {0xAC00, 0xD7FF}, {0xFB13, 0xFB4F},
}};

// Signs that lie inside the ranges of the scripts above.
bool sign_in_script(char32_t c)
{
    return c == 0x375 || c == 0x37E || c == 0x384 || c == 0x385 || c == 0x387 || (c >= 0x482 && c <= 0x489) ||
           (c >= 0x600 && c <= 0x61F) || (c >= 0x660 && c <= 0x66D) || (c >= 0x6D4 && c <= 0x6ED) ||
           (c >= 0x6F0 && c <= 0x6F9) || c == 0x2B9 || c == 0x2BA || (c >= 0x2C2 && c <= 0x2CF) ||
           (c >= 0x2D2 && c <= 0x2DF);
}

} // namespace

Script script_of(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? Script::latin : Script::common;
    if (sign_in_script(c))
        return Script::common;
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
    if (in(kOther, c) || (c >= 0xFF66 && c <= 0xFFDC))
        return Script::other;
    return Script::common;
}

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
    if (c == 0x138 || c == 0x149 || c == 0x17F)  // ĸ ŉ ſ
        return false;
    if (c == 0x178)  // Ÿ
        return true;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return c % 2 == 1;
    return c % 2 == 0;
}

} // namespace

bool is_capital(char32_t c)
{
    if (c >= 0x100 && c <= 0x17F)
        return extended_a_capital(c);
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || c == 0x386 ||
           (c >= 0x388 && c <= 0x38F) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x400 && c <= 0x42F);
}

bool is_small(char32_t c)
{
    if (c >= 0x100 && c <= 0x17F)
        return !extended_a_capital(c);
    return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) || (c >= 0x3AC && c <= 0x3CE) ||
           (c >= 0x430 && c <= 0x45F);
}

Script script_of_model(std::string_view model)
{
    if (model == "Latin")
        return Script::latin;
    if (model == "Greek")
        return Script::greek;
    if (model == "Cyrillic")
        return Script::cyrillic;
    if (model == "Arabic")
        return Script::arabic;
    if (model == "HanS" || model == "HanT")
        return Script::han;
    return Script::other;
}

bool script_fits_model(char32_t c, std::string_view model)
{
    const Script s = script_of(c);
    if (s == Script::common)
        return true;
    // Several models read together ("Latin+Greek"): any of them.
    for (std::size_t start = 0; start <= model.size();) {
        const std::size_t plus = std::min(model.find('+', start), model.size());
        const Script native = script_of_model(model.substr(start, plus - start));
        if (s != Script::other &&
            (s == native || (s == Script::latin && (native == Script::han || native == Script::arabic))))
            return true;
        start = plus + 1;
    }
    return false;
}

} // namespace orvessa
