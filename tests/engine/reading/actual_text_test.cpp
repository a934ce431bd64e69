// Which inline /ActualText entries the clean and the repair drop, byte for
// byte: only those made of corrupt characters and blanks, in a BDC's own
// property list, and nothing else of the stream.

#include "actual_text.h"

#include <gtest/gtest.h>

namespace orvessa {
namespace {

// One content stream and what drop_flagged_actual_text must make of it.
struct Case {
    const char *name;
    std::string content;
    // When this is empty, the stream must come back unchanged and the drop count must be 0.
    std::string expected;  // empty: unchanged
};

TEST(ActualText, DropsOnlyPropertyListsOfCorruptCharacters)
{
    // Every case shares this tail, so the cases differ only in the property list before BDC.
    const std::string leader = "BT ( ....) Tj ET EMC";
    const Case cases[] = {
        {"UTF-16 with U+0008 and U+FFFD", "/Span <</ActualText <FEFF0008FFFDFFFD>>> BDC " + leader,
         "/Span <<>> BDC " + leader},
        {"a tab beside them, other keys kept", "/Span <</Lang (en) /ActualText <FEFF0009 FFFD> /MCID 3>> BDC " + leader,
         "/Span <</Lang (en)  /MCID 3>> BDC " + leader},
        {"PDFDocEncoding with an octal escape", "/Span <</ActualText (\\010)>> BDC " + leader,
         "/Span <<>> BDC " + leader},
        {"an en space beside a bell", "/Span<</ActualText<FEFF20020007>>> BDC " + leader, "/Span<<>> BDC " + leader},
        {"a real letter among them", "/Span <</ActualText <FEFF0041FFFD>>> BDC " + leader, ""},
        {"blanks alone", "/Span <</ActualText ( )>> BDC " + leader, ""},
        {"a named property list", "/Span /P0 BDC " + leader, ""},
        {"a nested dictionary", "/Span <</X <</ActualText <FEFFFFFD>>>>> BDC " + leader, ""},
        {"a marked point, no sequence", "/Span <</ActualText <FEFFFFFD>>> DP", ""},
        {"a string with brackets and a delimiter", "(a<<b) Tj /Span <</ActualText (\\(\\007\\))>> BDC EMC", ""},
        {"past an inline image", "BI /W 1 /H 1 ID \xff\xfe EI /Span <</ActualText <FEFFFFFD>>> BDC EMC", ""},
        {"two of them", "/A <</ActualText <FEFFFFFD>>> BDC EMC /B <</ActualText <FEFF0007>>> BDC EMC",
         "/A <<>> BDC EMC /B <<>> BDC EMC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at -1, so a call that never sets the count fails the check below.
        int dropped = -1;
        const std::string out = drop_flagged_actual_text(c.content, dropped);
        const std::string expected = c.expected.empty() ? c.content : c.expected;
        EXPECT_EQ(out, expected);
        // The case named "two of them" drops two entries, and every other changed case drops one.
        EXPECT_EQ(dropped, c.expected.empty() ? 0 : c.name == std::string("two of them") ? 2 : 1);
    }
}

TEST(ActualText, TextStringsAsTheirCharacters)
{
    using namespace std::string_literals;
    // FE FF opens big-endian UTF-16: 0041 is A, and the pair D83D DE00 joins into U+1F600.
    EXPECT_EQ(text_string_of("\xFE\xFF\x00\x41\xD8\x3D\xDE\x00"s), U"A\U0001F600");
    // FF FE opens little-endian UTF-16, so 41 00 is A.
    EXPECT_EQ(text_string_of("\xFF\xFE\x41\x00"s), U"A");
    // Without a byte-order mark, each byte is read as one character.
    EXPECT_EQ(text_string_of("ab\x07"), U"ab\u0007");
    // Where PDFDocEncoding leaves ASCII, nothing is claimed.
    EXPECT_EQ(text_string_of("\x18"), U"");
    EXPECT_EQ(text_string_of("\x95"), U"");
    EXPECT_EQ(text_string_of("\xFE\xFF\xD8\x3D"), U"");  // a lone surrogate
}

} // namespace
} // namespace orvessa
