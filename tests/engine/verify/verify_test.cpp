// The verification measured on the lying truth set: every font whose text
// layer reads valid letters that its glyphs do not print is named, and no
// honest one, its twin included; the repaired copy reads the truth in every
// reader and every page draws as before.

#include "glyph_review.h"
#include "letter_class.h"
#include "misread_plan.h"
#include "repair.h"
#include "scan.h"
#include "verify.h"

#include "pdf_writer.h"
#include "reader.h"
#include "readers.h"
#include "truth_count.h"
#include "truth_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace orvessa {
namespace {

using testing::TruthDocument;

TEST(LetterClass, LookAlikesAreOneClassAndOtherLettersAreNot)
{
    const std::vector<std::u32string> alike = {U"lI1i", U"oO0\u041E\u039F\u043E", U"a\u0430\u00E1\u00C0A",
                                               U"B\u0412b", U"e\u00E9\u0435E", U"s5S", U"\u043F\u041F"};
    for (const std::u32string &group : alike)
        for (const char32_t c : group) {
            EXPECT_NE(letter_class(c), 0u) << static_cast<unsigned>(c);
            EXPECT_EQ(letter_class(c), letter_class(group[0])) << static_cast<unsigned>(c);
        }
    const std::vector<std::pair<char32_t, char32_t>> apart = {
        {U'a', U'e'}, {U'\u00CE', U'\u041E'}, {U'W', U'T'}, {U'4', U'1'}, {U'\u00F2', U'\u0442'}, {U'c', U'e'}};
    for (const auto &[a, b] : apart)
        EXPECT_NE(letter_class(a), letter_class(b)) << static_cast<unsigned>(a) << " " << static_cast<unsigned>(b);
    for (const char32_t c : {U' ', U'.', U'*', U'&', U'\u2022', U'\u0627'})
        EXPECT_EQ(letter_class(c), 0u) << static_cast<unsigned>(c);
}

std::set<std::string> lying_names(const Verification &v)
{
    std::set<std::string> out;
    for (const MisreadFont &f : v.fonts)
        out.insert(f.font_name);
    return out;
}

// The lying fonts named, with what the report says of them.
void expect_named(const Verification &v, const TruthDocument &d)
{
    EXPECT_EQ(lying_names(v), std::set<std::string>(d.lying_fonts.begin(), d.lying_fonts.end()));
    EXPECT_GE(v.fonts_judged, 1);
    for (const MisreadFont &f : v.fonts) {
        EXPECT_EQ(f.pages, std::vector<int>{1});
        EXPECT_GT(f.characters, 0);
        EXPECT_FALSE(f.sample.empty());
        for (const MisreadPair &p : f.sample)
            EXPECT_NE(p.text, p.printed);
        EXPECT_FALSE(f.codes.empty());
    }
}

// The lying documents are judged in the repair's test below.
TEST(VerifyTruth, NoFontOfAnHonestTwinIsCalledLying)
{
    testing::TempDir dir;
    for (const TruthDocument &d : testing::lying_truth_set({.misread = {}, .honest = true})) {
        SCOPED_TRACE(d.name);
        const std::string path = dir.file(d.name + ".pdf");
        testing::write_file(path, d.bytes);
        expect_named(verify_text(path), d);
    }
}

std::u32string spaced(std::u32string s)
{
    std::replace_if(s.begin(), s.end(), [](char32_t c) { return c == U'\n' || c == U'\r' || c == U'\f'; }, U' ');
    return s;
}

TEST(VerifyTruth, EveryLyingFontIsNamedAndItsCopyReadsTheTruthInEveryReader)
{
    testing::TempDir dir;
    std::vector<std::string> copies;
    std::vector<TruthDocument> documents = testing::lying_truth_set();
    for (const TruthDocument &d : documents) {
        SCOPED_TRACE(d.name);
        const std::string in = dir.file(d.name + ".pdf"), out = dir.file(d.name + "_fixed.pdf");
        testing::write_file(in, d.bytes);
        RepairPlan plan = plan_repair(in, scan_pdf(in).findings);
        const Verification v = verify_text(in);
        expect_named(v, d);
        plan_misread(plan, v);
        const RepairReport r = repair_pdf_checked(in, out, plan);
        EXPECT_GT(r.corrected_misread, 0);
        EXPECT_TRUE(r.fonts_left.empty());
        const testing::TruthCount c = testing::count_against_truth(out, d);
        std::printf("%-26s mupdf    %4d characters %4d right %3d unread %3d wrong\n", d.name.c_str(), c.characters,
                    c.right, c.unread, c.wrong);
        EXPECT_EQ(c.wrong, 0);
        EXPECT_GE(c.right, c.characters * 99 / 100);
        for (const testing::Misreading &m : c.misreadings)
            ADD_FAILURE() << testing::describe(m);
        std::string error;
        const auto before = reader::draw_pages(in, 1, error), after = reader::draw_pages(out, 1, error);
        ASSERT_TRUE(before && after) << error;
        ASSERT_EQ(before->size(), after->size());
        for (std::size_t p = 0; p < before->size(); ++p)
            EXPECT_EQ((*before)[p].gray, (*after)[p].gray) << "page " << p + 1;
        copies.push_back(out);
    }
    // What every reader reads of the copy, against the whole truth.
    const auto texts = readers::read_all(copies, dir.path());
    for (const auto &[reader, list] : texts)
        for (std::size_t i = 0; i < list.size(); ++i) {
            SCOPED_TRACE(std::string(readers::reader_name(reader)) + " " + documents[i].name);
            ASSERT_TRUE(list[i].read) << list[i].error;
            std::u32string read;
            for (const std::u32string &page : list[i].pages)
                read += spaced(page);
            const std::string truth_utf8 = testing::truth_text(documents[i]);
            const testing::TruthCount c = testing::count_line(spaced(readers::decode_utf8(truth_utf8)), read);
            std::printf("%-26s %-8s %4d characters %4d right %3d unread %3d wrong\n", documents[i].name.c_str(),
                        readers::reader_name(reader), c.characters, c.right, c.unread, c.wrong);
            EXPECT_EQ(c.wrong, 0);
            EXPECT_GE(c.right, c.characters * 99 / 100);
            for (const testing::Misreading &m : c.misreadings)
                ADD_FAILURE() << testing::describe(m);
        }
}

// As repair --map does it: an empty text keeps the text layer's reading of
// a lying code, another text replaces the verification's.
TEST(VerifyTruth, AnEditVetoesOrCorrectsALyingCode)
{
    testing::TempDir dir;
    const auto set = testing::lying_truth_set();
    const auto d = std::find_if(set.begin(), set.end(), [](const TruthDocument &t) { return t.name == "lies-a-e-es"; });
    ASSERT_NE(d, set.end());
    const std::string in = dir.file("in.pdf"), out = dir.file("in_fixed.pdf");
    testing::write_file(in, d->bytes);
    RepairPlan plan = plan_repair(in, scan_pdf(in).findings);
    const Verification v = verify_text(in);
    ASSERT_EQ(v.fonts.size(), 1u);
    plan_misread(plan, v);
    const MisreadFont &font = v.fonts.front();
    const auto code_of = [&](char32_t printed) {
        const auto c = std::find_if(font.codes.begin(), font.codes.end(),
                                    [&](const MisreadCode &m) { return m.printed == std::u32string(1, printed); });
        EXPECT_NE(c, font.codes.end());
        return *c;
    };
    const MisreadCode a = code_of(U'a'), e = code_of(U'e');
    apply_glyph_edits(plan, {{font.font, a.code, U""}, {font.font, e.code, U"\u00E9"}});
    const RepairReport r = repair_pdf_checked(in, out, plan);
    EXPECT_EQ(r.corrected_misread, e.occurrences);
    EXPECT_EQ(r.corrected_by_user, e.occurrences);
    const testing::TruthCount c = testing::count_against_truth(out, *d);
    EXPECT_EQ(c.wrong, a.occurrences + e.occurrences);
}

} // namespace
} // namespace orvessa
