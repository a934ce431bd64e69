// The glyph maps kept in tests/corpus/maps, typed by reading the pages of
// their corpus files, run through repair --map on a copy of the file: the
// repaired copy reads those glyphs right in every reader and draws as the
// original.

#include "json.h"
#include "json_reader.h"
#include "scan.h"

#include "pdf_writer.h"
#include "reader.h"
#include "readers.h"
#include "run_cli.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvessa::testing {
namespace {

namespace fs = std::filesystem;

int corrupt_chars(const std::u32string &text)
{
    int n = 0;
    for (char32_t c : text)
        n += is_garbage_char(c);
    return n;
}

// Polish small print in a Type 3 font whose glyphs are named by number: the
// scan flags the control codes of its heading, its body's letters and its
// word gaps, and their texts come from recognition and from the map.
TEST(CliCorpusMap, ThePolishSmallPrintOfTest3362ReadsAsTypedAndDrawsAsBefore)
{
    const fs::path original = fs::path(ORVESSA_CORPUS) / "pymupdf-test_3362.pdf";
    if (!fs::exists(original))
        GTEST_SKIP() << "no corpus of real-world files beside the checkout";
    TempDir dir;
    const std::string in = dir.file("pymupdf-test_3362.pdf");
    fs::copy_file(original, in);
    const int findings = static_cast<int>(scan_pdf(in).findings.size());
    ASSERT_GT(findings, 0);

    const CliRun run = run_cli({"repair", "--json", "--timeout", "300", "--map",
                                std::string(ORVESSA_CORPUS_MAPS) + "/pymupdf-test_3362.jsonl", in});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const cli::Json r = cli::parse_json(run.out_lines().at(0));
    EXPECT_EQ(r["repaired"].number(), findings);
    EXPECT_EQ(r["left"].number(), 0);
    EXPECT_GT(r["by_source"]["user"].number(), 0);

    const std::string copy = dir.file("pymupdf-test_3362_fixed.pdf");
    std::string error;
    EXPECT_EQ(reader::pages_drawn_otherwise(in, copy, 2, error), std::vector<int>{}) << error;

    // Words whose every glyph the map gives a text. Readers make blanks up
    // from gaps, or not, so they are set aside; MuPDF reads the word gaps
    // the map types.
    const std::u32string words[] = {U"1.Administratorem", U"OSOBOWYCH", U"OŚWIADCZE"};
    const auto texts = readers::read_all({in, copy}, dir.path());
    for (const auto &[reader, text] : texts) {
        SCOPED_TRACE(readers::reader_name(reader));
        ASSERT_TRUE(text.at(0).read && text.at(1).read) << text.at(0).error << text.at(1).error;
        const auto joined = [](const std::vector<std::u32string> &pages, bool blanks) {
            std::u32string s;
            for (const std::u32string &page : pages)
                for (char32_t c : page)
                    if (blanks || (c != U' ' && c != U'\n'))
                        s.push_back(c);
            return s;
        };
        EXPECT_GT(corrupt_chars(joined(text.at(0).pages, true)), 0);
        const std::u32string now = joined(text.at(1).pages, false);
        EXPECT_EQ(corrupt_chars(now), 0);
        for (const std::u32string &w : words)
            EXPECT_NE(now.find(w), std::u32string::npos) << cli::utf8(w);
        if (reader == readers::Reader::mupdf) {
            EXPECT_NE(joined(text.at(1).pages, true).find(U"1. Administratorem "), std::u32string::npos);
        }
    }
}

} // namespace
} // namespace orvessa::testing
