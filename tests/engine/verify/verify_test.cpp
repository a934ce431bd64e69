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

#include "font_fixtures.h"
#include "font_objects.h"
#include "pdf_objects.h"
#include "pdf_writer.h"
#include "reader.h"
#include "readers.h"
#include "truth_count.h"
#include "truth_recipes.h"
#include "truth_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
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

// A TeX bitmap font as some converters write it: each letter drawn with no
// advance, then a blank glyph that carries it (and the word gap after a
// word's last letter), every code read as ASCII that is not what it prints,
// the glyphs scaled by the font's matrix and set at 1 pt.
struct PenBlankDocument {
    std::string bytes;
    int font = 0;                          // its object number
    std::map<unsigned, char32_t> letters;  // code -> the letter it prints
    std::set<unsigned> blanks;
    std::set<unsigned> unread_blanks;  // of those, the ones read as U+FFFD
};

// The blanks after the letters of unread_after read as U+FFFD, findings.
PenBlankDocument pen_blank_document(const std::vector<std::u32string> &lines, const std::set<char32_t> &unread_after = {})
{
    const testing::OutlineFace face(testing::truth::kLiberation + "LiberationSerif-Regular.ttf");
    const long space = face.advance(face.gid(U' '));
    PenBlankDocument d;
    std::map<char32_t, unsigned> letter_code;
    std::map<std::pair<char32_t, bool>, unsigned> blank_code;  // (letter, ends a word)
    std::map<unsigned, std::string> procs;
    std::map<unsigned, long> widths;
    unsigned next = 48;
    std::string content = "BT /F1 1 Tf 60 740 Td 24 TL\n";
    for (const std::u32string &line : lines) {
        std::string hex;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char32_t c = line[i];
            if (c == U' ')
                continue;
            const int gid = face.gid(c);
            const testing::GlyphMetrics m = face.metrics(gid);
            if (!letter_code.contains(c)) {
                letter_code[c] = next;
                d.letters[next] = c;
                procs[next] = "0 0 " + std::to_string(m.bearing_x) + " " + std::to_string(m.bearing_y - m.height) + " " +
                              std::to_string(m.bearing_x + m.width) + " " + std::to_string(m.bearing_y) + " d1\n" +
                              face.path(gid) + "f\n";
                widths[next++] = 0;
            }
            const bool gap = i + 1 < line.size() && line[i + 1] == U' ';
            if (!blank_code.contains({c, gap})) {
                blank_code[{c, gap}] = next;
                d.blanks.insert(next);
                if (unread_after.contains(c))
                    d.unread_blanks.insert(next);
                widths[next] = m.advance + (gap ? space : 0);
                procs[next] = std::to_string(widths[next]) + " 0 0 0 0 0 d1\n";
                ++next;
            }
            hex += testing::pdf::hex(static_cast<int>(letter_code[c]), 2) +
                   testing::pdf::hex(static_cast<int>(blank_code[{c, gap}]), 2);
        }
        content += "<" + hex + "> Tj T*\n";
    }
    content += "ET\n";
    testing::pdf::Objects objects(3);
    std::string char_procs, differences = std::to_string(procs.begin()->first), width_list;
    for (const auto &[code, proc] : procs) {
        char_procs += "/g" + std::to_string(code) + " " + objects.add(testing::pdf::stream("", proc)) + " ";
        differences += " /g" + std::to_string(code);
        width_list += std::to_string(widths[code]) + " ";
    }
    // A power of two: the pen lands on the same bits however it is summed.
    const std::string scale = testing::pdf::num(16.0 / face.units());
    std::vector<std::pair<int, std::u32string>> unread;
    for (const unsigned code : d.unread_blanks)
        unread.emplace_back(static_cast<int>(code), U"\uFFFD");
    const std::string to_unicode =
        unread.empty() ? std::string()
                       : " /ToUnicode " + objects.add(testing::pdf::stream("", testing::pdf::to_unicode_cmap(unread, 1)));
    const std::string font_ref = objects.add(
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 -300 2000 1000] /FontMatrix [" + scale + " 0 0 " + scale +
        " 0 0] /CharProcs << " + char_procs + ">> /Encoding << /Type /Encoding /Differences [" + differences +
        "] >> /FirstChar " + std::to_string(procs.begin()->first) + " /LastChar " + std::to_string(procs.rbegin()->first) +
        " /Widths [" + width_list + "] /Resources << >>" + to_unicode + " >>");
    objects.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + font_ref +
                       " >> >> /Contents " + objects.add(testing::pdf::stream("", content)) + " >>");
    objects.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    objects.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    d.bytes = objects.file();
    d.font = std::stoi(font_ref);
    return d;
}

const std::vector<std::u32string> kPenBlankLines = {
    U"The quick brown fox jumps over the lazy dog while",
    U"five boxing wizards jump quickly and the judge",
    U"makes a vexing quip about the frozen waltz of",
    U"seven jovial zebras, which graze by the river.",
};

// A lying font whose letters share their blanks' pens, corrected as a
// verification would: each letter as it prints but a few left unread, each
// blank unread. An unread letter then reads as the blank before it, where
// that one left the pen: MuPDF's extraction takes it for fake bold and
// leaves it out, and the blank at its pen, a finding that reads as it now
// does, must not be taken for it. The copy's check keeps the font, and the
// copy reads each letter right.
TEST(PenBlanks, TheCopyCorrectsTheLettersAndLeavesTheirBlanksUnread)
{
    const std::set<char32_t> unread = {U'q', U'x', U'z'};
    const PenBlankDocument d = pen_blank_document(kPenBlankLines, unread);
    testing::TempDir dir;
    const std::string in = dir.file("in.pdf"), out = dir.file("in_fixed.pdf");
    testing::write_file(in, d.bytes);
    Verification v;
    MisreadFont font;
    font.font = d.font;
    font.pages = {1};
    for (unsigned code = d.letters.begin()->first; code <= *d.blanks.rbegin(); ++code) {
        if (d.unread_blanks.contains(code))
            continue;  // a finding: the verification judges no garbage
        MisreadCode c;
        c.code = c.cid = code;
        c.text = std::u32string(1, static_cast<char32_t>(code));
        if (const auto l = d.letters.find(code); l != d.letters.end() && !unread.contains(l->second)) {
            c.printed = std::u32string(1, l->second);
            c.source = PrintedSource::recognised;
        }
        font.codes.push_back(c);
    }
    v.fonts.push_back(font);
    RepairPlan plan = plan_repair(in, scan_pdf(in).findings);
    plan_misread(plan, v);
    const RepairReport r = repair_pdf_checked(in, out, plan);
    EXPECT_TRUE(r.fonts_left.empty());

    std::string error;
    const auto lines = reader::lines_with_mupdf(out, error);
    ASSERT_TRUE(lines) << error;
    std::u32string read, expected;
    for (const std::u32string &page : *lines)
        for (const char32_t c : page)
            if (c != U'\uFFFD' && c != U' ' && c != U'\n')
                read.push_back(c);
    std::map<char32_t, unsigned> code_of;
    for (const auto &[code, letter] : d.letters)
        code_of[letter] = code;
    int corrected = 0, unread_letters = 0, letters = 0;
    for (const std::u32string &line : kPenBlankLines)
        for (const char32_t c : line)
            if (c != U' ') {
                ++letters;
                if (unread.contains(c)) {
                    ++unread_letters;
                    continue;
                }
                expected.push_back(c);
                corrected += code_of.at(c) != c;  // a code whose ASCII is its letter tells no lie
            }
    EXPECT_EQ(testing::utf8(read), testing::utf8(expected));
    EXPECT_EQ(r.corrected_misread, corrected);
    // Each blank not a finding, and each unread letter, whose blank is one.
    EXPECT_EQ(r.unread_misread, letters);
    // A blank inside a word is no word gap: no finding is given a space.
    EXPECT_EQ(r.repaired, 0);
    EXPECT_EQ(r.left, unread_letters);
}

} // namespace
} // namespace orvessa
