// orvessa-cli report: the page from the command's own lines, how lines of
// one file from several runs add up, and input that must be refused.

#include "error.h"
#include "html.h"
#include "result_lines.h"
#include "results_page.h"

#include "hostile.h"
#include "pdf_writer.h"
#include "run_cli.h"

#include <gtest/gtest.h>

#include <regex>

namespace orvessa::testing {
namespace {

using cli::Results;

std::size_t occurrences(const std::string &text, const std::string &what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The number a card shows above its label.
std::string card(const std::string &page, const std::string &label)
{
    const std::regex card("<b>([^<]*)</b>" + label + "</div>");
    std::smatch m;
    return std::regex_search(page, m, card) ? m[1].str() : "(sin tarjeta)";
}

// Every link of a page lands on one row of it; returns how many links.
std::size_t links_that_land(const std::string &page)
{
    const std::regex link("href=\"([^\"]*)\"");
    std::size_t links = 0;
    for (std::sregex_iterator it(page.begin(), page.end(), link), end; it != end; ++it, ++links) {
        const std::string target = (*it)[1].str();
        EXPECT_EQ(target[0], '#') << target;
        EXPECT_EQ(occurrences(page, "id=\"" + target.substr(1) + "\""), 1u) << target;
    }
    return links;
}

TEST(CliReport, PageFromScanCleanAndErrorLines)
{
    TempDir dir;
    PdfWriter dirty;
    dirty.add_text_page(U"a\uE001b\uFFFD c\uE001 \u0007");
    dirty.producer = U"Productor <b>& \u00F1";
    dirty.save(dir.file("dirty.pdf"));
    PdfWriter clean;
    clean.add_text_page(U"todo en orden");
    clean.save(dir.file("clean.pdf"));
    // A name that markup would break, failing because it is no PDF.
    const std::string hostile = "<img src=x onerror=alert(1)>\".pdf";
    write_file(dir.file(hostile), "no es un PDF");

    // The scan's lines as a results file holds them, with its own keys.
    const CliRun scan =
        run_cli({"scan", "--results", "scan.jsonl", "dirty.pdf", "clean.pdf", hostile}, {dir.path(), {}});
    ASSERT_EQ(scan.exit_code, 2) << scan.err;
    const CliRun cleaned = run_cli({"clean", "--json", "./dirty.pdf"}, {dir.path(), {}});
    write_file(dir.file("clean.jsonl"), cleaned.out);

    const CliRun report = run_cli({"report", "scan.jsonl", "clean.jsonl", "-o", "page.html"}, {dir.path(), {}});
    ASSERT_EQ(report.exit_code, 0) << report.err;
    EXPECT_EQ(report.out + report.err, "");
    const std::string page = read_file(dir.file("page.html"));

    EXPECT_EQ(card(page, "archivos"), "3");  // "./dirty.pdf" is dirty.pdf
    EXPECT_EQ(card(page, "con símbolos"), "1");
    EXPECT_EQ(card(page, "símbolos"), "4");
    EXPECT_EQ(card(page, "fallidos"), "1");
    EXPECT_NE(page.find("<title>U+FFFD…: 1</title>"), std::string::npos);
    EXPECT_NE(page.find("<title>Uso privado: 2</title>"), std::string::npos);
    EXPECT_NE(page.find("<title>Control: 1</title>"), std::string::npos);
    EXPECT_NE(page.find("Productor &lt;b&gt;&amp; ñ"), std::string::npos);

    // Self-contained: no script, nothing loaded, every link to an anchor
    // of the page itself, and the hostile name only as text.
    for (const char *outside : {"<script", "<img", "<link", "<iframe", "<object", "@import", "url(", "http"})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;&quot;.pdf"), std::string::npos);
    EXPECT_GE(links_that_land(page), 2u);  // the failed file and the producer's
}

// An archive's page lists the files with the most symbols and links only
// to those it lists.
TEST(CliReport, ManyFilesListTheWorstAndLinkOnlyToTheirRows)
{
    std::string text;
    for (int i = 0; i < 2500; ++i) {
        const std::string file = "f" + std::to_string(i) + ".pdf";
        text += i % 5 == 0 ? R"({"file":")" + file + R"(","error":"x"})" + "\n"
                           : R"({"file":")" + file + R"(","output":"o","repaired":)" + std::to_string(i) +
                                 R"(,"left":0,"producer":"P"})" + "\n";
    }
    Results r;
    r.read(text, "r.jsonl");
    const std::string page = cli::results_page(r, {{"r.jsonl"}, {}});
    EXPECT_EQ(occurrences(page, "<tr id="), 2000u);
    EXPECT_NE(page.find("<tr id=\"f2500\">"), std::string::npos);  // the most symbols
    EXPECT_EQ(page.find("<tr id=\"f1\">"), std::string::npos);     // failed, and last
    EXPECT_NE(page.find("y 500 más"), std::string::npos);
    // The producers' table names f0.pdf to f4.pdf; f0.pdf failed, has no
    // row, and is named without a link.
    EXPECT_EQ(links_that_land(page), 4u);
    EXPECT_NE(page.find("<span class=\"path\">f0.pdf</span>"), std::string::npos);
}

// Lines as the results of several runs hold them; the page's figures for each.
TEST(CliReport, LinesOfOneFileAddUp)
{
    const std::string scan = R"({"file":"a.pdf","pages":2,"count":2,"pages_affected":1,"top_code":"U+F0B7",)"
                             R"("findings":[{"page":1,"code":"U+F0B7"},{"page":1,"code":"U+FFFD"}]})";
    const std::string repair = R"({"file":"./a.pdf","output":"a_fixed.pdf","repaired":1,"left":1})";
    const std::string failed = R"({"file":"a.pdf","error":"tiempo agotado"})";
    const std::string glyph = R"({"file":"a.pdf","font":7,"font_name":"SymbolMT","code":"00B7","findings":1})";

    struct Case {
        std::vector<std::string> lines;
        long long findings;
        bool failed;
        long long repaired;
    } const cases[] = {
        {{scan}, 2, false, 0},
        {{scan, repair}, 2, false, 1},
        {{failed, scan}, 2, false, 0},  // a later run answered it
        {{scan, failed}, 2, true, 0},   // a later run failed on it
        {{repair, repair}, 2, false, 1},
        {{glyph, glyph}, 1, false, 0},  // one glyph, read twice
    };
    for (const Case &c : cases) {
        std::string text;
        for (const std::string &l : c.lines)
            text += l + "\n\n";
        Results r;
        r.read(text, "r.jsonl");
        ASSERT_EQ(r.files().size(), 1u) << text;
        const cli::FileResults &f = r.files()[0];
        EXPECT_EQ(f.findings(), c.findings) << text;
        EXPECT_EQ(f.failed(), c.failed) << text;
        EXPECT_EQ(f.repaired.value_or(0), c.repaired) << text;
        EXPECT_EQ(f.first.line, 1u);
    }
}

TEST(CliReport, RefusesWhatTheCommandDoesNotWriteNamingTheLine)
{
    const std::string good = R"({"file":"a.pdf","error":"x"})";
    const std::string deep = R"({"file":"a.pdf","error":"x","more":)" + std::string(200, '[') + std::string(200, ']') + "}";
    const char *const bad[] = {
        "a.pdf: sin símbolos corruptos (1 página(s))",
        "[1,2]",
        R"({"error":"x"})",
        R"({"file":"","error":"x"})",
        R"({"file":7,"error":"x"})",
        R"({"file":"a.pdf","error":"x","error":"y"})",
        R"({"file":"a.pdf","output":"b","repaired":-1,"left":0})",
        R"({"file":"a.pdf","output":"b","repaired":1.5,"left":0})",
        R"({"file":"a.pdf","output":"b","repaired":1e300,"left":0})",
        R"({"file":"a.pdf","output":"b","removed":99999999999999999999,"remaining":0})",
        R"({"file":"a.pdf","output":"b","removed":32e666,"remaining":0})",
        R"({"file":"a.pdf","pages":1,"count":2,"findings":[{"code":"U+FFFD"}]})",
        R"({"file":"a.pdf","pages":1,"count":1,"findings":[{"code":"U+0041"}]})",
        R"({"file":"a.pdf","pages":1,"count":1,"findings":[{"code":"U+fffd"}]})",
        R"({"file":"a.pdf","pages":1,"count":1,"findings":[7]})",
        R"({"file":"a.pdf","pages":"1"})",
        "{\"file\":\"a\xFF.pdf\",\"error\":\"x\"}",
        "{\"file\":\"a.pdf\",\"error\":\"x\"} {}",
        R"({"file":"a.pdf","error":"x")",
    };
    for (const std::string line : bad) {
        Results r;
        try {
            r.read(good + "\n" + line + "\n", "r.jsonl");
            ADD_FAILURE() << "accepted: " << line;
        } catch (const Error &e) {
            EXPECT_EQ(std::string(e.what()).rfind("r.jsonl, línea 2: ", 0), 0u) << e.what();
        }
    }
    Results r;
    EXPECT_THROW(r.read(deep + "\n", "r.jsonl"), Error);

    // The last line of a run that was killed, cut or filled with NUL bytes,
    // is dropped and said so; a whole one is kept.
    for (const std::string &cut : {std::string(R"({"file":"b.pdf","err)"), std::string(40, '\0')}) {
        Results kept;
        EXPECT_TRUE(kept.read(good + "\n" + cut, "r.jsonl"));
        EXPECT_EQ(kept.files().size(), 1u);
    }
    Results whole;
    EXPECT_FALSE(whole.read(good + "\n" + R"({"file":"b.pdf","error":"x"})", "r.jsonl"));
    EXPECT_EQ(whole.files().size(), 2u);

    // The command: exit status 2, the message, and no page.
    TempDir dir;
    write_file(dir.file("r.jsonl"), good + "\n" + bad[0] + "\n");
    const CliRun run = run_cli({"report", "-o", dir.file("page.html"), dir.file("r.jsonl")});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("r.jsonl, línea 2: JSON no válido"), std::string::npos) << run.err;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"r.jsonl"});
}

TEST(CliReport, EscapesEverythingPutIntoThePage)
{
    EXPECT_EQ(cli::html::escape("<a href='x'>\"&\"</a>"), "&lt;a href=&#39;x&#39;&gt;&quot;&amp;&quot;&lt;/a&gt;");
    // Controls and bytes that are not UTF-8 become U+FFFD; letters stay.
    EXPECT_EQ(cli::html::escape("a\x01\x1B\xC2\x85\xFF\xE2\x82ñ\t"), "a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDñ\t");
    EXPECT_EQ(cli::html::number(1234567), "1\u202F234\u202F567");
}

} // namespace
} // namespace orvessa::testing
