/*
 * Checks the rules the reading side shares: which code points count as corrupt, the U+ labels of
 * codes, rounding of coordinates to tenths and its text form, the summary of a list of findings,
 * and the default path of the clean copy. The rounding examples run twice, once in the locale the
 * process starts with and once under a Spanish one. LocaleGuard puts the process locale back
 * afterwards.
 */
#include "clean.h"
#include "format.h"
#include "scan.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace orvessa {
namespace {

TEST(Rule, FlagsExactlyTheCorruptCharacters)
{
    struct Case {
        char32_t cp;
        bool corrupt;
    };
    // The cases sit at the edges of the flagged ranges: U+FFFD to U+FFFF, U+E000 to U+F8FF, and C0
    // controls other than tab, line feed and carriage return. Their neighbours, DEL, C1 controls,
    // U+FDD0 and the supplementary private-use planes stay unflagged.
    const Case cases[] = {
        {0xFFFD, true},  {0xFFFE, true},   {0xFFFF, true},   {0xFFFC, false}, {0xFFFB, false},
        {0xE000, true},  {0xF8FF, true},   {0xF0B7, true},   {0xDFFF, false}, {0xF900, false},
        {0x0000, true},  {0x0001, true},   {0x001F, true},   {0x0009, false}, {0x000A, false},
        {0x000D, false}, {0x0020, false},  {0x007F, false},  {0x0085, false}, {0x009F, false},
        {0xFDD0, false}, {0xF0000, false}, {0x10FFFF, false}, {0x25A1, false}, {U'a', false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(is_garbage_char(c.cp), c.corrupt) << std::hex << static_cast<unsigned>(c.cp);

    // An empty string is not flagged.
    EXPECT_FALSE(is_garbage_char(std::u32string_view()));
    EXPECT_TRUE(is_garbage_char(std::u32string_view(U"\uE001")));
}

TEST(CodeLabel, PadsToFourUppercaseDigits)
{
    EXPECT_EQ(code_label(0x1), "U+0001");
    EXPECT_EQ(code_label(0x1F), "U+001F");
    EXPECT_EQ(code_label(0xE000), "U+E000");
    EXPECT_EQ(code_label(0xF0B7), "U+F0B7");
    EXPECT_EQ(code_label(0xFFFD), "U+FFFD");
}

// Restores the process locale when a test changes it.
struct LocaleGuard {
    // Read when the guard is made, before the test calls setlocale, so the destructor restores the
    // earlier locale even when the test skips.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    ~LocaleGuard() { std::setlocale(LC_ALL, saved.c_str()); }
};

void expect_rounding_examples()
{
    struct Case {
        double in;
        const char *text;
    };
    // 72.25, -12.25 and 0.75 are exact in binary and go to the even tenth. 72.35 and 123.45 are
    // not exact, and go the side their stored double lies on: 72.3 and 123.5.
    const Case cases[] = {
        {72.25, "72.2"},  {0.75, "0.8"},   {72.35, "72.3"}, {123.45, "123.5"},
        {-0.04, "-0.0"},  {72.0, "72.0"},  {-12.25, "-12.2"}, {612.0000001, "612.0"},
        {0.05, "0.1"},  // the double nearest 0.05 lies just above it
    };
    for (const Case &c : cases) {
        const double r = round_tenth(c.in);
        EXPECT_EQ(format_fixed(r, 1), c.text) << c.in;
        EXPECT_EQ(format_fixed(c.in, 1), c.text) << c.in;
    }
    // The minus sign of -0.04 survives on the zero, which is why it prints as -0.0.
    EXPECT_TRUE(std::signbit(round_tenth(-0.04)));
    EXPECT_EQ(round_tenth(72.35), 72.3);
    // With no decimals, halves go to the even integer: 0.5 and 2.5 fall, and 1.5 rises.
    EXPECT_EQ(format_fixed(2.5, 0), "2");
    EXPECT_EQ(format_fixed(0.5, 0), "0");
    EXPECT_EQ(format_fixed(1.5, 0), "2");
}

TEST(Rounding, NearestTenthOfTheStoredDouble)
{
    expect_rounding_examples();
}

TEST(Rounding, IgnoresASpanishLocale)
{
    const LocaleGuard guard;
    if (!std::setlocale(LC_ALL, "es_ES.UTF-8"))
        GTEST_SKIP() << "es_ES.UTF-8 is not installed";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 72.3);
    // Once the locale prints a comma, the examples that follow show that round_tenth and
    // format_fixed still give a point.
    ASSERT_STREQ(buf, "72,3");  // the locale is really in force
    expect_rounding_examples();
}

TEST(Rounding, FastPathAgreesWithExactDecimalRounding)
{
    // Every box coordinate takes the fast path unless it is a close call;
    // compare it against the correctly rounded decimal text.
    for (int i = -200000; i <= 200000; i += 7) {
        // The loop steps by 0.007 across -200 to 200. The term i % 3, negative for negative i,
        // shifts some values just off the halfway point between tenths; for example, i = 250 gives
        // 0.25005.
        const double v = i / 1000.0 + 0.00005 * (i % 3);
        ASSERT_EQ(format_fixed(round_tenth(v), 1), format_fixed(v, 1)) << v;
    }
}

// Builds a finding with a zero box, so that only the pages and codes vary in these cases.
Finding at_page(int page, int cp)
{
    return Finding{page, cp, Box{}};
}

TEST(Summary, CountsPagesAndTheMostFrequentCode)
{
    const FindingsSummary empty = summarize_findings({});
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.pages_affected, 0);
    EXPECT_FALSE(empty.top_code.has_value());

    // Pages 2, 2 and 5 make two pages affected, and U+E001, seen twice, beats U+FFFD, seen once.
    const FindingsSummary s = summarize_findings({at_page(2, 0xFFFD), at_page(2, 0xE001), at_page(5, 0xE001)});
    EXPECT_EQ(s.count, 3);
    EXPECT_EQ(s.pages_affected, 2);
    EXPECT_EQ(s.top_code, "U+E001");

    // A tie goes to the code seen first.
    const FindingsSummary tie = summarize_findings(
        {at_page(1, 0xE001), at_page(1, 0xFFFD), at_page(1, 0xFFFD), at_page(1, 0xE001)});
    EXPECT_EQ(tie.top_code, "U+E001");
}

TEST(OutputPath, RootCleanExtension)
{
    // The suffix goes before the last dot of the file name. A dot in a folder name, or a name that
    // is only dots before pdf, puts it at the end instead. An existing _clean is not treated
    // specially.
    const std::pair<const char *, const char *> cases[] = {
        {"/docs/report.pdf", "/docs/report_clean.pdf"},
        {"/docs/report.PDF", "/docs/report_clean.PDF"},
        {"/docs/archive.v2.pdf", "/docs/archive.v2_clean.pdf"},
        {"/do.cs/report", "/do.cs/report_clean"},
        {"/docs/.pdf", "/docs/.pdf_clean"},
        {"/docs/..pdf", "/docs/..pdf_clean"},
        {"/docs/.hidden.pdf", "/docs/.hidden_clean.pdf"},
        {"/docs/report_clean.pdf", "/docs/report_clean_clean.pdf"},
        {"report.pdf", "report_clean.pdf"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(clean_output_path(in), out) << in;
}

} // namespace
} // namespace orvessa
