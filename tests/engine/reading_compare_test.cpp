// The comparison that judges a copy as another reader reads it: a reader's
// page before and after, and what the copy was allowed to change. It must
// see a lost or wrong character, and take neither a line broken elsewhere
// nor a letter spelt with its accent apart for one.

#include "font_fixtures.h"
#include "reading_compare.h"

#include <gtest/gtest.h>

namespace orvessa {
namespace {

using readers::Allowance;
using readers::PageAllowance;

struct Case {
    const char *what;
    std::u32string before, after;
    int glyphs;              // findings of the page, each of which may have read as anything
    std::u32string repaired; // what they read as in the copy
    int changed;
};

TEST(ReadingCompare, CountsWhatACopyReadsOtherwise)
{
    const Case cases[] = {
        {"the same text", U"Hello world\nsecond line", U"Hello world\nsecond line", 0, U"", 0},
        {"a removed glyph", U"Hel\uFFFDlo", U"Hello", 1, U"", 0},
        {"a character lost beyond the findings", U"Hel\uFFFDlo", U"Helo", 1, U"", 1},
        {"a letter that reads otherwise", U"Hello", U"Hallo", 0, U"", 2},
        {"a repaired glyph", U"Hel\uFFFDo", U"Hello", 1, U"l", 0},
        {"a repair that reads otherwise than planned", U"Hel\uFFFDo", U"Helxo", 1, U"l", 1},
        {"a line moved down the page", U"one\ntwo\nthree", U"two\nthree\none", 0, U"", 0},
        {"blanks and line breaks", U"one two", U"one\n  two", 0, U"", 0},
        // Removed glyphs that each read as an accented letter, among other
        // accented letters: taken apart, the alignment would pair their
        // letters with the others' and count a third character as lacking.
        {"removed accented letters among others", U"\u010C\u00A3e \u00E9\u00E2 \u011Bitp \u010C\u00E9e",
         U"\u00A3e \u00E9\u00E2 itp \u00E9e", 3, U"", 0},
        {"an accented letter lost beyond them", U"\u010C\u00E9e \u00E2",
         U"e \u00E2", 1, U"", 1},
        {"a ligature spelt in letters", U"\uFB01ne", U"fine", 0, U"", 0},
        {"an accent drawn apart, read into its letter", U"e\u00B4t\uFFFD", U"\u00E9t", 1, U"", 0},
        // A hyphen that ended a line stands inside one once the line
        // breaks elsewhere, and the other way round.
        {"a hyphen that ended a line now inside one", U"C0-\nER", U"C0-ER", 0, U"", 0},
        {"a hyphen inside a line now ending one", U"C0\uFFFD-\uFFFDER", U"C0\n-\nER", 2, U"", 0},
        {"a hyphen lost inside a line", U"well-known", U"wellknown", 0, U"", 1},
        {"a word broken over two lines, joined", U"hyphen-\nated", U"hyphenated", 0, U"", 0},
    };
    for (const Case &c : cases) {
        Allowance allowed;
        PageAllowance page;
        page.glyphs = c.glyphs;
        page.repaired = c.repaired;
        page.chars = static_cast<int>(c.before.size());
        allowed.pages.push_back(page);
        const readers::Comparison got = readers::compare_readings({c.before}, {c.after}, allowed);
        EXPECT_EQ(got.changed, c.changed) << c.what << ": " << got.example;
    }
}

// Corrupt symbols are counted on both sides, whatever is allowed.
TEST(ReadingCompare, CountsCorruptSymbolsOnBothSides)
{
    Allowance allowed;
    allowed.pages.push_back({U"", U"", 2, 5});
    const readers::Comparison got = readers::compare_readings({U"a\uFFFDb\uFFFD"}, {U"a\uFFFDb"}, allowed);
    EXPECT_EQ(got.corrupt_before, 2);
    EXPECT_EQ(got.corrupt_after, 1);
    EXPECT_EQ(got.changed, 0);
}

} // namespace
} // namespace orvessa
