#include "commands.h"
#include "json.h"

#include <gtest/gtest.h>

namespace orvessa::cli {
namespace {

TEST(JsonString, EscapesWhatJsonNeedsAndReplacesBytesThatAreNotUtf8)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", R"("")"},
        {"plain/ruta.pdf", R"("plain/ruta.pdf")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {std::string("\x00\x01\t\n\r\x1F", 6), R"("\u0000\u0001\u0009\u000A\u000D\u001F")"},
        {"\x7F", "\"\x7F\""},
        {"año ✦ 😀", "\"año ✦ 😀\""},
        {"\xFF", R"("\uFFFD")"},
        {"a\xC3", R"("a\uFFFD")"},                      // cut short at the end
        {"\xC3(", R"("\uFFFD(")"},                      // bad continuation
        {"\xC0\xAF", R"("\uFFFD\uFFFD")"},              // overlong '/'
        {"\xE0\x80\xAF", R"("\uFFFD\uFFFD\uFFFD")"},    // overlong, three bytes
        {"\xED\xA0\x80", R"("\uFFFD\uFFFD\uFFFD")"},    // a surrogate
        {"\xF4\x90\x80\x80", R"("\uFFFD\uFFFD\uFFFD\uFFFD")"},  // above U+10FFFF
        {"\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},   // U+10FFFF itself
        {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},           // a real U+FFFD passes
    };
    for (const auto &[in, want] : cases) {
        std::string out;
        append_json_string(out, in);
        EXPECT_EQ(out, want) << ::testing::PrintToString(in);
    }
}

TEST(CleanLevels, AFileIsReadBeforeTheCleanThatReplacesIt)
{
    const std::vector<Input> inputs = {
        {"/d/a.pdf", {}},
        {"/d/a_clean.pdf", {}},
        {"/d/b.pdf", {}},
        {"/d/a_clean_clean.pdf", {}},
        {"/d/c_clean.PDF", {}},
        {"/d/c.PDF", {}},
    };
    EXPECT_EQ(clean_levels(inputs), (std::vector<int>{2, 1, 0, 0, 0, 1}));
}

} // namespace
} // namespace orvessa::cli
