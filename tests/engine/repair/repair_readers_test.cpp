// Repaired copies as other readers read them: a small document for each
// kind of font on which they part ways (font_cases.h), read by MuPDF,
// poppler, PDFBox and pdf.js before and after the repair. Each reader must
// read the copy's line right, no character outside the findings otherwise
// and no more corrupt symbols; the copy's ToUnicode must hold its own
// entries, the repaired codes and what the plan names beyond the findings,
// and nothing else.

#include "mupdf.h"
#include "repair.h"
#include "scan.h"
#include "to_unicode.h"

#include "font_cases.h"
#include "font_fixtures.h"
#include "pdf_writer.h"
#include "reader.h"
#include "readers.h"
#include "repair_allowance.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvessa {
namespace {

using Cmap = mu::Handle<pdf_cmap, pdf_drop_cmap>;

pdf_obj *font_of_page(fz_context *ctx, pdf_document *doc)
{
    pdf_obj *fonts = pdf_dict_getp(ctx, pdf_lookup_page_obj(ctx, doc, 0), "Resources/Font");
    return pdf_dict_get_val(ctx, fonts, 0);
}

// The ToUnicode of the first page's first font, as MuPDF parses it.
UnicodeMap to_unicode_of(const std::string &path)
{
    const mu::Context ctx;
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    pdf_obj *font = mu::call(ctx, font_of_page, doc.get());
    pdf_obj *stm = mu::call(ctx, pdf_dict_get, font, PDF_NAME(ToUnicode));
    if (!mu::call(ctx, pdf_is_stream, stm))
        return {};
    return read_to_unicode(mu::own<Cmap>(ctx, pdf_load_embedded_cmap, doc.get(), stm).get());
}

std::u32string without_blanks(const std::vector<std::u32string> &pages)
{
    std::u32string s;
    for (const auto &p : pages)
        for (char32_t c : p)
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != 0xA0)
                s.push_back(c);
    return s;
}

struct Repaired {
    std::string in, out;
    RepairPlan plan;
    RepairReport report;
};

TEST(RepairReaders, EachReaderReadsTheCopyRightAndNothingElseOtherwise)
{
    const std::vector<testing::FontCase> cases = testing::font_cases(ORVESSA_FONT_FIXTURES);
    testing::TempDir dir;
    std::vector<Repaired> done;
    std::vector<std::string> files;
    RepairOptions options;
    options.recognise = false;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Repaired r;
        r.in = dir.file("case" + std::to_string(i) + ".pdf");
        r.out = dir.file("case" + std::to_string(i) + "_fixed.pdf");
        testing::write_file(r.in, cases[i].bytes);
        r.plan = plan_repair(r.in, analyze_pdf(r.in), options);
        r.report = repair_pdf_checked(r.in, r.out, r.plan, options);
        files.push_back(r.in);
        files.push_back(r.out);
        done.push_back(std::move(r));
    }
    // Every reader once for all the files: PDFBox's JVM takes a second to start.
    const auto texts = readers::read_all(files, dir.file("readers"));

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const testing::FontCase &c = cases[i];
        const Repaired &r = done[i];
        SCOPED_TRACE(c.name);
        EXPECT_GT(r.report.repaired, 0);
        EXPECT_EQ(r.report.corrected_beyond_findings, c.corrected);

        // Its own entries (the repaired ones corrected), the repaired codes,
        // the codes named beyond the findings; no other.
        ASSERT_EQ(r.plan.fonts.size(), 1u);
        const FontRepair &font = r.plan.fonts.front();
        EXPECT_EQ(!font.beyond.empty(), c.named_beyond);
        UnicodeMap expected = to_unicode_of(r.in);
        for (const auto &[code, text] : font.beyond)
            expected.try_emplace(code, text);
        for (const auto &[code, text] : font.mapping)
            expected[code] = text;
        EXPECT_EQ(to_unicode_of(r.out), expected);

        std::string error;
        const auto original_chars = reader::chars_with_mupdf(r.in, error);
        const auto copy_chars = reader::chars_with_mupdf(r.out, error);
        ASSERT_TRUE(original_chars && copy_chars) << error;
        readers::Allowance allowed = readers::repair_allowance(r.plan, *original_chars, *copy_chars);
        readers::count_drawn_findings(r.in, allowed);
        for (const readers::Reader reader : readers::kReaders) {
            SCOPED_TRACE(readers::reader_name(reader));
            const readers::Text &before = texts.at(reader)[2 * i];
            const readers::Text &after = texts.at(reader)[2 * i + 1];
            ASSERT_TRUE(before.read && after.read) << before.error << after.error;
            EXPECT_NE(without_blanks(after.pages).find(c.reads), std::u32string::npos)
                << testing::utf8(without_blanks(after.pages));
            const readers::Comparison cmp = readers::compare_readings(before.pages, after.pages, allowed);
            EXPECT_EQ(cmp.changed, 0) << cmp.example;
            EXPECT_LE(cmp.corrupt_after, cmp.corrupt_before);
        }
    }
}

} // namespace
} // namespace orvessa
