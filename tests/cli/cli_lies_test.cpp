// glyphs --verify on the lying truth set: every code whose text lies, with
// what it reads as and what it prints, as a map line repair --map takes.

#include "json.h"

#include "pdf_writer.h"
#include "run_cli.h"
#include "truth_count.h"
#include "truth_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace orvessa::testing {
namespace {

namespace fs = std::filesystem;
using cli::Json;

// A --verify line must carry exactly these keys in exactly this order, since keys_of is compared
// with the whole vector.
const std::vector<std::string> kLyingKeys = {"file",  "font",   "font_name", "code",     "findings",
                                             "pages", "prints", "text",      "source",   "votes",
                                             "agreeing", "misread", "reads", "printed"};

// Writes every document of the lying truth set into one temporary directory as its name plus .pdf,
// and runs the CLI against that directory.
struct Lies {
    TempDir dir;
    std::vector<TruthDocument> documents = lying_truth_set();
    // Parallel to documents: paths[i] is documents[i].name followed by .pdf, a bare name relative
    // to dir.
    std::vector<std::string> paths;

    Lies()
    {
        for (const TruthDocument &d : documents) {
            paths.push_back(d.name + ".pdf");
            write_file(dir.file(paths.back()), d.bytes);
        }
    }
    // Passes dir's path with each run, which is what lets the bare names in paths be found.
    CliRun run(std::vector<std::string> args) const { return run_cli(args, {dir.path(), {}}); }
    const TruthDocument &document(const std::string &name) const
    {
        // The name must belong to the set, because the position find_if returns is dereferenced
        // without a check.
        return *std::find_if(documents.begin(), documents.end(), [&](const TruthDocument &d) { return d.name == name; });
    }
};

// Joins lines back into the one-object-per-line text that repair --map reads, each ended by a
// newline, so a map can be edited as Json and written again.
std::string map_of(const std::vector<Json> &lines)
{
    std::string out;
    for (const Json &j : lines)
        out += cli::json_line(j) + "\n";
    return out;
}

TEST(CliGlyphsVerify, EveryLyingCodeIsALineWithWhatItReadsAndPrints)
{
    const Lies l;
    // With two jobs the lines may come out in any file order, which is why fonts are gathered per
    // file and compared as sets.
    std::vector<std::string> args = {"glyphs", "--json", "--verify", "--jobs", "2"};
    args.insert(args.end(), l.paths.begin(), l.paths.end());
    const CliRun run = l.run(args);
    // Status 1 because each lying code is reported, even though none of them is a finding.
    EXPECT_EQ(run.exit_code, 1) << run.err;
    std::map<std::string, std::set<std::string>> fonts;  // by file
    for (const Json &j : json_lines(run)) {
        SCOPED_TRACE(cli::json_line(j));
        EXPECT_EQ(keys_of(j), kLyingKeys);
        fonts[j.at("file").get<std::string>()].insert(j.at("font_name").get<std::string>());
        // Checked through json_line so that zero must be written as a whole number; lying codes
        // are never scan findings.
        EXPECT_EQ(cli::json_line(j.at("findings")), "0");
        EXPECT_TRUE(j.at("misread").get<bool>());
        const std::string printed = j.at("printed").get<std::string>();
        // The copy writes what it prints, or unread where that is not known.
        EXPECT_EQ(j.at("text").get<std::string>(), printed.empty() ? "\xEF\xBF\xBD" : printed);
        EXPECT_EQ(printed.empty(), j.at("source").get<std::string>() == "none");
        // A lying code reads as something other than what it prints, so the two must differ.
        EXPECT_NE(j.at("reads").get<std::string>(), printed);
    }
    // Each document's set of fonts with lying lines must equal its lying_fonts exactly: a missing
    // font or an extra one fails, while repeats collapse.
    for (const TruthDocument &d : l.documents)
        EXPECT_EQ(fonts[d.name + ".pdf"], std::set<std::string>(d.lying_fonts.begin(), d.lying_fonts.end()))
            << d.name;

    // Without --verify nothing changes: these files have no findings.
    const CliRun plain = l.run({"glyphs", "lies-a-e-es.pdf"});
    EXPECT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(plain.out, "lies-a-e-es.pdf: ningún glifo con símbolos corruptos\n");
    const std::string text = l.run({"glyphs", "--verify", "lies-cyrillic-winansi.pdf"}).out;
    EXPECT_NE(text.find(", código 03A9 (TRUTHA+DejaVuSerif): no dice lo que imprime, se lee «î» hoy, en 1 página(s), "
                        "imprime «о» (reconocido)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("se lee «¸» hoy, en 1 página(s), no se sabe qué imprime: se escribirá sin leer\n"),
              std::string::npos)
        << text;
}

// The lines as written change nothing, an unread code's included; a line's
// text corrects its code, an empty one keeps what the text layer reads.
TEST(CliGlyphsVerify, TheLinesAreAMapThatCorrectsOrVetoesEachCode)
{
    const Lies l;
    std::vector<Json> lines;
    // Each name's results overwrite lines, so after the loop it holds the lines of lies-a-e-es,
    // the file edited below.
    for (const std::string name : {"lies-cyrillic-winansi", "lies-a-e-es"}) {
        SCOPED_TRACE(name);
        const std::string pdf = name + ".pdf", copy = l.dir.file(name + "_fixed.pdf");
        const CliRun glyphs = l.run({"glyphs", "--json", "--verify", "--images", "glifos", pdf});
        lines = json_lines(glyphs);
        ASSERT_FALSE(lines.empty()) << glyphs.err;
        // Each code that puts ink, pictured where it first prints.
        for (const Json &j : lines) {
            const std::string source = j.at("source").get<std::string>();
            // These sources put no ink on the page, so no picture is checked for them.
            if (source == "none" || source == "blank_space")
                continue;
            // A picture's name is the font's JSON value, a dash and the code; a darkest pixel
            // under 64 shows the glyph drew something dark.
            const std::string png = cli::json_line(j.at("font")) + "-" + j.at("code").get<std::string>() + ".png";
            EXPECT_LT(decode_png(l.dir.file("glifos/" + png)).darkest(), 64) << png;
        }
        // The plain repair runs first and its copy is kept, because the mapped run writes to the
        // same _fixed path.
        const CliRun plain = l.run({"repair", "--json", pdf});
        const std::string plain_copy = read_file(copy);
        write_file(l.dir.file("mapa.jsonl"), map_of(lines));
        // An unedited map must change nothing: same status, same output line and the same copy,
        // byte for byte.
        const CliRun same = l.run({"repair", "--json", "--map", "mapa.jsonl", pdf});
        EXPECT_EQ(same.exit_code, plain.exit_code) << same.err;
        EXPECT_EQ(same.out, plain.out);
        EXPECT_EQ(read_file(copy), plain_copy);
    }

    // In the a-e swap, e is typed with its accent and a vetoed.
    for (Json &j : lines) {
        if (j.at("printed").get<std::string>() == "e")
            j["text"] = "\xC3\xA9";
        else if (j.at("printed").get<std::string>() == "a")
            j["text"] = "";
    }
    write_file(l.dir.file("mapa.jsonl"), map_of(lines));
    const CliRun run = l.run({"repair", "--json", "--map", "mapa.jsonl", "lies-a-e-es.pdf"});
    ASSERT_EQ(run.out_lines().size(), 1u) << run.err;
    const TruthDocument &d = l.document("lies-a-e-es");
    // The counts of a and e in the truth text are what the two assertions below expect.
    int a = 0, e = 0;
    for (const TruthLine &line : d.lines) {
        a += static_cast<int>(std::count(line.text.begin(), line.text.end(), U'a'));
        e += static_cast<int>(std::count(line.text.begin(), line.text.end(), U'e'));
    }
    // Only the e lines carry new text, so each e in the document counts as corrected by the user,
    // while the vetoed a adds nothing.
    EXPECT_EQ(json_lines(run).at(0).at("corrected_by_user").get<int>(), e);
    // Both letters now differ from the truth: every e reads as its accented form and every a keeps
    // the text layer's lying reading, so wrong is a + e.
    EXPECT_EQ(count_against_truth(l.dir.file("lies-a-e-es_fixed.pdf"), d).wrong, a + e);
}

} // namespace
} // namespace orvessa::testing
