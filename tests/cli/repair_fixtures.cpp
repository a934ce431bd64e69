/*
 * Writes one-page PDFs with `PdfWriter` set to a symbolic SymbolMT font, one text line per given
 * string; y starts at 720 and drops by 40 for each later line.
 */
#include "repair_fixtures.h"

#include "pdf_writer.h"

namespace orvessa::testing {

namespace {

void write_symbol_lines(const std::string &path, const std::vector<std::u32string> &lines)
{
    PdfWriter w;
    w.base_font = "SymbolMT";
    w.symbolic = true;
    PageSpec &page = w.add_page();
    double y = 720;
    for (const std::u32string &line : lines) {
        page.text.push_back({72, y, 12, line});
        y -= 40;
    }
    w.save(path);
}

} // namespace

void write_symbol_bullet(const std::string &path)
{
    write_symbol_lines(path, {U"\uF0B7"});
}

void write_notdef(const std::string &path)
{
    write_symbol_lines(path, {U"\uF082"});
}

void write_bullet_and_notdef(const std::string &path)
{
    // Two lines, at y 720 and then 680.
    write_symbol_lines(path, {U"\uF0B7", U"\uF082"});
}

} // namespace orvessa::testing
