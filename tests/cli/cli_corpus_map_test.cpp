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
// word gaps, and their texts come from recognition and from the map. Its
// other codes read as the ASCII of their numbers ("danych" as "dan !"), and
// the heading's N and T as a tab and a carriage return: the map's guessed
// rows type them.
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
    ASSERT_FALSE(run.out_lines().empty()) << run.out << run.err;
    const cli::Json r = cli::parse_json(run.out_lines().at(0));
    // The verification's codes that the map does not type and whose print
    // it does not know read as unread, a symbol the copy still holds.
    EXPECT_EQ(run.exit_code, r.at("unread_misread").get<double>() > 0 ? 1 : 0) << run.out << run.err;
    EXPECT_EQ(r.at("repaired").get<double>(), findings);
    EXPECT_EQ(r.at("left").get<double>(), 0);
    EXPECT_GT(r.at("by_source").at("user").get<double>(), 0);
    EXPECT_GT(r.at("corrected_by_user").get<double>(), 0);
    EXPECT_EQ(r.at("corrected_by_user").get<double>() + r.at("corrected_misread").get<double>() +
                  r.at("unread_misread").get<double>(),
              r.at("corrected_beyond_findings").get<double>());

    const std::string copy = dir.file("pymupdf-test_3362_fixed.pdf");
    std::string error;
    EXPECT_EQ(reader::pages_drawn_otherwise(in, copy, 2, error), std::vector<int>{}) << error;

    // Phrases of the page, as it prints them. Readers make blanks up from
    // gaps, or not, so they are set aside; MuPDF reads the word gaps the map
    // types. Every glyph of this font is a text unit wide, and PDFBox drops
    // the second of two like letters drawn that close, as it drops a bold
    // drawn twice: it reads "Hestii" as "Hesti".
    const struct {
        std::u32string text;
        bool pdfbox;
    } phrases[] = {
        {U"OŚWIADCZENIE ADMINISTRATORA DANYCH OSOBOWYCH", true},
        {U"1. Administratorem danych osobowych jest Sopockie Towarzystwo Ubezpieczeń ERGO Hestia S.A.", true},
        {U"na adres ul. Hestii 1, 81-731 Sopot", false},
        {U"wyznaczył Inspektora Ochrony Danych, z którym można się kontaktować", true},
        {U"adresu mailowego: iod@ergohestia.pl;", true},
        {U"objęcia ochroną ubezpieczeniową – w tych celach", true},
        {U"Panią/Panem umowy. Dla przykładu,", true},
        {U"kontakt z całodobową infolinią: +48 801 107 107 lub +48", true},
        {U"In case of an insurance event please contact the Emergency [Alarm] Centre", true},
    };
    const auto without_blanks = [](const std::u32string &s) {
        std::u32string out;
        for (char32_t c : s)
            if (c != U' ' && c != U'\n')
                out.push_back(c);
        return out;
    };
    const auto texts = readers::read_all({in, copy}, dir.path());
    for (const auto &[reader, text] : texts) {
        SCOPED_TRACE(readers::reader_name(reader));
        ASSERT_TRUE(text.at(0).read && text.at(1).read) << text.at(0).error << text.at(1).error;
        const auto joined = [](const std::vector<std::u32string> &pages) {
            std::u32string s;
            for (const std::u32string &page : pages)
                s += page;
            return s;
        };
        EXPECT_GT(corrupt_chars(joined(text.at(0).pages)), 0);
        const std::u32string now = joined(text.at(1).pages);
        EXPECT_EQ(corrupt_chars(now), r.at("unread_misread").get<int>());
        for (const auto &p : phrases) {
            if (reader == readers::Reader::pdfbox && !p.pdfbox)
                continue;
            EXPECT_NE(without_blanks(now).find(without_blanks(p.text)), std::u32string::npos) << cli::utf8(p.text);
            if (reader == readers::Reader::mupdf) {
                EXPECT_NE(now.find(p.text), std::u32string::npos) << cli::utf8(p.text);
            }
        }
    }
}

} // namespace
} // namespace orvessa::testing
