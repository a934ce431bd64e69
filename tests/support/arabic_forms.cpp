/*
 * Turns an Arabic word in logical order into the presentation-form glyphs that draw it, and maps
 * such a glyph back to its letters. Each table entry gives a letter's first form and how it joins.
 * The letter's other forms follow that code directly, in the order isolated, final, initial,
 * medial. A lam followed by one of four alefs becomes a single ligature glyph for both letters,
 * and arabic_letters undoes both mappings by range checks on the same tables.
 */
#include "arabic_forms.h"

#include <algorithm>
#include <array>
#include <optional>

namespace orvessa::testing {

namespace {

// The class fixes how many forms a letter has: none joins neither neighbour and has one form,
// right joins only the letter before it and has two, dual joins both and has four.
enum class Joins { none, right, dual };

struct Letter {
    char32_t letter;
    char32_t isolated;  // then final, and for a dual-joining letter initial and medial
    Joins joins;
};

// Worked example: the dual entry whose first form is 0xFE8F has its final at 0xFE90, its initial
// at 0xFE91 and its medial at 0xFE92.
constexpr std::array<Letter, 36> kLetters = {{
    {0x621, 0xFE80, Joins::none},  {0x622, 0xFE81, Joins::right}, {0x623, 0xFE83, Joins::right},
    {0x624, 0xFE85, Joins::right}, {0x625, 0xFE87, Joins::right}, {0x626, 0xFE89, Joins::dual},
    {0x627, 0xFE8D, Joins::right}, {0x628, 0xFE8F, Joins::dual},  {0x629, 0xFE93, Joins::right},
    {0x62A, 0xFE95, Joins::dual},  {0x62B, 0xFE99, Joins::dual},  {0x62C, 0xFE9D, Joins::dual},
    {0x62D, 0xFEA1, Joins::dual},  {0x62E, 0xFEA5, Joins::dual},  {0x62F, 0xFEA9, Joins::right},
    {0x630, 0xFEAB, Joins::right}, {0x631, 0xFEAD, Joins::right}, {0x632, 0xFEAF, Joins::right},
    {0x633, 0xFEB1, Joins::dual},  {0x634, 0xFEB5, Joins::dual},  {0x635, 0xFEB9, Joins::dual},
    {0x636, 0xFEBD, Joins::dual},  {0x637, 0xFEC1, Joins::dual},  {0x638, 0xFEC5, Joins::dual},
    {0x639, 0xFEC9, Joins::dual},  {0x63A, 0xFECD, Joins::dual},  {0x641, 0xFED1, Joins::dual},
    {0x642, 0xFED5, Joins::dual},  {0x643, 0xFED9, Joins::dual},  {0x644, 0xFEDD, Joins::dual},
    {0x645, 0xFEE1, Joins::dual},  {0x646, 0xFEE5, Joins::dual},  {0x647, 0xFEE9, Joins::dual},
    {0x648, 0xFEED, Joins::right}, {0x649, 0xFEEF, Joins::right}, {0x64A, 0xFEF1, Joins::dual},
}};

// Lam with each alef: the ligature's isolated form, then its final.
constexpr std::array<std::pair<char32_t, char32_t>, 4> kLamAlef = {{
    {0x622, 0xFEF5}, {0x623, 0xFEF7}, {0x625, 0xFEF9}, {0x627, 0xFEFB}}};

constexpr char32_t kLam = 0x644;

const Letter *letter(char32_t c)
{
    const auto it = std::find_if(kLetters.begin(), kLetters.end(), [&](const Letter &l) { return l.letter == c; });
    return it == kLetters.end() ? nullptr : &*it;
}

std::optional<char32_t> lam_alef(char32_t alef)
{
    for (const auto &[a, form] : kLamAlef)
        if (a == alef)
            return form;
    return std::nullopt;
}

// A missing entry joins nothing, so any character outside the table, such as a space, breaks the
// joining on both of its sides.
bool joins_next(const Letter *l) { return l && l->joins == Joins::dual; }
bool joins_previous(const Letter *l) { return l && l->joins != Joins::none; }

} // namespace

std::vector<ArabicGlyph> arabic_forms(std::u32string_view word)
{
    std::vector<ArabicGlyph> out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const Letter *l = letter(word[i]);
        const Letter *before = i > 0 ? letter(word[i - 1]) : nullptr;
        const bool joined_before = joins_next(before) && joins_previous(l);
        if (!l) {
            out.push_back({word[i], std::u32string(1, word[i])});
            continue;
        }
        // The ligature takes its final form only when the letter before joins onward. Its alef is
        // right-joining, so what follows never changes the form, and ++i then skips the alef.
        if (word[i] == kLam && i + 1 < word.size())
            if (const auto form = lam_alef(word[i + 1])) {
                out.push_back({*form + (joined_before ? 1 : 0), std::u32string{word[i], word[i + 1]}});
                ++i;
                continue;
            }
        const bool joined_after = i + 1 < word.size() && joins_next(l) && joins_previous(letter(word[i + 1]));
        // Isolated, final, initial, medial follow one another.
        const int form = joined_before ? (joined_after ? 3 : 1) : (joined_after ? 2 : 0);
        out.push_back({l->isolated + static_cast<char32_t>(form), std::u32string(1, word[i])});
    }
    return out;
}

std::u32string arabic_letters(char32_t c)
{
    for (const auto &[alef, form] : kLamAlef)
        if (c == form || c == form + 1)
            return {kLam, alef};
    for (const Letter &l : kLetters) {
        // These counts match the forms arabic_forms can produce, so every code it emits maps back.
        // The lam-alef forms, isolated and final alike, were already tested above.
        const char32_t forms = l.joins == Joins::dual ? 4 : l.joins == Joins::right ? 2 : 1;
        if (c >= l.isolated && c < l.isolated + forms)
            return std::u32string(1, l.letter);
    }
    return std::u32string(1, c);
}

} // namespace orvessa::testing
