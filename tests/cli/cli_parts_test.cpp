/*
 * Exercises the command-line layer's pure functions directly, without starting the program: the
 * JSON writer and strict reader, UTF-8 encoding, argument parsing, the file-list and glyph-map
 * readers, copy ordering and progress text. Nearly every test is a table of inputs paired with the
 * exact bytes or values expected, walked in a loop that names the failing case through
 * SCOPED_TRACE or a streamed message. Error cases are checked by their full message text, so a
 * reworded message fails these tests as surely as a wrong result.
 */
#include "args.h"
#include "clean.h"
#include "commands.h"
#include "error.h"
#include "file_list.h"
#include "glyph_map.h"
#include "json.h"
#include "json_reader.h"
#include "repair.h"
#include "runner.h"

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
        // out starts empty, so the comparison covers exactly what append_json_string adds.
        append_json_string(out, in);
        EXPECT_EQ(out, want) << ::testing::PrintToString(in);
    }
}

// The bytes scripts read: keys in the order set, no blanks, whole numbers
// as they are, fractions to one decimal (halves to even), strings as above.
TEST(JsonLine, WritesTheCliBytes)
{
    // Keys keep insertion order (z before a), 64-bit extremes print exactly, and doubles always
    // show one decimal: 10.0 and 1e7 keep .0, -0.0 keeps its sign, and the exact halves 0.25 and
    // 123456.75 go to the even digit, 0.2 and 123456.8.
    const std::pair<Json, std::string> cases[] = {
        {Json::object(), "{}"},
        {Json::array(), "[]"},
        {Json(), "null"},
        {{{"z", 1}, {"a", -2}, {"m", true}, {"b", false}, {"n", nullptr}}, R"({"z":1,"a":-2,"m":true,"b":false,"n":null})"},
        {{{"u", 18446744073709551615ull}, {"i", -9223372036854775807ll - 1}},
         R"({"u":18446744073709551615,"i":-9223372036854775808})"},
        {{10.0, 0.0, -0.0, 241.74, 0.25, 0.35, -3.05, 1e7, 123456.75}, "[10.0,0.0,-0.0,241.7,0.2,0.3,-3.0,10000000.0,123456.8]"},
        {{{"bbox", {10.0, 20.5}}, {"pages", Json::array({1, 3})}}, R"({"bbox":[10.0,20.5],"pages":[1,3]})"},
        {{{"a\n\"", std::string("\x01\x7F\xC3(\xF0\x9F\x98\x80\xEF\xBF\xBD", 11)}},
         "{\"a\\u000A\\\"\":\"\\u0001\x7F\\uFFFD(\xF0\x9F\x98\x80\xEF\xBF\xBD\"}"},
        {{{"nested", {{"b", Json::array({Json::object()})}}}}, R"({"nested":{"b":[{}]}})"},
    };
    for (const auto &[in, want] : cases)
        EXPECT_EQ(json_line(in), want) << want;
}

TEST(Utf8, EncodesEachLengthAndReplacesWhatIsNoScalar)
{
    // Covers one- to four-byte encodings; a lone surrogate and 0x110000 are not scalar values, and
    // each becomes the three-byte replacement sequence.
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
    // The levels count how many generations of a file's own copies are also inputs: a.pdf has
    // a_clean.pdf and then a_clean_clean.pdf among them, giving 2, 1 and 0, while b.pdf and the
    // last copy in each chain get 0.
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
    // With repair_output_path the _fixed chain gives 2, 1 and 0, and a_clean.pdf is no copy; with
    // clean_output_path only a.pdf and a_clean.pdf link, so a.pdf gets 1.
    EXPECT_EQ(copy_levels(mixed, repair_output_path), (std::vector<int>{2, 1, 0, 0}));
    EXPECT_EQ(copy_levels(mixed, clean_output_path), (std::vector<int>{1, 0, 0, 0}));
}

// What the window's tests cannot reach: which command and options a line
// of arguments gives, or why it gives none.
TEST(ParseArgs, CommandsOptionsAndTheirErrors)
{
    using Kind = ParsedArgs::Kind;
    // Rows are positional aggregates in the order of these fields, so each row fills only up to
    // its last needed field, and a new field must go last or every row shifts.
    struct Case {
        std::vector<std::string_view> args;
        Kind kind;
        Command command = Command::scan;
        bool json = false, plan = false;
        std::vector<std::string> paths{};
        std::string error{};
        std::string map{}, images{};
        bool guessed = false;
        std::string files_from{}, results{};
        std::string output{};
        bool verify = false;
    };
    // Everything after -- is a path even if it looks like an option, and options may follow paths.
    // A value may be given as --opt=value or as the next argument, while an empty value after =
    // counts as missing. An option given twice is an error, and --help and --version win even
    // after other arguments.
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
        {{"repair", "--map", "m.jsonl", "a.pdf"}, Kind::run, Command::repair, false, false, {"a.pdf"}, {}, "m.jsonl"},
        {{"repair", "a.pdf", "--map=m.jsonl"}, Kind::run, Command::repair, false, false, {"a.pdf"}, {}, "m.jsonl"},
        {{"glyphs", "--json", "--images", "g", "a.pdf"}, Kind::run, Command::glyphs, true, false, {"a.pdf"}, {}, {}, "g"},
        {{"glyphs", "--images=g", "--", "--map"}, Kind::run, Command::glyphs, false, false, {"--map"}, {}, {}, "g"},
        {{"glyphs", "a.pdf"}, Kind::run, Command::glyphs, false, false, {"a.pdf"}},
        {{"glyphs", "a.pdf", "--guessed"}, Kind::run, Command::glyphs, false, false, {"a.pdf"}, {}, {}, {}, true},
        {{"repair", "--guessed", "a.pdf"}, Kind::usage_error, {}, {}, {}, {}, "--guessed solo vale para glyphs"},
        {{"scan", "--map", "m.jsonl", "a.pdf"}, Kind::usage_error, {}, {}, {}, {}, "--map solo vale para repair"},
        {{"glyphs", "--map=m", "a.pdf"}, Kind::usage_error, {}, {}, {}, {}, "--map solo vale para repair"},
        {{"repair", "--images", "g", "a.pdf"}, Kind::usage_error, {}, {}, {}, {}, "--images solo vale para glyphs"},
        {{"glyphs", "--plan", "a.pdf"}, Kind::usage_error, {}, {}, {}, {}, "--plan solo vale para scan"},
        {{"scan", "--verify", "a.pdf"}, Kind::run, Command::scan, false, false, {"a.pdf"}, {}, {}, {}, false, {}, {},
         {}, true},
        {{"glyphs", "a.pdf", "--verify"}, Kind::run, Command::glyphs, false, false, {"a.pdf"}, {}, {}, {}, false, {},
         {}, {}, true},
        {{"repair", "--verify", "a.pdf"}, Kind::usage_error, {}, {}, {}, {}, "--verify solo vale para scan y glyphs"},
        {{"repair", "a.pdf", "--map"}, Kind::usage_error, {}, {}, {}, {}, "--map necesita un ARCHIVO"},
        {{"repair", "--map=", "a.pdf"}, Kind::usage_error, {}, {}, {}, {}, "--map necesita un ARCHIVO"},
        {{"glyphs", "a.pdf", "--images"}, Kind::usage_error, {}, {}, {}, {}, "--images necesita una CARPETA"},
        {{"repair", "--map", "m", "--map", "n", "a.pdf"}, Kind::usage_error, {}, {}, {}, {}, "--map solo puede darse una vez"},
        {{"repair", "--mapa=m", "a.pdf"}, Kind::usage_error, {}, {}, {}, {}, "opción desconocida: --mapa=m"},
        {{"glyphs"}, Kind::usage_error, {}, {}, {}, {}, "falta al menos una RUTA"},
        {{"scan", "--files-from", "-"}, Kind::run, Command::scan, false, false, {}, {}, {}, {}, false, "-"},
        {{"repair", "--results=r", "--files-from=l", "a.pdf"}, Kind::run, Command::repair, false, false, {"a.pdf"},
         {}, {}, {}, false, "l", "r"},
        {{"glyphs", "--files-from", "l"}, Kind::run, Command::glyphs, false, false, {}, {}, {}, {}, false, "l"},
        {{"glyphs", "--results", "r", "a.pdf"}, Kind::usage_error, {}, {}, {}, {}, "--results no vale para glyphs"},
        {{"scan", "--results", "r"}, Kind::usage_error, {}, {}, {}, {}, "falta al menos una RUTA"},
        {{"scan", "a.pdf", "--files-from"}, Kind::usage_error, {}, {}, {}, {},
         "--files-from necesita una LISTA (- para la entrada estándar)"},
        {{"clean", "--results", "r", "--results=s", "a.pdf"}, Kind::usage_error, {}, {}, {}, {},
         "--results solo puede darse una vez"},
        {{"report", "-o", "p.html", "r.jsonl", "-"}, Kind::run, Command::report, false, false, {"r.jsonl", "-"},
         {}, {}, {}, false, {}, {}, "p.html"},
        {{"report", "r.jsonl", "--output=p.html"}, Kind::run, Command::report, false, false, {"r.jsonl"},
         {}, {}, {}, false, {}, {}, "p.html"},
        {{"report", "r.jsonl"}, Kind::usage_error, {}, {}, {}, {}, "report necesita -o PÁGINA"},
        {{"report", "-o", "p.html", "--", "-o"}, Kind::run, Command::report, false, false, {"-o"},
         {}, {}, {}, false, {}, {}, "p.html"},
        {{"report", "-o", "p.html"}, Kind::usage_error, {}, {}, {}, {}, "falta al menos un archivo de RESULTADOS"},
        {{"report", "r.jsonl", "-o"}, Kind::usage_error, {}, {}, {}, {}, "--output necesita una PÁGINA"},
        {{"report", "--json", "-o", "p", "r"}, Kind::usage_error, {}, {}, {}, {}, "--json no vale para report"},
        {{"scan", "-o", "p", "a.pdf"}, Kind::usage_error, {}, {}, {}, {}, "--output solo vale para report"},
        {{"report", "--results", "r", "-o", "p", "r"}, Kind::usage_error, {}, {}, {}, {}, "--results no vale para report"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ParsedArgs p = parse_args(c.args);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.error, c.error);
        // Options are compared only for runs; the other kinds need just kind and error.
        if (c.kind != Kind::run)
            continue;
        EXPECT_EQ(p.options.command, c.command);
        EXPECT_EQ(p.options.json, c.json);
        EXPECT_EQ(p.options.plan, c.plan);
        EXPECT_EQ(p.options.paths, c.paths);
        EXPECT_EQ(p.options.map, c.map);
        EXPECT_EQ(p.options.images, c.images);
        EXPECT_EQ(p.options.guessed, c.guessed);
        EXPECT_EQ(p.options.files_from, c.files_from);
        EXPECT_EQ(p.options.results, c.results);
        EXPECT_EQ(p.options.output, c.output);
        EXPECT_EQ(p.options.verify, c.verify);
    }
}

TEST(FileList, LinesOrNulsAndNoEmptyNames)
{
    // Any NUL in the bytes switches to NUL-separated names, where a newline is part of a name;
    // otherwise names split on newlines. Empty names are dropped in both modes and nothing is
    // trimmed, so a trailing \r stays.
    const std::string nul(1, '\0');
    const struct {
        std::string bytes;
        std::vector<std::string> names;
        bool by_nul;
    } cases[] = {
        {"", {}, false},
        {"a.pdf\nb c.pdf\n", {"a.pdf", "b c.pdf"}, false},
        {"a.pdf\n\n\nb.pdf", {"a.pdf", "b.pdf"}, false},  // no line break at the end
        {" a.pdf \r\n", {" a.pdf \r"}, false},              // nothing trimmed
        {"a\nb.pdf" + nul + "c.pdf" + nul, {"a\nb.pdf", "c.pdf"}, true},
        {nul + nul + "a.pdf", {"a.pdf"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        const FileList list = parse_file_list(c.bytes);
        EXPECT_EQ(list.names, c.names);
        EXPECT_EQ(list.by_nul, c.by_nul);
    }
}

TEST(Progress, CountsRateAndTimeLeft)
{
    // Rate is done over seconds, written with a decimal comma, and time left is what remains at
    // that rate. For example, 1 of 1000 in 1.5 s gives 0,7 files/s and 999 × 1.5 = 1498.5 s, shown
    // as 24 min 59 s. Over an hour only hours and minutes show; at 0 done only the count shows,
    // and no time left shows once done equals total.
    const struct {
        std::size_t done, total;
        double seconds;
        const char *text;
    } cases[] = {
        {0, 10, 5, "0/10"},
        {5, 10, 2, "5/10 · 2,5 archivos/s · quedan 2 s"},
        {1, 1000, 1.5, "1/1000 · 0,7 archivos/s · quedan 24 min 59 s"},
        {10, 100010, 1, "10/100010 · 10,0 archivos/s · quedan 2 h 46 min"},
        {7, 7, 2, "7/7 · 3,5 archivos/s"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(progress_count(c.done, c.total, c.seconds), c.text);
}

TEST(JsonReader, ReadsJsonStrictlyAndSaysWhere)
{
    // Objects keep their key order, an escaped surrogate pair joins into one four-byte character,
    // and 64 nested arrays are still accepted.
    const Json j = parse_json(R"( {"a":[1,-2.5e3,true,false,null],"b":"x\u00F1\ud83d\ude00\n","c":{}} )");
    EXPECT_EQ(j.size(), 3u);
    EXPECT_EQ(j.begin().key(), "a");
    EXPECT_EQ(j.at("a").at(1).get<double>(), -2500);
    EXPECT_TRUE(j.at("a").at(4).is_null());
    EXPECT_EQ(j.at("b").get<std::string>(), "x\xC3\xB1\xF0\x9F\x98\x80\n");
    EXPECT_TRUE(j.at("c").is_object());
    EXPECT_FALSE(j.contains("d"));
    EXPECT_TRUE(parse_json(std::string(64, '[') + std::string(64, ']')).is_array());
    // Positions are one-based and count characters, not bytes: in "ñ" x the stray x is character 5
    // although it is byte 6. A duplicate key is reported at the second key's opening quote and a
    // bad number at its first character, and a byte-order mark is not skipped.
    const std::pair<std::string, std::string> bad[] = {
        {"", "JSON no válido en el carácter 1: falta un valor"},
        {"{\"a\":1,}", "JSON no válido en el carácter 8: se esperaba un texto entre comillas"},
        {"{\"a\":1 \"b\":2}", "JSON no válido en el carácter 8: se esperaba «}»"},
        {"{\"a\":1,\"a\":2}", "JSON no válido en el carácter 8: la clave «a» se repite"},
        {"\"ñ\" x", "JSON no válido en el carácter 5: sobra texto después del valor"},
        {"01", "JSON no válido en el carácter 1: número mal escrito"},
        {"\"\\x\"", "JSON no válido en el carácter 2: escape desconocido"},
        {"\"\\udc00\"", "JSON no válido en el carácter 8: suplente bajo sin su pareja"},
        {"\"\xFF\"", "JSON no válido en el carácter 2: el texto no es UTF-8 válido"},
        {"\"a\tb\"", "JSON no válido en el carácter 3: carácter de control sin escapar en un texto"},
        {"nul", "JSON no válido en el carácter 1: se esperaba un valor"},
        {std::string(65, '['), "JSON no válido en el carácter 65: demasiados niveles anidados"},
        {std::string(64, '[') + "\"x\"", "JSON no válido en el carácter 65: demasiados niveles anidados"},
        {"{\"a\":{\"b\\\"\":1,\"b\\\"\":2}}", "JSON no válido en el carácter 15: la clave «b\"» se repite"},
        {"[1,]", "JSON no válido en el carácter 4: se esperaba un valor"},
        {"{\"a\" 1}", "JSON no válido en el carácter 6: se esperaba «:»"},
        {"[1 \"b\"]", "JSON no válido en el carácter 4: se esperaba «]»"},
        {"[-01]", "JSON no válido en el carácter 2: número mal escrito"},
        {"1.", "JSON no válido en el carácter 1: número mal escrito"},
        {"[1E400]", "JSON no válido en el carácter 2: número fuera de rango"},
        {"1111E10111E10E", "JSON no válido en el carácter 1: número fuera de rango"},
        {"[1, 32e666]", "JSON no válido en el carácter 5: número fuera de rango"},
        {"-1e999", "JSON no válido en el carácter 1: número fuera de rango"},
        {"[tru]", "JSON no válido en el carácter 2: se esperaba un valor"},
        {"\"abc", "JSON no válido en el carácter 5: falta la comilla que cierra el texto"},
        {"\"\\u12x4\"", "JSON no válido en el carácter 4: escape \\u mal escrito"},
        {"\"\\u12", "JSON no válido en el carácter 4: escape \\u incompleto"},
        {"\"\\ud83d\\u", "JSON no válido en el carácter 10: escape \\u incompleto"},
        {"\"\\ud800\"", "JSON no válido en el carácter 8: suplente alto sin su pareja"},
        {"\"\\ud800\\u0041\"", "JSON no válido en el carácter 14: suplente bajo mal escrito"},
        {"\"ñ\xE2\x82\"", "JSON no válido en el carácter 3: el texto no es UTF-8 válido"},
        {"\xEF\xBB\xBF{}", "JSON no válido en el carácter 1: se esperaba un valor"},
        {"{} x", "JSON no válido en el carácter 4: sobra texto después del valor"},
    };
    for (const auto &[text, message] : bad) {
        SCOPED_TRACE(text);
        // parse_json must throw a JsonError for each row; returning is a failure, and another
        // exception type would escape the test.
        try {
            parse_json(text);
            ADD_FAILURE() << "parsed";
        } catch (const JsonError &e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST(GlyphMap, ReadsEachLineThatHoldsMoreThanBlanks)
{
    // A byte-order mark, CRLF, blank lines, keys in any order and others
    // read past.
    const std::vector<MapLine> lines = parse_glyph_map(
        "\xEF\xBB\xBF{\"font\":12,\"code\":\"0041\",\"text\":\"\\u00e9\",\"source\":\"none\"}\r\n"
        "\n  \t\n"
        "{\"text\":\"\",\"code\":\"1f\",\"font\":7,\"file\":\"a.pdf\",\"prints\":false}");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].number, 1);
    EXPECT_EQ(lines[0].file, std::nullopt);
    EXPECT_EQ(lines[0].font_object, 12);
    EXPECT_EQ(lines[0].code, 0x41u);
    EXPECT_EQ(lines[0].text, U"\u00E9");
    EXPECT_EQ(lines[1].number, 4);
    EXPECT_EQ(lines[1].file, "a.pdf");
    EXPECT_EQ(lines[1].font_object, 7);
    EXPECT_EQ(lines[1].code, 0x1Fu);
    EXPECT_EQ(lines[1].text, U"");
    // An empty map yields no lines rather than an error.
    EXPECT_TRUE(parse_glyph_map("").empty());
    // A ligature's letters, and as many as a glyph may have.
    EXPECT_EQ(parse_glyph_map("{\"font\":1,\"code\":\"0041\",\"text\":\"abcdefgh\"}").at(0).text, U"abcdefgh");
}

TEST(GlyphMap, ALineGoesToTheInputItNames)
{
    const std::vector<Input> inputs = {{"/d/a.pdf", {}}, {"/d/sub/b.pdf", {}}, {"/e/b.pdf", {}}, {"/e/c.pdf", {}}};
    // Builds a map line for font 1 and code 0x41 that names only its file.
    const auto line = [](std::optional<std::string> file) {
        MapLine m;
        m.number = 1;
        m.file = std::move(file);
        m.font_object = 1;
        m.code = 0x41;
        return m;
    };
    // Returns the index of the first input that took the line, or -1 when none did.
    const auto owner = [&](const MapLine &m) {
        const auto by = map_lines_by_input({m}, inputs, "m");
        for (std::size_t i = 0; i < by.size(); ++i)
            if (!by[i].empty())
                return static_cast<int>(i);
        return -1;
    };
    // A named file matches an input by normalised full path first; failing that, by its bare name
    // when exactly one input has it, so /otra/a.pdf still goes to /d/a.pdf while b.pdf, shared by
    // two inputs, throws.
    EXPECT_EQ(owner(line("/d/a.pdf")), 0);
    EXPECT_EQ(owner(line("/d/sub/../a.pdf")), 0);
    EXPECT_EQ(owner(line("/e/b.pdf")), 2);
    EXPECT_EQ(owner(line("c.pdf")), 3);  // by its name alone
    EXPECT_EQ(owner(line("/otra/a.pdf")), 0);
    EXPECT_THROW(owner(line("b.pdf")), Error);  // two inputs of that name
    EXPECT_THROW(owner(line("/d/z.pdf")), Error);
    // A line naming no file is refused when there are several inputs, and taken by the only input
    // when there is one.
    EXPECT_THROW(owner(line(std::nullopt)), Error);
    EXPECT_EQ(map_lines_by_input({line(std::nullopt)}, {{"x.pdf", {}}}, "m").at(0).size(), 1u);
    // One glyph of one file, once; the same glyph of two files is two.
    EXPECT_THROW(map_lines_by_input({line("/d/a.pdf"), line("a.pdf")}, inputs, "m"), Error);
    EXPECT_EQ(map_lines_by_input({line("/d/a.pdf"), line("c.pdf")}, inputs, "m").at(3).size(), 1u);
    MapLine far = line("/d/z.pdf");
    far.number = 7;
    try {
        // The error names the map as passed, the line's number and the file it named.
        map_lines_by_input({far}, inputs, "mapa.jsonl");
        ADD_FAILURE() << "taken";
    } catch (const Error &e) {
        EXPECT_EQ(std::string(e.what()), "el mapa mapa.jsonl, línea 7: es de /d/z.pdf, que no está entre las RUTAS");
    }
}


} // namespace
} // namespace orvessa::cli
