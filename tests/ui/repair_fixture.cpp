/*
 * Builds small PDFs whose pages print the right characters while their text layer reads some of
 * them wrongly, and writes an embedded-font variant through the shared font fixture builder. Each
 * character of a run is turned into a one-byte code by its font's encoding (code_of). The code
 * goes into a hex string shown by a Tj operator, and the character is recorded per font. Each
 * font's ToUnicode map then lists only the characters used, each reading as itself unless that
 * font's reads table names another character. BrokenPdf::bytes reserves six fixed objects and
 * appends the page objects after them, so every object number is known before any page is written.
 */
#include "repair_fixture.h"

#include "font_fixtures.h"
#include "pdf_objects.h"
#include "pdf_writer.h"

#include <fstream>
#include <set>
#include <stdexcept>

namespace orvessa::uitest {

namespace {

namespace pdf = testing::pdf;

// The byte codes of the characters the fixtures use. WinAnsiEncoding is
// Latin-1 from 0xA0 on; the Symbol encoding is Adobe's.
unsigned helvetica_code(char32_t c)
{
    // Printable ASCII and the range from 0xA0 through 0xFF keep their own code point: 'ó' (U+00F3)
    // becomes 0xF3.
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned>(c);
    // Outside those ranges, only these four characters have a code here.
    switch (c) {
    case U'€': return 0x80;
    case U'•': return 0x95;
    case U'–': return 0x96;
    case U'—': return 0x97;
    }
    // Fixture text is thereby limited to the characters this function lists.
    throw std::invalid_argument("no WinAnsi code for a fixture character");
}

unsigned symbol_code(char32_t c)
{
    // Built once, on the first call; a character missing from the table throws below.
    static const std::map<char32_t, unsigned> codes = {
        {U' ', 0x20}, {U'•', 0xB7}, {U'→', 0xAE}, {U'°', 0xB0}, {U'±', 0xB1}, {U'×', 0xB4},
        {U'≤', 0xA3}, {U'≥', 0xB3}, {U'α', 0x61}, {U'β', 0x62}, {U'π', 0x70}, {U'Σ', 0x53},
    };
    const auto it = codes.find(c);
    if (it == codes.end())
        throw std::invalid_argument("no Symbol code for a fixture character");
    return it->second;
}

unsigned code_of(FixtureFont font, char32_t c)
{
    // Any font other than helvetica is encoded as Symbol.
    return font == FixtureFont::helvetica ? helvetica_code(c) : symbol_code(c);
}

// Pairs each used character's code in the font with what it should read as. Since used is a set,
// each code appears once, in character order. With helvetica_reads {ó → U+FFFD}, 'ó' gives (0xF3,
// U+FFFD) while 'G' gives (0x47, "G").
std::string to_unicode(const std::set<char32_t> &used, FixtureFont font, const std::map<char32_t, char32_t> &reads)
{
    std::vector<std::pair<int, std::u32string>> entries;
    for (const char32_t c : used) {
        const auto it = reads.find(c);
        entries.emplace_back(static_cast<int>(code_of(font, c)), std::u32string(1, it == reads.end() ? c : it->second));
    }
    return pdf::to_unicode_cmap(entries, 1);
}

} // namespace

std::string BrokenPdf::bytes() const
{
    // 1 catalog, 2 page tree, 3 and 4 the fonts, 5 and 6 their maps, then
    // a content stream and a page object per page.
    std::set<char32_t> used[2];
    // The six slots are filled after the loop, once kids and the used sets are complete, so the
    // first page's content stream gets number 7.
    std::vector<std::string> objs(6);
    std::string kids;
    for (const auto &runs : pages) {
        std::string content;
        for (const BrokenRun &r : runs) {
            // f selects both the used set and the resource name, /F1 or /F2.
            const int f = r.font == FixtureFont::helvetica ? 0 : 1;
            std::string shown;
            for (const char32_t c : r.text) {
                used[f].insert(c);
                // Two hex digits per character, one byte per glyph: "Sí" in Helvetica shows as
                // <53ED>.
                shown += pdf::hex(static_cast<int>(code_of(r.font, c)), 2);
            }
            // Each run gets its own BT/ET, so its Td places it at absolute page coordinates.
            content += "BT /F" + std::to_string(f + 1) + " " + pdf::num(r.size) + " Tf " + (r.invisible ? "3" : "0") +
                       " Tr " + pdf::num(r.x) + " " + pdf::num(r.y) + " Td <" + shown + "> Tj ET\n";
        }
        // After this push, objs.size() is the content stream's object number, and the page built
        // next refers to it before being pushed. On the first page the content is object 7 and the
        // page is object 8, which kids then records.
        objs.push_back(pdf::stream("", content));
        objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R "
                       "/F2 4 0 R >> >> /Contents " +
                       std::to_string(objs.size()) + " 0 R >>");
        kids += std::to_string(objs.size()) + " 0 R ";
    }
    objs[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    // With no pages, Kids is empty and Count is 0; both maps then have no entries.
    objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    objs[2] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 5 0 R >>";
    // Without an /Encoding entry, the font's built-in encoding applies, which is what symbol_code
    // assumes.
    objs[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /SymbolMT /ToUnicode 6 0 R >>";
    objs[4] = pdf::stream("", to_unicode(used[0], FixtureFont::helvetica, helvetica_reads));
    objs[5] = pdf::stream("", to_unicode(used[1], FixtureFont::symbol, symbol_reads));

    return pdf::file(objs);
}

void BrokenPdf::save(const std::string &path) const
{
    // Checking the stream after writing catches both a failed open and a failed write.
    std::ofstream f(path, std::ios::binary);
    f << bytes();
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

BrokenPdf bullet_and_accent()
{
    BrokenPdf pdf;
    pdf.pages.push_back({
        {72, 720, 12, FixtureFont::helvetica, U"Gestión del año"},
        {72, 690, 12, FixtureFont::symbol, U"•"},
        {86, 690, 12, FixtureFont::helvetica, U"Primer punto"},
        {72, 660, 12, FixtureFont::helvetica, U"Sí", true},
    });
    // These reads apply to every Helvetica run, so the í of the invisible "Sí" reads U+FFFD as
    // well. The ñ of "año" has no entry and reads as itself.
    pdf.helvetica_reads = {{U'ó', U'\uFFFD'}, {U'í', U'\uFFFD'}};
    pdf.symbol_reads = {{U'•', U'\uF0B7'}};
    return pdf;
}

void write_lying(const std::string &path, const std::u32string &text, const std::u32string &flagged, double size)
{
    testing::FontFixtureOptions o;
    o.pages = {{text}};
    o.size = size;
    o.keep_cmap = true;
    o.shifted_readable = true;
    // readable gets each unflagged character of text once, in the order of its first appearance.
    for (char32_t c : text)
        if (flagged.find(c) == std::u32string::npos && o.readable.find(c) == std::u32string::npos)
            o.readable.push_back(c);
    // Private-use reads are asked for only when some character is flagged.
    o.private_use = !flagged.empty();
    testing::write_file(path, testing::make_font_fixture(o).bytes);
}

} // namespace orvessa::uitest
