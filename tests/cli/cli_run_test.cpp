/*
 * Runs the orvessa-cli commands scan, clean and repair end to end through run_cli, on PDFs built
 * with PdfWriter inside fresh temporary folders, and checks exit status, exact stdout and what
 * reaches stderr. Small helpers write a clean and a dirty fixture and pull the "file" field out of
 * each JSON line, so several tests can compare the order in which files are reported. JSON output
 * is checked against the engine's own scan_pdf and clean_output_path, which makes the library the
 * reference the CLI must agree with. Other cases cover argument parsing, folder traversal,
 * parallel jobs, the terminal progress line, locale and name escaping.
 */
#include "clean.h"
#include "scan.h"

#include "json_reader.h"
#include "pdf_writer.h"
#include "repair_fixtures.h"
#include "run_cli.h"

#include "orvessa/version.h"

#include <gtest/gtest.h>
#include <mupdf/fitz/version.h>

#include <clocale>
#include <filesystem>

namespace orvessa::testing {
namespace {

namespace fs = std::filesystem;
using cli::Json;
using cli::parse_json;

// Compares against '0'..'9' directly, so the answer does not depend on the process locale.
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// A number as -?[0-9]+\.[0-9]: exactly one decimal.
bool has_one_decimal(const std::string &s)
{
    // Skips one leading minus sign. Trace: "-12.5" gives start 1 and dot 3, and 3 + 2 equals the
    // size 5 with '5' a digit, so it is true; "12.50" fails because 2 + 2 is not 5.
    const std::size_t start = !s.empty() && s[0] == '-' ? 1 : 0;
    const std::size_t dot = s.find('.', start);
    // Refuses a missing dot, an empty integer part as in ".5", more or fewer than one character
    // after the dot, and a non-digit there.
    if (dot == std::string::npos || dot == start || dot + 2 != s.size() || !is_digit(s[dot + 1]))
        return false;
    // The integer part must be digits only, so "1-2.5" or "1e3.5" is refused.
    for (std::size_t i = start; i < dot; ++i)
        if (!is_digit(s[i]))
            return false;
    return true;
}

// Three findings on page 2 of 2: U+E001 twice, U+FFFD once.
void write_dirty(const std::string &path)
{
    // The first page is kept plain so the three findings sit on page 2 of 2, which the human lines
    // below expect as "en 1 de 2 página(s)".
    PdfWriter w;
    w.add_text_page(U"nada raro");
    w.add_text_page(U"a\uE001b\uFFFD c\uE001");
    w.save(path);
}

void write_clean(const std::string &path)
{
    PdfWriter w;
    w.add_text_page(U"todo en orden");
    w.save(path);
}

// Parses each stdout line as JSON and keeps its "file" value in line order, which is how tests
// check the order of the reports.
std::vector<std::string> json_files(const CliRun &run)
{
    std::vector<std::string> files;
    for (const std::string &line : run.out_lines())
        files.push_back(parse_json(line).at("file").get<std::string>());
    return files;
}

TEST(CliScan, JsonLineHoldsEveryFindingWithItsRoundedBox)
{
    TempDir dir;
    PdfWriter w;
    w.add_text_page(U"limpio");
    w.add_text_page(U"x\uE001y\u0003");
    w.add_text_page(U"\uF0B7 z \uE001");
    const std::string path = dir.file("report.pdf");
    w.save(path);

    // Findings with no failed file give exit status 1, and nothing goes to stderr.
    const CliRun run = run_cli({"scan", "--json", path});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.out_lines().size(), 1u) << run.out;
    const Json j = parse_json(run.out_lines()[0]);
    // Serialising the parsed value again must give the same bytes, so json_line on any member
    // below shows exactly how the CLI wrote it.
    EXPECT_EQ(cli::json_line(j), run.out_lines()[0]);  // so the parsed boxes show the line's bytes

    // The order of the keys is checked as well as their presence.
    EXPECT_EQ(keys_of(j), (std::vector<std::string>{"file", "pages", "count", "pages_affected",
                                                "top_code", "findings"}));
    EXPECT_EQ(j.at("file").get<std::string>(), path);
    EXPECT_EQ(cli::json_line(j.at("pages")), "3");
    // Page 2 holds U+E001 and U+0003 and page 3 holds U+F0B7 and U+E001, so the count is 4 over 2
    // pages, and U+E001, seen twice, is the top code.
    EXPECT_EQ(cli::json_line(j.at("count")), "4");
    EXPECT_EQ(cli::json_line(j.at("pages_affected")), "2");
    EXPECT_EQ(j.at("top_code").get<std::string>(), "U+E001");

    // The engine's own boxes are the reference; the CLI must write them
    // with exactly one decimal.
    const Findings expected = scan_pdf(path).findings;
    const Json &found = j.at("findings");
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const Json &f = found[i];
        EXPECT_EQ(keys_of(f), (std::vector<std::string>{"page", "code", "bbox"}));
        EXPECT_EQ(f.at("page").get<double>(), expected[i].page);
        EXPECT_EQ(f.at("code").get<std::string>(), code_label(expected[i].codepoint));
        const Box &b = expected[i].bbox;
        const double want[4] = {b.x0, b.y0, b.x1, b.y1};
        ASSERT_EQ(f.at("bbox").size(), 4u);
        for (int k = 0; k < 4; ++k) {
            // The text must have exactly one decimal and must also parse back to the engine's
            // double, so the CLI neither drops nor adds digits.
            EXPECT_TRUE(has_one_decimal(cli::json_line(f.at("bbox").at(k)))) << f.at("bbox").at(k);
            EXPECT_EQ(f.at("bbox").at(k).get<double>(), want[k]);
        }
    }
    // Findings keep page order and order within a page: page 2 gives U+E001 and then U+0003, and
    // the fourth finding is on page 3.
    EXPECT_EQ(found[0].at("code").get<std::string>(), "U+E001");
    EXPECT_EQ(found[1].at("code").get<std::string>(), "U+0003");
    EXPECT_EQ(cli::json_line(found[3].at("page")), "3");
}

TEST(CliScan, CleanFileHasNullTopCodeAndExitsZero)
{
    TempDir dir;
    write_clean(dir.file("ok.pdf"));
    const CliRun run = run_cli({"scan", "--json", dir.file("ok.pdf")});
    // The whole line is compared, so a clean file writes a null top_code, an empty findings array
    // and exit status 0.
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "{\"file\":\"" + dir.file("ok.pdf") +
                           "\",\"pages\":1,\"count\":0,\"pages_affected\":0,\"top_code\":null,"
                           "\"findings\":[]}\n");
}

TEST(CliClean, JsonLineAndCopyAtTheDerivedPath)
{
    TempDir dir;
    // A name with two dots shows that only the last extension is replaced: informe.v2.pdf becomes
    // informe.v2_clean.pdf.
    const std::string path = dir.file("informe.v2.pdf");
    write_dirty(path);

    const CliRun run = run_cli({"clean", "--json", path});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    ASSERT_EQ(run.out_lines().size(), 1u) << run.out;
    const Json j = parse_json(run.out_lines()[0]);
    EXPECT_EQ(keys_of(j), (std::vector<std::string>{"file", "output", "removed", "remaining",
                                                "remaining_reasons", "pages_restored"}));
    EXPECT_EQ(keys_of(j.at("remaining_reasons")),
              (std::vector<std::string>{"no_glyph", "not_reached", "would_change_page", "page_restored",
                                        "page_misread"}));
    EXPECT_EQ(j.at("file").get<std::string>(), path);
    EXPECT_EQ(j.at("output").get<std::string>(), dir.file("informe.v2_clean.pdf"));
    // The CLI's output path must agree with the library's clean_output_path.
    EXPECT_EQ(j.at("output").get<std::string>(), clean_output_path(path));
    // All three findings written by write_dirty are removed and none remain.
    EXPECT_EQ(cli::json_line(j.at("removed")), "3");
    EXPECT_EQ(cli::json_line(j.at("remaining")), "0");
    EXPECT_TRUE(j.at("pages_restored").is_array());
    EXPECT_TRUE(j.at("pages_restored").empty());

    // The copy is really clean, by the CLI's own scan.
    EXPECT_EQ(run_cli({"scan", dir.file("informe.v2_clean.pdf")}).exit_code, 0);
}

// Human output, exit status and where each line goes. Every case runs in a
// fresh folder holding clean.pdf, dirty.pdf, fake.pdf (not a PDF) and
// nada.pdf (a glyph that prints nothing, repair_fixtures.h); missing.pdf
// does not exist. What a plan repairs is in cli_repair_test.cpp.
TEST(CliExitStatus, FollowsTheWorstFile)
{
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string out;         // exact
        std::string err_prefix;  // each stderr line starts so, in this order
    };
    // A failing file raises the status to 2 even when other files succeed, and their lines still
    // appear on stdout; a glyph left unrepaired by repair raises it to 1; clean on an already
    // clean file still writes its copy.
    const Case cases[] = {
        {{"scan", "clean.pdf"}, 0, "clean.pdf: sin símbolos corruptos (1 página(s))\n", ""},
        {{"scan", "dirty.pdf"}, 1,
         "dirty.pdf: 3 símbolo(s) en 1 de 2 página(s), más frecuente U+E001\n", ""},
        {{"scan", "clean.pdf", "dirty.pdf"}, 1,
         "clean.pdf: sin símbolos corruptos (1 página(s))\n"
         "dirty.pdf: 3 símbolo(s) en 1 de 2 página(s), más frecuente U+E001\n",
         ""},
        {{"scan", "missing.pdf"}, 2, "", "missing.pdf: Error: "},
        {{"scan", "dirty.pdf", "fake.pdf"}, 2,
         "dirty.pdf: 3 símbolo(s) en 1 de 2 página(s), más frecuente U+E001\n",
         "fake.pdf: Error: "},
        {{"clean", "dirty.pdf"}, 0, "dirty.pdf: 3 símbolo(s) eliminado(s)  →  dirty_clean.pdf\n",
         ""},
        {{"clean", "clean.pdf"}, 0, "clean.pdf: 0 símbolo(s) eliminado(s)  →  clean_clean.pdf\n",
         ""},
        {{"clean", "missing.pdf", "dirty.pdf"}, 2,
         "dirty.pdf: 3 símbolo(s) eliminado(s)  →  dirty_clean.pdf\n", "missing.pdf: Error: "},
        {{"repair", "clean.pdf"}, 0, "clean.pdf: 0 símbolo(s) reparado(s)  →  clean_fixed.pdf\n", ""},
        {{"repair", "nada.pdf", "clean.pdf"}, 1,
         "nada.pdf: 0 símbolo(s) reparado(s), 1 sin reparar  →  nada_fixed.pdf\n"
         "clean.pdf: 0 símbolo(s) reparado(s)  →  clean_fixed.pdf\n",
         ""},
        {{"repair", "clean.pdf", "fake.pdf"}, 2,
         "clean.pdf: 0 símbolo(s) reparado(s)  →  clean_fixed.pdf\n", "fake.pdf: Error: "},
        {{"scan", "--plan", "clean.pdf"}, 0, "clean.pdf: sin símbolos corruptos (1 página(s))\n", ""},
        {{"scan", "--plan", "nada.pdf"}, 1,
         "nada.pdf: 1 símbolo(s) en 1 de 1 página(s), más frecuente U+F082, 0 reparable(s)\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // Each case gets a new folder so copies written by an earlier case, such as
        // dirty_clean.pdf, cannot change the next one.
        TempDir dir;
        write_clean(dir.file("clean.pdf"));
        write_dirty(dir.file("dirty.pdf"));
        write_file(dir.file("fake.pdf"), "not a PDF at all\n");
        write_notdef(dir.file("nada.pdf"));

        const CliRun run = run_cli(c.args, {dir.path(), {}});
        EXPECT_EQ(run.exit_code, c.exit_code);
        EXPECT_EQ(run.out, c.out);
        // With an expected error, stderr must start with the prefix and hold exactly one newline,
        // that is one line only.
        if (c.err_prefix.empty())
            EXPECT_EQ(run.err, "");
        else
            EXPECT_TRUE(run.err.starts_with(c.err_prefix) &&
                        std::count(run.err.begin(), run.err.end(), '\n') == 1)
                << run.err;
    }
}

TEST(CliFailure, JsonLineHasFileAndError)
{
    TempDir dir;
    // A file with a PDF header and nothing after it, a second kind of failing input beside a path
    // that does not exist.
    write_file(dir.file("fake.pdf"), "%PDF-1.4 and then nothing\n");
    write_dirty(dir.file("dirty.pdf"));
    for (const char *command : {"scan", "clean", "repair"}) {
        SCOPED_TRACE(command);
        const CliRun run = run_cli(
            {command, "--json", dir.file("missing.pdf"), dir.file("fake.pdf"), dir.file("dirty.pdf")});
        EXPECT_EQ(run.exit_code, 2);
        // With --json a failure is written as a JSON line on stdout, and stderr stays empty.
        EXPECT_EQ(run.err, "");
        const auto lines = run.out_lines();
        ASSERT_EQ(lines.size(), 3u) << run.out;
        for (const char *name : {"missing.pdf", "fake.pdf"}) {
            // The missing file is on the first line and fake.pdf on the second, matching the order
            // of the arguments.
            const Json j = parse_json(lines[name[0] == 'm' ? 0 : 1]);
            EXPECT_EQ(keys_of(j), (std::vector<std::string>{"file", "error"}));
            EXPECT_EQ(j.at("file").get<std::string>(), dir.file(name));
            EXPECT_FALSE(j.at("error").get<std::string>().empty());
        }
        // No copy with either suffix is left behind for an input that failed.
        for (const char *copy : {"missing_clean.pdf", "fake_clean.pdf", "missing_fixed.pdf", "fake_fixed.pdf"})
            EXPECT_FALSE(fs::exists(dir.file(copy))) << copy;
    }
}

TEST(CliUsage, BadArgumentsExitTwoWithUsageOnStderr)
{
    // Covers no command, no paths, an unknown command, --jobs that is zero, not a number, negative
    // or without a value, --timeout that is negative or fractional, an option with extra letters
    // after a real name, an unknown option, a path that starts with '-', and --plan outside scan.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"scan"},
        {"clean", "--json"},
        {"analyse", "a.pdf"},
        {"scan", "--jobs", "0", "a.pdf"},
        {"scan", "--jobs", "dos", "a.pdf"},
        {"scan", "--jobs=-1", "a.pdf"},
        {"scan", "a.pdf", "--jobs"},
        {"scan", "--timeout", "-1", "a.pdf"},
        {"scan", "--timeout=1.5", "a.pdf"},
        {"scan", "--timeoutx=1", "a.pdf"},
        {"scan", "--frob", "a.pdf"},
        {"scan", "-x.pdf"},
        {"repair"},
        {"repair", "--json", "--timeout"},
        {"clean", "--plan", "a.pdf"},
        {"repair", "a.pdf", "--plan"},
    };
    for (const auto &args : bad) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const CliRun run = run_cli(args);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.out, "");
        // Every refusal prints the usage text on stderr and nothing on stdout.
        EXPECT_NE(run.err.find("Uso: orvessa-cli scan"), std::string::npos) << run.err;
    }
}

TEST(CliUsage, HelpAndVersionExitZeroWhereverTheyStand)
{
    const std::string help = "Uso: orvessa-cli scan";
    // Built by joining string literals with the ORVESSA_VERSION and FZ_VERSION macros, so the line
    // must name both versions exactly.
    const std::string version = "orvessa-cli " ORVESSA_VERSION " (MuPDF " FZ_VERSION ")\n";
    const std::vector<std::pair<std::vector<std::string>, std::string>> asked = {
        {{"--help"}, help},
        {{"-h"}, help},
        {{"clean", "-h"}, help},
        {{"repair", "a.pdf", "--help"}, help},
        {{"--version"}, version},
        {{"repair", "--version"}, version},
        {{"scan", "--version"}, version},
        {{"clean", "a.pdf", "--version"}, version},
    };
    // Help and version win wherever they stand, even where the rest, as in "clean -h" with no
    // path, would otherwise be a usage error.
    for (const auto &[args, want] : asked) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const CliRun run = run_cli(args);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.err, "");
        if (want == version) {
            EXPECT_EQ(run.out, version);
        } else {
            EXPECT_TRUE(run.out.starts_with(help)) << run.out;
            // The help text must name --version, the repair synopsis and --plan.
            for (const char *named : {"\n  --version ", "\n     orvessa-cli repair [", "\n  --plan "})
                EXPECT_NE(run.out.find(named), std::string::npos) << named << "\n" << run.out;
        }
    }
}

TEST(CliArgs, DoubleDashEndsTheOptions)
{
    TempDir dir;
    // A file whose name looks like an option.
    write_dirty(dir.file("-x.pdf"));
    const CliRun run = run_cli({"scan", "--", "-x.pdf", "--json"}, {dir.path(), {}});
    EXPECT_EQ(run.exit_code, 2);  // "--json" is a file here, and there is none
    // After "--", "-x.pdf" is scanned as a file and its human line is printed.
    EXPECT_EQ(run.out, "-x.pdf: 3 símbolo(s) en 1 de 2 página(s), más frecuente U+E001\n");
    // "--json" is reported as a missing file, which gives the exit status of 2.
    EXPECT_TRUE(run.err.starts_with("--json: Error: ")) << run.err;

    // Before "--", options may also follow the paths.
    const CliRun json = run_cli({"scan", "./-x.pdf", "--json", "--timeout=5"}, {dir.path(), {}});
    EXPECT_EQ(json.exit_code, 1);
    // The path is reported exactly as given, with its leading "./".
    EXPECT_EQ(json_files(json), std::vector<std::string>{"./-x.pdf"});
}

TEST(CliFolders, SearchedRecursivelyForPdfInAnyCase)
{
    TempDir dir;
    // The tree mixes extension cases and adds names that must not be taken: notas.txt, x.pdfx and
    // a file named just "pdf".
    const fs::path top = fs::path(dir.path()) / "lote";
    fs::create_directories(top / "sub" / "hondo");
    for (const char *name : {"b.PDF", "a.pdf", "sub/c.Pdf", "sub/hondo/d.pdf", "sub/notas.txt",
                             "sub/x.pdfx", "sub/hondo/pdf"})
        write_clean((top / name).string());
    fs::create_directory_symlink(top, top / "sub" / "bucle");  // a loop back up
    write_dirty(dir.file("fuera.pdf"));
    // A link to a PDF outside the folder, which is followed and reported under the link's own
    // name.
    fs::create_symlink(dir.file("fuera.pdf"), top / "enlace.pdf");
    write_dirty(dir.file("sin-extension"));

    // A folder gives its PDFs sorted by name at each level; a file named
    // explicitly counts whatever its name; a file reached twice counts once.
    const CliRun run = run_cli({"scan", "--json", "lote", "sin-extension", "lote/a.pdf"}, {dir.path(), {}});
    EXPECT_EQ(run.exit_code, 1);
    // b.PDF and c.Pdf are taken whatever the case of the extension; the loop through "bucle" adds
    // nothing more; sin-extension counts only because it is named; lote/a.pdf, named again,
    // appears once; the dirty files give exit status 1.
    EXPECT_EQ(json_files(run), (std::vector<std::string>{"lote/a.pdf", "lote/b.PDF",
                                                         "lote/enlace.pdf", "lote/sub/c.Pdf",
                                                         "lote/sub/hondo/d.pdf", "sin-extension"}));
}

TEST(CliFolders, CleanAndRepairDoNotTakeUpTheirOwnCopies)
{
    struct Case {
        const char *command;
        std::string suffix;
        void (*write_dirty)(const std::string &);
        int exit_code;
    };
    // repair uses write_notdef, whose glyph stays unrepaired, so its status is 1 where clean's is
    // 0.
    const Case cases[] = {{"clean", "_clean", write_dirty, 0}, {"repair", "_fixed", write_notdef, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        TempDir dir;
        fs::create_directory(dir.file("lote"));
        c.write_dirty(dir.file("lote/a.pdf"));
        write_clean(dir.file("lote/B.PDF"));

        const CliRun first = run_cli({c.command, "--json", "--jobs", "2", "lote"}, {dir.path(), {}});
        EXPECT_EQ(first.exit_code, c.exit_code);
        // "B.PDF" sorts before "a.pdf" because uppercase letters come first in byte order, and the
        // first run does not list the copies it writes itself.
        EXPECT_EQ(json_files(first), (std::vector<std::string>{"lote/B.PDF", "lote/a.pdf"}));

        // A second run takes the earlier copies as inputs, and reads each
        // before the copy of its original replaces it.
        const CliRun second = run_cli({c.command, "--json", "--jobs", "2", "lote"}, {dir.path(), {}});
        EXPECT_EQ(second.exit_code, c.exit_code);
        const std::string &s = c.suffix;
        EXPECT_EQ(json_files(second), (std::vector<std::string>{"lote/B.PDF", "lote/B" + s + ".PDF",
                                                                "lote/a.pdf", "lote/a" + s + ".pdf"}));
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(dir.file("lote")))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        // The suffix goes before the extension and keeps its case, so the second run writes
        // B_clean_clean.PDF beside the earlier copies, six names in all.
        EXPECT_EQ(names, (std::vector<std::string>{"B.PDF", "B" + s + ".PDF", "B" + s + s + ".PDF",
                                                   "a.pdf", "a" + s + ".pdf", "a" + s + s + ".pdf"}));
    }
}

TEST(CliJobs, OutputKeepsTheInputOrder)
{
    TempDir dir;
    // The first file is much longer, so with two jobs the others finish first.
    PdfWriter big;
    // A thousand pages make this file take far longer than the five small ones.
    for (int p = 0; p < 1000; ++p)
        big.add_text_page(U"página \uE001 con texto de relleno para que tarde más");
    big.save(dir.file("z-grande.pdf"));
    std::vector<std::string> args{"scan", "--json", "--jobs", "2", "z-grande.pdf"};
    for (const char *name : {"e.pdf", "d.pdf", "c.pdf", "b.pdf", "a.pdf"}) {
        write_dirty(dir.file(name));
        args.push_back(name);
    }

    const CliRun two = run_cli(args, {dir.path(), {}});
    EXPECT_EQ(two.exit_code, 1);
    // Reports come out in argument order even though, with two jobs, the later files finish first.
    EXPECT_EQ(json_files(two), (std::vector<std::string>{"z-grande.pdf", "e.pdf", "d.pdf", "c.pdf",
                                                         "b.pdf", "a.pdf"}));
    EXPECT_EQ(two.err, "");  // no progress line: stderr is not a terminal
    // args[3] is the value of --jobs; with a single job the output must be byte for byte the same.
    args[3] = "1";
    EXPECT_EQ(run_cli(args, {dir.path(), {}}).out, two.out);
}

TEST(CliProgress, OnlyOnATerminalAndNeverInTheOutput)
{
    TempDir dir;
    write_clean(dir.file("a.pdf"));
    write_dirty(dir.file("b.pdf"));
    const std::string summary = "a.pdf: sin símbolos corruptos (1 página(s))\n"
                                "b.pdf: 3 símbolo(s) en 1 de 2 página(s), más frecuente U+E001\n";

    // The third field makes stderr count as a terminal, which is the only case that gets a
    // progress line.
    CliEnv tty{dir.path(), {}, true};
    const CliRun many = run_cli({"scan", "a.pdf", "b.pdf"}, tty);
    EXPECT_EQ(many.exit_code, 1);
    EXPECT_EQ(many.out, summary);
    // Drawn over itself with \r, and wiped at the end.
    EXPECT_TRUE(many.err.starts_with("\r\033[K[0/2]")) << ::testing::PrintToString(many.err);
    EXPECT_TRUE(many.err.ends_with("\r\033[K")) << ::testing::PrintToString(many.err);
    // The progress line is redrawn with \r and never ends in a newline, so it leaves nothing
    // behind in the scrollback.
    EXPECT_EQ(many.err.find('\n'), std::string::npos);

    // One file, or repair on one file, shows no progress even on a terminal.
    const CliRun one = run_cli({"scan", "a.pdf"}, tty);
    EXPECT_EQ(one.err, "");
    EXPECT_EQ(run_cli({"repair", "a.pdf"}, tty).err, "");
    const CliRun piped = run_cli({"scan", "a.pdf", "b.pdf"}, {dir.path(), {}});
    EXPECT_EQ(piped.out, summary);
    EXPECT_EQ(piped.err, "");
}

TEST(CliLocale, NumbersDoNotFollowTheUserLocale)
{
    // newlocale returns null when the locale is not installed; the handle is freed at once since
    // only its presence matters.
    if (locale_t es = ::newlocale(LC_ALL_MASK, "es_ES.UTF-8", nullptr))
        ::freelocale(es);
    else
        GTEST_SKIP() << "locale es_ES.UTF-8 is not installed (localedef -i es_ES -f UTF-8 es_ES.UTF-8)";

    TempDir dir;
    PdfWriter w;
    PageSpec &p = w.add_page();
    // A position and font size with fractions, so the boxes carry decimals that a comma locale
    // could spell differently.
    p.text.push_back({72.35, 700.25, 11.5, U"decimales \uE001\uFFFD", false});
    w.save(dir.file("doc.pdf"));

    const CliRun c = run_cli({"scan", "--json", "doc.pdf"}, {dir.path(), {{"LC_ALL", "C"}}});
    // es_ES writes a decimal comma, so identical output shows the numbers ignore the user's
    // locale.
    const CliRun es = run_cli({"scan", "--json", "doc.pdf"}, {dir.path(), {{"LC_ALL", "es_ES.UTF-8"}}});
    EXPECT_EQ(es.exit_code, 1);
    EXPECT_EQ(es.out, c.out);
    // Fractions are really there to be written wrongly.
    bool fraction = false;
    // Looks for a digit, a dot and a nonzero digit, so the comparison above is not trivially true
    // on whole numbers.
    for (std::size_t i = 1; i + 1 < c.out.size(); ++i)
        fraction = fraction || (is_digit(c.out[i - 1]) && c.out[i] == '.' && c.out[i + 1] >= '1' && c.out[i + 1] <= '9');
    EXPECT_TRUE(fraction) << c.out;
}

TEST(CliJson, FileNamesAreEscaped)
{
    TempDir dir;
    // Quote, backslash, a control character, a newline, valid UTF-8 and a
    // byte that is not UTF-8.
    const std::string name = "q\"b\\s\x01\n\xC3\xB1\xFF.pdf";
    write_clean(dir.file(name));
    const CliRun run = run_cli({"scan", "--json", name}, {dir.path(), {}});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.out_lines().size(), 1u) << run.out;
    // Everything survives the JSON round trip except the 0xFF byte, which comes back as the UTF-8
    // bytes of U+FFFD.
    EXPECT_EQ(parse_json(run.out_lines()[0]).at("file").get<std::string>(),
              "q\"b\\s\x01\n\xC3\xB1\xEF\xBF\xBD.pdf");
}

} // namespace
} // namespace orvessa::testing
