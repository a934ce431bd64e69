/*
 * Sorts a character into the class the verification compares. Kana, Han and Hangul keep the
 * character itself. Latin, Greek and Cyrillic letters and digits lose accents, take their Latin
 * look-alike, are lowered, are looked up again, and then a last switch folds the digits and
 * letters that read alike. Anything else gets 0. The helpers are binary searches over sorted
 * tables and fixed code-point ranges, and alphabetic_class is built on letter_class.
 */
#include "letter_class.h"

#include "tables/letter_bases.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace orvessa {

namespace {

char32_t base_letter(char32_t c)
{
    // Binary search needs kLetterBases sorted by its first member; a character missing from the
    // table is its own base.
    const auto *end = kLetterBases + kLetterBaseCount;
    const auto *it = std::lower_bound(kLetterBases, end, c, [](const auto &p, char32_t v) { return p.first < v; });
    return it != end && it->first == c ? it->second : c;
}

// Cyrillic and Greek letters drawn as a Latin one, capitals before case
// folds them apart (В and B, whose small forms differ).
char32_t latin_lookalike(char32_t c)
{
    static const std::pair<char32_t, char32_t> kTable[] = {
        {0x0391, U'A'}, {0x0392, U'B'}, {0x0395, U'E'}, {0x0396, U'Z'}, {0x0397, U'H'}, {0x0399, U'I'},
        {0x039A, U'K'}, {0x039C, U'M'}, {0x039D, U'N'}, {0x039F, U'O'}, {0x03A1, U'P'}, {0x03A4, U'T'},
        {0x03A5, U'Y'}, {0x03A7, U'X'}, {0x03B9, U'i'}, {0x03BA, U'k'}, {0x03BD, U'v'}, {0x03BF, U'o'},
        {0x03C1, U'p'}, {0x03C5, U'u'}, {0x03C7, U'x'}, {0x0405, U'S'}, {0x0406, U'I'}, {0x0408, U'J'},
        {0x0410, U'A'}, {0x0412, U'B'}, {0x0415, U'E'}, {0x041A, U'K'}, {0x041C, U'M'}, {0x041D, U'H'},
        {0x041E, U'O'}, {0x0420, U'P'}, {0x0421, U'C'}, {0x0422, U'T'}, {0x0423, U'Y'}, {0x0425, U'X'},
        {0x0430, U'a'}, {0x0435, U'e'}, {0x043E, U'o'}, {0x0440, U'p'}, {0x0441, U'c'}, {0x0443, U'y'},
        {0x0445, U'x'}, {0x0455, U's'}, {0x0456, U'i'}, {0x0458, U'j'}, {0x04AE, U'Y'}, {0x04BB, U'h'},
        {0x04C0, U'I'}, {0x0501, U'd'},
    };
    // kTable must stay sorted by code point for this search; an entry added out of order would be
    // missed and its character returned unchanged.
    const auto *it = std::lower_bound(std::begin(kTable), std::end(kTable), c,
                                      [](const auto &p, char32_t v) { return p.first < v; });
    return it != std::end(kTable) && it->first == c ? it->second : c;
}

char32_t lower(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c + 0x20;
    if (c >= 0x0391 && c <= 0x03AB && c != 0x03A2)
        return c + 0x20;
    if (c >= 0x0410 && c <= 0x042F)
        return c + 0x20;
    // Code points 0x0400 to 0x040F lower to 0x0450 to 0x045F, 0x50 away rather than the 0x20 of
    // the main Cyrillic capitals.
    if (c >= 0x0400 && c <= 0x040F)
        return c + 0x50;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    if (c == 0x0110 || c == 0x0126 || c == 0x014A || c == 0x0152 || c == 0x0166 || c == 0x0141)
        return c + 1;
    if ((c >= 0x0460 && c <= 0x04BF) || (c >= 0x04D0 && c <= 0x052F))
        return c | 1u;  // in pairs, the capital even
    return c;
}

bool latin_greek_cyrillic(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
           (c >= 0x0386 && c <= 0x03FF && c != 0x0387) || (c >= 0x0400 && c <= 0x0481) || (c >= 0x048A && c <= 0x052F);
}

bool other_script_letter(char32_t c)
{
    return (c >= 0x3041 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF);
}

} // namespace

char32_t letter_class(char32_t c)
{
    // These scripts are their own class, unfolded, so alphabetic_class can tell them apart from
    // the Latin, Greek and Cyrillic classes by the class alone.
    if (other_script_letter(c))
        return c;
    const bool digit = c >= U'0' && c <= U'9';
    if (!digit && !latin_greek_cyrillic(c))
        return 0;
    c = lower(latin_lookalike(base_letter(c)));
    // A second lookup catches a capital missing from the table whose small form is in it: 0x04BA
    // lowers to 0x04BA | 1 = 0x04BB, which only this pass turns into 'h'.
    c = latin_lookalike(c);
    switch (c) {
    case U'i': case U'1': case U'j': case 0x0131: return U'l';
    case U'0': return U'o';
    case U'5': return U's';
    case U'2': return U'z';
    case U'8': return U'b';
    case U'9': case U'q': return U'g';
    case 0x017F: return U'f';  // the long s
    default: return c;
    }
}

bool alphabetic_class(char32_t c)
{
    const char32_t k = letter_class(c);
    // Only other-script letters come back as themselves in that range, so this leaves Latin,
    // Greek, Cyrillic and digits.
    return k != 0 && !other_script_letter(k);
}

} // namespace orvessa
