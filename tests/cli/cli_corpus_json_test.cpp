// The JSON lines of every command on real-world files of the corpus, held to
// the bytes and the shape that scripts read. Not to their figures, which the
// engine's progress changes: each line must be what nlohmann's own writer
// makes of it in the CLI's style, and have the keys, in order, and the kinds
// of value that the command has always written.

#include "json_reader.h"

#include "run_cli.h"
#include "pdf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvessa::testing {
namespace {

namespace fs = std::filesystem;
using cli::Json;

// nlohmann's dump, its escapes spelt as the CLI spells them: \n and the
// like as \u000A, hexadecimal digits in capitals.
std::string reference_bytes(const Json &j)
{
    const std::string dumped = j.dump(-1, ' ', false, Json::error_handler_t::strict);
    std::string out;
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        if (dumped[i] != '\\' || i + 1 == dumped.size()) {
            out += dumped[i];
            continue;
        }
        const char e = dumped[++i];
        const char *control = e == 'b' ? "0008" : e == 'f' ? "000C" : e == 'n' ? "000A" : e == 'r' ? "000D"
                            : e == 't' ? "0009" : nullptr;
        if (control) {
            out += std::string("\\u") + control;
        } else if (e == 'u') {
            out += "\\u";
            for (int k = 0; k < 4 && i + 1 < dumped.size(); ++k)
                out += static_cast<char>(std::toupper(static_cast<unsigned char>(dumped[++i])));
        } else {
            out += '\\';
            out += e;
        }
    }
    return out;
}

// Each value against its schema: an object has the schema's keys in its
// order, each array item matches one of the schema's items, and a value
// is of a kind the schema's letters name (s string, i whole number, f
// fraction, b boolean, n null).
bool matches(const Json &value, const Json &schema, std::string &why, const std::string &path)
{
    if (schema.is_object()) {
        if (!value.is_object() || keys_of(value) != keys_of(schema)) {
            why = path + ": the keys are not " + schema.dump();
            return false;
        }
        for (auto it = schema.begin(); it != schema.end(); ++it)
            if (!matches(value.at(it.key()), it.value(), why, path + "." + it.key()))
                return false;
        return true;
    }
    if (schema.is_array()) {
        if (!value.is_array()) {
            why = path + ": no array";
            return false;
        }
        for (std::size_t i = 0; i < value.size(); ++i) {
            bool any = false;
            for (const Json &item : schema)
                any = any || matches(value[i], item, why, path + "[" + std::to_string(i) + "]");
            if (!any)
                return false;
        }
        return true;
    }
    const std::string kinds = schema.get<std::string>();
    const char kind = value.is_string() ? 's' : value.is_number_integer() ? 'i' : value.is_number_float() ? 'f'
                    : value.is_boolean() ? 'b' : value.is_null() ? 'n' : '?';
    if (kinds.find(kind) == std::string::npos) {
        why = path + ": " + value.dump() + " is not of kind " + kinds;
        return false;
    }
    return true;
}

// The shapes of the lines, as the hand-written writer wrote them before the
// CLI took nlohmann.
const Json kError = Json::parse(R"({"file":"s","error":"s"})");
const Json kScan = Json::parse(R"({"file":"s","pages":"i","count":"i","pages_affected":"i","top_code":"sn",
    "findings":[{"page":"i","code":"s","bbox":["f"]}]})");
const Json kPlan = Json::parse(R"({"file":"s","pages":"i","count":"i","pages_affected":"i","top_code":"sn",
    "findings":[{"page":"i","code":"s","bbox":["f"],"prints":"b","repair":"sn"}]})");
const Json kClean = Json::parse(R"({"file":"s","output":"s","removed":"i","remaining":"i",
    "remaining_reasons":{"no_glyph":"i","not_reached":"i","would_change_page":"i","page_restored":"i",
                         "page_misread":"i"},
    "pages_restored":["i"]})");
const Json kRepair = Json::parse(R"({"file":"s","output":"s","repaired":"i","left":"i",
    "by_source":{"glyph_name":"i","font_cmap":"i","symbol_table":"i","blank_space":"i","recognised":"i",
                 "user":"i"},
    "fonts_changed":"i","corrected_beyond_findings":"i","corrected_by_user":"i","corrected_misread":"i","unread_misread":"i",
    "fonts_left":[{"font":"s","object":"i","reason":"s"},{"actual_text_page":"s","reason":"s"}],
    "recognition_stopped":"b","reading_stopped":"b","check_stopped":"b"})");
const Json kGlyph = Json::parse(R"({"file":"s","font":"i","font_name":"s","code":"s","findings":"i","pages":"i",
    "prints":"b","text":"s","source":"s","votes":"i","agreeing":"i"})");

Json guessed_glyph()
{
    Json g = kGlyph;
    g["guessed"] = "b";
    return g;
}

TEST(CliCorpusJson, EveryLineKeepsTheBytesAndTheShapeScriptsRead)
{
    struct Case {
        std::vector<std::string> command;
        std::vector<std::string> files;  // with their findings, remaining pages, guessed codes and failures
        std::vector<Json> shapes;
    };
    const Case cases[] = {
        {{"scan", "--json"}, {"pymupdf-test-3820.pdf", "pdfjs-ZapfDingbats.pdf", "qpdf-bad1.pdf"}, {kScan, kError}},
        {{"scan", "--json", "--plan"}, {"pymupdf-test-3820.pdf", "pdfjs-ZapfDingbats.pdf"}, {kPlan}},
        {{"clean", "--json"}, {"pymupdf-test_3072.pdf", "pdfjs-ZapfDingbats.pdf"}, {kClean}},
        {{"repair", "--json"}, {"pdfjs-ZapfDingbats.pdf", "pdfjs-bug1011159.pdf"}, {kRepair}},
        {{"glyphs", "--json", "--guessed"}, {"pdfjs-issue918.pdf", "pdfjs-ZapfDingbats.pdf"},
         {kGlyph, guessed_glyph()}},
    };
    if (!fs::exists(fs::path(ORVESSA_CORPUS) / "pdfjs-ZapfDingbats.pdf"))
        GTEST_SKIP() << "no corpus of real-world files beside the checkout";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command[0] + (c.command.size() > 2 ? " " + c.command[2] : ""));
        TempDir dir;  // the copies land here
        std::vector<std::string> args = c.command;
        args.insert(args.end(), {"--jobs", "2", "--"});
        for (const std::string &f : c.files) {
            fs::copy_file(fs::path(ORVESSA_CORPUS) / f, dir.file(f));
            args.push_back(f);
        }
        const CliRun run = run_cli(args, {dir.path(), {}});
        EXPECT_EQ(run.exit_code == 2, c.files.back() == "qpdf-bad1.pdf") << run.exit_code << run.err;
        ASSERT_GE(run.out_lines().size(), c.files.size()) << run.out << run.err;
        for (const std::string &line : run.out_lines()) {
            const Json j = cli::parse_json(line);
            EXPECT_EQ(line, reference_bytes(j));
            std::string why;
            bool any = false;
            for (const Json &shape : c.shapes)
                any = any || matches(j, shape, why, "line");
            EXPECT_TRUE(any) << why << "\n" << line.substr(0, 400);
        }
    }
}

} // namespace
} // namespace orvessa::testing
