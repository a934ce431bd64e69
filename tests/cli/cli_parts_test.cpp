#include "args.h"
#include "clean.h"
#include "commands.h"
#include "json.h"
#include "repair.h"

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

TEST(Utf8, EncodesEachLengthAndReplacesWhatIsNoScalar)
{
    const std::pair<std::u32string, std::string> cases[] = {
        {U"", ""},
        {U"a\u00F1\u2022\U0001F600", "a\xC3\xB1\xE2\x80\xA2\xF0\x9F\x98\x80"},
        {U"f\uFB01", "f\xEF\xAC\x81"},
        {std::u32string(1, char32_t(0xD800)), "\xEF\xBF\xBD"},
        {std::u32string(1, char32_t(0x110000)), "\xEF\xBF\xBD"},
    };
    for (const auto &[in, want] : cases)
        EXPECT_EQ(utf8(in), want);
}

TEST(CopyLevels, AFileIsReadBeforeTheCopyThatReplacesIt)
{
    const std::vector<Input> inputs = {
        {"/d/a.pdf", {}},
        {"/d/a_clean.pdf", {}},
        {"/d/b.pdf", {}},
        {"/d/a_clean_clean.pdf", {}},
        {"/d/c_clean.PDF", {}},
        {"/d/c.PDF", {}},
    };
    EXPECT_EQ(copy_levels(inputs, clean_output_path), (std::vector<int>{2, 1, 0, 0, 0, 1}));

    // Each command's own copies count, not the other's.
    const std::vector<Input> mixed = {
        {"/d/a.pdf", {}},
        {"/d/a_fixed.pdf", {}},
        {"/d/a_clean.pdf", {}},
        {"/d/a_fixed_fixed.pdf", {}},
    };
    EXPECT_EQ(copy_levels(mixed, repair_output_path), (std::vector<int>{2, 1, 0, 0}));
    EXPECT_EQ(copy_levels(mixed, clean_output_path), (std::vector<int>{1, 0, 0, 0}));
}

// What the window's tests cannot reach: which command and options a line
// of arguments gives, or why it gives none.
TEST(ParseArgs, CommandsOptionsAndTheirErrors)
{
    using Kind = ParsedArgs::Kind;
    struct Case {
        std::vector<std::string_view> args;
        Kind kind;
        Command command = Command::scan;
        bool json = false, plan = false;
        std::vector<std::string> paths{};
        std::string error{};
    };
    const Case cases[] = {
        {{"repair", "a.pdf"}, Kind::run, Command::repair, false, false, {"a.pdf"}},
        {{"repair", "--json", "--jobs=2", "--", "--plan"}, Kind::run, Command::repair, true, false, {"--plan"}},
        {{"scan", "a.pdf"}, Kind::run, Command::scan, false, false, {"a.pdf"}},
        {{"scan", "--plan", "a.pdf"}, Kind::run, Command::scan, false, true, {"a.pdf"}},
        {{"scan", "a.pdf", "--json", "--plan"}, Kind::run, Command::scan, true, true, {"a.pdf"}},
        {{"clean", "--plan", "a.pdf"}, Kind::usage_error, {}, {}, {}, {}, "--plan solo vale para scan"},
        {{"repair", "--plan", "a.pdf"}, Kind::usage_error, {}, {}, {}, {}, "--plan solo vale para scan"},
        {{"scan", "--plan=1", "a.pdf"}, Kind::usage_error, {}, {}, {}, {}, "opción desconocida: --plan=1"},
        {{"repair"}, Kind::usage_error, {}, {}, {}, {}, "falta al menos una RUTA"},
        {{"--plan", "scan", "a.pdf"}, Kind::usage_error, {}, {}, {}, {}, "orden desconocida: --plan"},
        {{"Repair", "a.pdf"}, Kind::usage_error, {}, {}, {}, {}, "orden desconocida: Repair"},
        {{"repair", "a.pdf", "--help"}, Kind::help},
        {{"repair", "--version"}, Kind::version},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ParsedArgs p = parse_args(c.args);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.error, c.error);
        if (c.kind != Kind::run)
            continue;
        EXPECT_EQ(p.options.command, c.command);
        EXPECT_EQ(p.options.json, c.json);
        EXPECT_EQ(p.options.plan, c.plan);
        EXPECT_EQ(p.options.paths, c.paths);
    }
}

} // namespace
} // namespace orvessa::cli
