// repair and scan --plan from the command line. What a plan holds is the
// planner's business; the fixtures keep to what any exact source must give
// (repair_fixtures.h).

#include "repair.h"
#include "scan.h"

#include "font_cases.h"
#include "font_fixtures.h"
#include "json_reader.h"
#include "pdf_writer.h"
#include "reader.h"
#include "repair_fixtures.h"
#include "run_cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

namespace orvessa::testing {
namespace {

namespace fs = std::filesystem;
using cli::Json;
using cli::parse_json;

// The by_source keys in the order every repair line must give them.
const std::vector<std::string> kSourceKeys = {"glyph_name", "font_cmap", "symbol_table", "blank_space",
                                              "recognised", "user"};

// The scan's JSON without what --plan adds to each finding:
// ,"prints":true|false,"repair":null|"..." (a JSON string, escapes included).
std::string without_plan_fields(const std::string &json)
{
    // Returns the position just past word when json holds word at at, or npos when it does not.
    const auto skip = [&](std::size_t at, std::string_view word) {
        return json.compare(at, word.size(), word) == 0 ? at + word.size() : std::string::npos;
    };
    std::string out;
    std::size_t from = 0;
    // Each match cuts from ,"prints": through the end of the repair value, so
    // "bbox":[1.0,2.0],"prints":true,"repair":null} keeps only "bbox":[1.0,2.0]}.
    for (std::size_t at; (at = json.find(",\"prints\":", from)) != std::string::npos;) {
        std::size_t end = skip(at, ",\"prints\":");
        std::size_t value = skip(end, "true");
        end = value != std::string::npos ? value : skip(end, "false");
        if (end != std::string::npos)
            end = skip(end, ",\"repair\":");
        if (end != std::string::npos) {
            if (const std::size_t null = skip(end, "null"); null != std::string::npos) {
                end = null;
            } else if (end < json.size() && json[end] == '"') {
                // Inside the string a backslash advances one more byte, so an escaped quote does
                // not end the value.
                for (++end; end < json.size() && json[end] != '"'; ++end)
                    end += json[end] == '\\';
                // A string with no closing quote makes the whole match invalid.
                end = end < json.size() ? end + 1 : std::string::npos;
            } else {
                end = std::string::npos;
            }
        }
        if (end == std::string::npos)
            return json;  // not what --plan writes: the comparison shows it
        // Keeps the text before the match and resumes after the removed value.
        out.append(json, from, at - from);
        from = end;
    }
    return out + json.substr(from);
}

// A single page of plain text, with nothing for scan to report.
void write_clean(const std::string &path)
{
    PdfWriter w;
    w.add_text_page(U"todo en orden");
    w.save(path);
}

// The one repair line of run, its fields and their types checked.
Json repair_json(const CliRun &run)
{
    // Any count of lines but one is a failure and returns an empty Json.
    const auto lines = run.out_lines();
    if (lines.size() != 1) {
        ADD_FAILURE() << run.out << run.err;
        return {};
    }
    const Json j = parse_json(lines[0]);
    // Checks the key order of the whole line, not only which keys are present.
    EXPECT_EQ(keys_of(j), (std::vector<std::string>{"file", "output", "repaired", "left", "by_source",
                                                "fonts_changed", "corrected_beyond_findings",
                                                 "corrected_by_user", "corrected_misread", "unread_misread",
                                                 "fonts_left", "recognition_stopped", "reading_stopped", "check_stopped"}));
    EXPECT_TRUE(j.at("fonts_left").is_array());
    for (const char *key : {"repaired", "left", "fonts_changed", "corrected_beyond_findings", "corrected_by_user",
                            "corrected_misread", "unread_misread"})
        EXPECT_TRUE(j.at(key).is_number()) << key;
    EXPECT_EQ(keys_of(j.at("by_source")), kSourceKeys);
    for (const Json &n : j.at("by_source"))
        EXPECT_TRUE(n.is_number());
    return j;
}

int sum_by_source(const Json &j)
{
    // Adds the counts of every source, read as doubles and cast to int.
    int sum = 0;
    for (const Json &n : j.at("by_source"))
        sum += static_cast<int>(n.get<double>());
    return sum;
}

TEST(CliRepair, JsonLineHasEveryFieldAndEverySourceInOrder)
{
    TempDir dir;
    write_clean(dir.file("clean.pdf"));
    const CliRun clean = run_cli({"repair", "--json", "clean.pdf"}, {dir.path(), {}});
    // A file with nothing to repair exits 0 and still gets a copy, and its JSON line is pinned
    // byte for byte.
    EXPECT_EQ(clean.exit_code, 0) << clean.err;
    EXPECT_EQ(clean.out, "{\"file\":\"clean.pdf\",\"output\":\"clean_fixed.pdf\",\"repaired\":0,\"left\":0,"
                         "\"by_source\":{\"glyph_name\":0,\"font_cmap\":0,\"symbol_table\":0,\"blank_space\":0,"
                         "\"recognised\":0,\"user\":0},\"fonts_changed\":0,\"corrected_beyond_findings\":0,"
                         "\"corrected_by_user\":0,\"corrected_misread\":0,\"unread_misread\":0,\"fonts_left\":[],"
                         "\"recognition_stopped\":false,\"reading_stopped\":false,\"check_stopped\":false}\n");
    EXPECT_TRUE(scan_pdf(dir.file("clean_fixed.pdf")).findings.empty());

    // A glyph that prints nothing is left as it was, and counts.
    const std::string path = dir.file("nada.v2.pdf");
    write_notdef(path);
    const std::string before = read_file(path);
    // Run with an absolute path and no directory: the copy lands beside the original under the
    // name repair_output_path gives.
    const CliRun run = run_cli({"repair", "--json", path});
    // Status 1 since one symbol is left unrepaired; err stays empty because that is no error.
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(run.err, "");
    const Json j = repair_json(run);
    EXPECT_EQ(j.at("file").get<std::string>(), path);
    EXPECT_EQ(j.at("output").get<std::string>(), dir.file("nada.v2_fixed.pdf"));
    EXPECT_EQ(j.at("output").get<std::string>(), repair_output_path(path));
    EXPECT_EQ(cli::json_line(j.at("repaired")), "0");
    EXPECT_EQ(cli::json_line(j.at("left")), "1");
    EXPECT_EQ(sum_by_source(j), 0);
    // The original is untouched and the copy keeps exactly the original's findings.
    EXPECT_EQ(read_file(path), before);
    EXPECT_EQ(scan_pdf(j.at("output").get<std::string>()).findings, scan_pdf(path).findings);
}

TEST(CliRepair, ASymbolFontBulletReadsAsABulletInTheCopy)
{
    TempDir dir;
    write_bullet_and_notdef(dir.file("lista.pdf"));
    const CliRun run = run_cli({"repair", "--json", "lista.pdf"}, {dir.path(), {}});
    EXPECT_EQ(run.exit_code, 1) << run.err;  // the glyph that prints nothing is left
    const Json j = repair_json(run);
    EXPECT_EQ(cli::json_line(j.at("repaired")), "1");
    EXPECT_EQ(cli::json_line(j.at("left")), "1");
    EXPECT_EQ(cli::json_line(j.at("fonts_changed")), "1");
    // Its glyph name and the Symbol table both know it: either may count it.
    EXPECT_EQ(sum_by_source(j), 1);
    EXPECT_EQ(j.at("by_source").at("glyph_name").get<double>() + j.at("by_source").at("symbol_table").get<double>(), 1);

    std::string error;
    const auto chars = reader::chars_with_mupdf(dir.file("lista_fixed.pdf"), error);
    ASSERT_TRUE(chars) << error;
    // One page with two characters: the bullet now reads as 0x2022, and the glyph that prints
    // nothing still reads as its original 0xF082.
    ASSERT_EQ(chars->size(), 1u);
    ASSERT_EQ(chars->at(0).size(), 2u);
    EXPECT_EQ(chars->at(0)[0].cp, 0x2022);
    EXPECT_EQ(chars->at(0)[1].cp, 0xF082);
    const Findings original = scan_pdf(dir.file("lista.pdf")).findings;
    // Only the original's second finding survives in the copy.
    EXPECT_EQ(scan_pdf(dir.file("lista_fixed.pdf")).findings, Findings{original.at(1)});

    // The text line, and the exit status once nothing is left.
    write_symbol_bullet(dir.file("punto.pdf"));
    const struct {
        const char *file;
        int exit_code;
        std::string out;
    } lines[] = {
        {"lista.pdf", 1, "lista.pdf: 1 símbolo(s) reparado(s) en 1 fuente(s), 1 sin reparar  →  lista_fixed.pdf\n"},
        {"punto.pdf", 0, "punto.pdf: 1 símbolo(s) reparado(s) en 1 fuente(s)  →  punto_fixed.pdf\n"},
    };
    // The exit status is 1 while a symbol is left and 0 once none is, and only the first text line
    // names what is left.
    for (const auto &line : lines) {
        const CliRun text = run_cli({"repair", line.file}, {dir.path(), {}});
        EXPECT_EQ(text.exit_code, line.exit_code) << line.file;
        EXPECT_EQ(text.out, line.out);
    }
}

// ZapfDingbats' a202 and a71, which MuPDF reads as "Ê" and "G", are no
// findings; the copy corrects them, and says so apart.
TEST(CliRepair, CharactersCorrectedBeyondTheFindingsAreCountedApart)
{
    TempDir dir;
    // Picks the fixture by its name; if none matched, no dingbats.pdf is written and the run below
    // fails.
    for (const testing::FontCase &c : testing::font_cases(ORVESSA_FONT_FIXTURES))
        if (c.name == "a ZapfDingbats font")
            testing::write_file(dir.file("dingbats.pdf"), c.bytes);
    const CliRun run = run_cli({"repair", "--json", "dingbats.pdf"}, {dir.path(), {}});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const Json j = repair_json(run);
    // Both characters count as repaired and as corrected beyond the findings, and none as
    // corrected by the user.
    EXPECT_EQ(cli::json_line(j.at("repaired")), "2");
    EXPECT_EQ(cli::json_line(j.at("corrected_beyond_findings")), "2");
    EXPECT_EQ(cli::json_line(j.at("corrected_by_user")), "0");
    const CliRun text = run_cli({"repair", "dingbats.pdf"}, {dir.path(), {}});
    EXPECT_EQ(text.out, "dingbats.pdf: 2 símbolo(s) reparado(s) en 1 fuente(s), 2 caracteres corregidos más allá de "
                        "los hallazgos  →  dingbats_fixed.pdf\n");
}

// Without --plan the line is byte for byte what it always was; with it,
// each finding gains its two fields at its end and nothing else changes.
TEST(CliScanPlan, AddsPrintsAndRepairToEachFindingOnlyWhenAsked)
{
    TempDir dir;
    write_bullet_and_notdef(dir.file("lista.pdf"));
    // The same file is scanned with and without --plan, so the two outputs can be compared field
    // by field and byte for byte.
    const CliRun plain = run_cli({"scan", "--json", "lista.pdf"}, {dir.path(), {}});
    const CliRun planned = run_cli({"scan", "--json", "--plan", "lista.pdf"}, {dir.path(), {}});
    EXPECT_EQ(plain.exit_code, 1);
    EXPECT_EQ(planned.exit_code, 1);
    EXPECT_EQ(planned.err, "");
    ASSERT_EQ(plain.out_lines().size(), 1u) << plain.out;
    ASSERT_EQ(planned.out_lines().size(), 1u) << planned.out;

    const Json p = parse_json(plain.out_lines()[0]);
    for (const Json &f : p.at("findings"))
        EXPECT_EQ(keys_of(f), (std::vector<std::string>{"page", "code", "bbox"}));
    const Json j = parse_json(planned.out_lines()[0]);
    // --plan adds nothing at the top level, only inside each finding.
    EXPECT_EQ(keys_of(j), keys_of(p));
    ASSERT_EQ(j.at("findings").size(), 2u);
    for (const Json &f : j.at("findings")) {
        EXPECT_EQ(keys_of(f), (std::vector<std::string>{"page", "code", "bbox", "prints", "repair"}));
        EXPECT_TRUE(f.at("prints").is_boolean());
        EXPECT_TRUE(f.at("repair").is_string() || f.at("repair").is_null());
    }
    // Stripping the two added fields must give back the plain scan's exact output.
    EXPECT_EQ(without_plan_fields(planned.out), plain.out);
}

TEST(CliScanPlan, TellsWhatEachGlyphPrintsAndWillReadAs)
{
    TempDir dir;
    write_bullet_and_notdef(dir.file("lista.pdf"));
    const CliRun run = run_cli({"scan", "--json", "--plan", "lista.pdf"}, {dir.path(), {}});
    ASSERT_EQ(run.out_lines().size(), 1u) << run.out;
    const Json line = parse_json(run.out_lines()[0]);
    const Json &found = line.at("findings");
    ASSERT_EQ(found.size(), 2u);
    // The first finding prints and will read as a bullet; the second prints nothing, so its repair
    // is null.
    EXPECT_EQ(found[0].at("code").get<std::string>(), "U+F0B7");
    EXPECT_TRUE(found[0].at("prints").get<bool>());
    ASSERT_TRUE(found[0].at("repair").is_string());
    EXPECT_EQ(found[0].at("repair").get<std::string>(), "\xE2\x80\xA2");
    EXPECT_EQ(found[1].at("code").get<std::string>(), "U+F082");
    EXPECT_FALSE(found[1].at("prints").get<bool>());
    EXPECT_TRUE(found[1].at("repair").is_null());

    // The text form counts only the first as reparable.
    EXPECT_EQ(run_cli({"scan", "--plan", "lista.pdf"}, {dir.path(), {}}).out,
              "lista.pdf: 2 símbolo(s) en 1 de 1 página(s), más frecuente U+F0B7, 1 reparable(s)\n");
}

// A font that names none of its glyphs reads as U+FFFD throughout, and only its shapes
// tell its text.
TEST(CliRepair, ProgressSaysWhileGlyphsAreRecognised)
{
    TempDir dir;
    FontFixtureOptions o;
    // One sample page is enough for recognition to run.
    o.pages = {sample_pages().front()};
    write_file(dir.file("prosa.pdf"), make_font_fixture(o).bytes);

    const std::string note = ": Reconociendo glifos\xE2\x80\xA6 ";
    const std::vector<std::string> commands[] = {{"repair", "prosa.pdf"}, {"scan", "--plan", "prosa.pdf"}};
    for (const std::vector<std::string> &args : commands) {
        SCOPED_TRACE(args[0]);
        // This run passes true as the third field, and its stderr carries the progress; the piped
        // run without it must show none.
        const CliRun tty = run_cli(args, {dir.path(), {}, true});
        EXPECT_NE(tty.exit_code, 2) << tty.err;
        EXPECT_EQ(tty.out_lines().size(), 1u) << tty.out;
        // Progress redraws one line: each update starts with a carriage return and
        // erase-to-end-of-line, the last one clears it, and no newline is ever written.
        EXPECT_TRUE(tty.err.starts_with("\r\033[K[0/1] prosa.pdf" + note)) << ::testing::PrintToString(tty.err);
        EXPECT_TRUE(tty.err.ends_with("\r\033[K")) << ::testing::PrintToString(tty.err);
        EXPECT_EQ(tty.err.find('\n'), std::string::npos);

        const CliRun piped = run_cli(args, {dir.path(), {}});
        EXPECT_EQ(piped.err, "");
        // Progress changes only stderr, so stdout is the same either way.
        EXPECT_EQ(piped.out, tty.out);
    }
    // A scan without a plan recognises nothing, and a lone file has no count to show.
    EXPECT_EQ(run_cli({"scan", "prosa.pdf"}, {dir.path(), {}, true}).err, "");
}

} // namespace
} // namespace orvessa::testing
