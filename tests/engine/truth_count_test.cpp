// The measuring instrument itself: the truth set's documents read by MuPDF
// alone, with maps that say the truth, nothing, or a known lie, counted
// against their truth.

#include "font_fixtures.h"
#include "pdf_writer.h"
#include "truth_count.h"
#include "truth_set.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvessa {
namespace {

using testing::TempDir;
using testing::TruthCount;
using testing::TruthDocument;
using testing::TruthOptions;

TruthCount count(const TruthDocument &d)
{
    const TempDir dir;
    testing::write_file(dir.file("doc.pdf"), d.bytes);
    return testing::count_against_truth(dir.file("doc.pdf"), d);
}

int occurrences(const TruthDocument &d, char32_t c)
{
    int n = 0;
    for (const testing::TruthLine &l : d.lines)
        n += static_cast<int>(std::count(l.text.begin(), l.text.end(), c));
    return n;
}

std::string summary(const TruthCount &c)
{
    std::string s = std::to_string(c.characters) + " characters, " + std::to_string(c.right) + " right, " +
                    std::to_string(c.unread) + " unread, " + std::to_string(c.wrong) + " wrong";
    for (const testing::Misreading &m : c.misreadings)
        s += "\n  " + testing::describe(m);
    return s;
}

// Right to left in visual order, lam-alef read as two letters from one
// glyph, ligatures, several fonts a line, Type 3 and CID fonts: a map that
// says the truth reads as all of it.
TEST(TruthCount, ADocumentWhoseFontsAllMapReadsRight)
{
    TruthOptions o;
    o.every_font_maps = true;
    for (const TruthDocument &d : testing::truth_set(o)) {
        const TruthCount c = count(d);
        EXPECT_GT(c.characters, 150) << d.name;
        EXPECT_EQ(d.readable, c.characters) << d.name;
        EXPECT_EQ(c.right, c.characters) << d.name << ": " << summary(c);
        EXPECT_EQ(c.wrong, 0) << d.name << ": " << summary(c);
    }
}

// As built, every glyph reads U+FFFD but those of a font that maps.
TEST(TruthCount, ADocumentAsBuiltReadsOnlyItsMappedFont)
{
    int readable = 0;
    for (const TruthDocument &d : testing::truth_set({}, testing::TruthSetPart::all)) {
        readable += d.readable;
        const TruthCount c = count(d);
        EXPECT_EQ(c.right + c.unread, c.characters) << d.name << ": " << summary(c);
        EXPECT_EQ(c.wrong, 0) << d.name << ": " << summary(c);
        EXPECT_EQ(c.right, d.readable) << d.name;
    }
    EXPECT_GT(readable, 0) << "a document reads its heading";
}

// A map that lies about one letter: each of its places is one wrong
// character, shown with its line.
TEST(TruthCount, ALyingMapCountsEachMisreadLetter)
{
    struct Case {
        const char *document;
        std::u32string truth, read;
        bool wrong;  // else unread
    };
    const std::vector<Case> cases = {
        {"russian", U"о", U"o", true},        // a Cyrillic o read as a Latin one
        {"latin-es-en", U"a", U"\uFFFD", false},
        {"latin-es-en", U"e", U" ", true},   // a space where a letter is
        {"greek", U"ι", U"l", true},
        {"arabic", U"ب", U"ت", true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.document + std::string(" ") + testing::utf8(k.truth) + " as " + testing::utf8(k.read));
        TruthOptions o;
        o.every_font_maps = true;
        o.misread = {{k.truth, k.read}};
        const TruthDocument d = testing::truth_document(k.document, o);
        const TruthCount c = count(d);
        const int n = occurrences(d, k.truth[0]);
        ASSERT_GT(n, 3);
        EXPECT_EQ(k.wrong ? c.wrong : c.unread, n) << summary(c);
        EXPECT_EQ(c.right, c.characters - n) << summary(c);
        if (k.wrong) {
            ASSERT_FALSE(c.misreadings.empty());
            EXPECT_EQ(c.misreadings[0].truth, k.truth);
            EXPECT_EQ(c.misreadings[0].read, k.read);
            EXPECT_NE(c.misreadings[0].truth_around.find(k.truth), std::u32string::npos);
        }
    }
}

TEST(TruthCount, AlignsALineCharacterByCharacter)
{
    struct Case {
        std::u32string truth, read;
        int right, unread, wrong;
    };
    const std::vector<Case> cases = {
        {U"Hola mundo", U"Hola mundo", 9, 0, 0},
        {U"Hola", U"H\uFFFDla", 3, 1, 0},
        {U"Hola", U"H\uE000la", 3, 1, 0},
        {U"Hola", U"Hla", 3, 1, 0},
        {U"Hola", U"Hxla", 3, 0, 1},
        {U"Hola", U"Hoola", 4, 0, 1},      // a character the truth does not have
        {U"Hola", U"Ho\uFFFDla", 4, 0, 1},  // so is a corrupt one
        {U"a b", U"a\uFFFDb", 2, 0, 0},     // a space glyph unread costs nothing
        {U"a b", U"ab", 2, 0, 0},
        {U"ab", U"a b", 2, 0, 0},
        {U"abc", U"a c", 2, 0, 1},  // a space where a letter is
        {U"a b", U"axb", 2, 0, 1},
        {U"fin", U"\uFFFDn", 1, 2, 0},          // one glyph for two letters, unread
        {U"fin", U"\uFB01n", 3, 0, 0},          // a ligature reads as its letters
        {U"\u0644\u0627", U"\uFEFB", 2, 0, 0},  // and so does lam-alef
        {U"\u0628\u0627\u0628", U"\uFE91\uFE8E\uFE8F", 3, 0, 0},
        {U"", U"abc", 0, 0, 3},
        {U"abc", U"", 0, 3, 0},
    };
    for (const Case &k : cases) {
        const TruthCount c = testing::count_line(k.truth, k.read);
        EXPECT_EQ(c.right, k.right) << testing::utf8(k.truth) << " / " << testing::utf8(k.read);
        EXPECT_EQ(c.unread, k.unread) << testing::utf8(k.truth) << " / " << testing::utf8(k.read);
        EXPECT_EQ(c.wrong, k.wrong) << testing::utf8(k.truth) << " / " << testing::utf8(k.read);
    }
}

} // namespace
} // namespace orvessa
