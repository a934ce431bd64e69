/*
 * Typesets the option pages in one font whose ToUnicode callback decides, glyph by glyph, what
 * each code may read as. It then pairs every drawn glyph with its code and true text, page by
 * page, so a test knows what a reader should have found.
 */
#include "font_fixtures.h"

#include <memory>

namespace orvessa::testing {

namespace {

std::vector<Paragraph> paragraphs(const FontFixtureOptions &o)
{
    std::vector<Paragraph> out;
    for (const FixturePage &fp : o.pages) {
        bool first = true;
        std::size_t start = 0;
        // Splitting on '\n' keeps empty pieces: "ab\ncd" gives "ab" then "cd", and "ab\n" gives
        // "ab" then an empty paragraph; only a page's first piece starts a new page.
        while (start <= fp.text.size()) {
            const std::size_t end = std::min(fp.text.find(U'\n', start), fp.text.size());
            Paragraph p{{Span{0, fp.text.substr(start, end - start)}}, o.size, fp.ligatures};
            p.new_page = first;
            out.push_back(std::move(p));
            first = false;
            start = end + 1;
        }
    }
    return out;
}

} // namespace

FontFixture make_font_fixture(const FontFixtureOptions &o)
{
    const auto is_readable = [&](const std::u32string &text) {
        return text.size() == 1 && o.readable.find(text[0]) != std::u32string::npos;
    };
    DocumentFont font;
    font.file = o.font_file;
    font.kind = o.kind;
    font.type3 = Type3Style{Type3Procs::d1, o.named, o.first_type3_code};
    font.keep_cmap = o.keep_cmap;
    // Shared so the const callback can still hand out U+E000, U+E001 and onward, in the order
    // glyphs are asked about.
    const auto next_private = std::make_shared<char32_t>(0xE000);
    font.to_unicode = [&o, is_readable, next_private](const FontGlyph &g) -> std::optional<std::u32string> {
        // Silent wins over readable, and multi-character texts such as ligatures never count as
        // readable.
        if (g.text.size() == 1 && o.silent.find(g.text[0]) != std::u32string::npos)
            return std::u32string();
        if (is_readable(g.text))
            return std::u32string(1, g.text[0] + (o.shifted_readable ? 1 : 0));
        if (o.private_use)
            return std::u32string(1, (*next_private)++);
        return std::nullopt;
    };
    const TypesetPdf pdf = typeset_pdf(TypesetDocument{{font}, paragraphs(o), {}, {}});

    FontFixture out;
    out.bytes = pdf.bytes;
    for (std::size_t i = 0; i < pdf.lines.size(); ++i) {
        const SetLine &line = pdf.lines[i];
        out.pages.resize(static_cast<std::size_t>(line.page) + 1);
        for (std::size_t k = 0; k < line.glyphs.size(); ++k)
            out.pages.back().push_back(PlacedGlyph{pdf.codes[i][k], line.glyphs[k].text, is_readable(line.glyphs[k].text)});
    }
    return out;
}

} // namespace orvessa::testing
