// Writes the seed PDFs for the fuzz targets: small documents of the kinds
// the tests build, each a different path through the scan and the clean.

#include "clean.h"
#include "font_fixtures.h"
#include "pdf_writer.h"
#include "scan.h"

#include <cstdio>
#include <string>

using namespace orvessa;
using testing::FontKind;
using testing::PageSpec;
using testing::PdfWriter;

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    auto at = [&](const char *name) { return dir + "/" + name; };

    // This seed and the symbol font's have no /Widths; the others carry
    // them, as most documents do, since MuPDF's measuring of every glyph of
    // a font without them would take much of each run.
    PdfWriter plain;
    plain.add_text_page(U"todo en orden");
    plain.save(at("plain.pdf"));

    PdfWriter dirty;
    dirty.all_widths = true;
    dirty.add_text_page(U"nada raro");
    dirty.add_text_page(U"a\uE001b\uFFFD c\uE001 \u0003 \uFFFE\uFFFF \uF8FF");
    dirty.save(at("dirty.pdf"));

    // Neighbours close enough that a rectangle would take them along.
    PdfWriter dense;
    dense.all_widths = true;
    PageSpec &d = dense.add_page();
    d.text.push_back({72, 711, 10, U"lil.j,lil.j,lil.j,"});
    d.text.push_back({72, 700, 10, U"lil.j\uE001,lil\uFFFDj,lil.j,"});
    d.text.push_back({72, 689, 10, U"lil.j,lil.j,lil.j,"});
    dense.save(at("dense.pdf"));

    // Text in a form, an image, a link and a redaction mark of the document's own.
    PdfWriter mixed;
    mixed.all_widths = true;
    PageSpec &m = mixed.add_page(400, 300);
    m.text.push_back({20, 250, 14, U"form \uE123 text", true});
    m.text.push_back({20, 200, 9, U"page \u0001 text"});
    m.images.push_back({100, 50, 80, 60});
    m.links.push_back({20, 190, 120, 210});
    m.redactions.push_back({20, 240, 200, 270});
    mixed.save(at("mixed.pdf"));

    // Enough pages for the scan to spread over threads.
    PdfWriter many;
    many.all_widths = true;
    for (int i = 0; i < 8; ++i)
        many.add_text_page(i % 3 ? U"línea corriente" : U"línea \uF0B7 rota");
    many.save(at("many.pdf"));

    // For the repair: glyphs that names, a symbol font's table, a ToUnicode
    // and the shapes of a Type 3 font tell.
    PdfWriter named;
    named.glyph_names = {{0xE001, "bullet"}, {0xE002, "a202"}, {0xE003, "f_i"}, {0xE004, "uni00F3"}};
    named.spelled = {{0xE005, U"ffi"}};
    named.widths = {{0xE006, 0}};
    named.add_text_page(U"a\uE001b \uE002 \uE003n \uE004 \uE005 x\uE006y");
    named.save(at("named.pdf"));
    PdfWriter symbol;
    symbol.base_font = "SymbolMT";
    symbol.symbolic = true;
    symbol.add_text_page(U"\uF0B7 uno \uF0B7 dos");
    symbol.save(at("symbol.pdf"));
    testing::FontFixtureOptions type3;
    type3.kind = FontKind::type3;
    type3.pages = {{U"Una línea.", false}};
    type3.readable = U"n";
    testing::write_file(at("type3.pdf"), testing::make_font_fixture(type3).bytes);

    // One object numbered far beyond the others: the clean target found the
    // save taking minutes over 655362 (Hostile.FoundByFuzzing keeps that).
    // Here just past the clean's limit for merging duplicates, since each
    // opening sets up an entry for every number, which at 655362 halved the
    // rate of every target.
    testing::write_file(at("far-number.pdf"), "1 0 obj<</Pages 2 0 R>>2 0 obj<</Kids[3 0 R]/Count 1>>"
                                              "3 0 obj<</Type/Page>>16390 0 obj 0 endobj<</Root 1 0 R>>");

    PdfWriter empty;
    empty.save(at("no-pages.pdf"));

    testing::encrypt_pdf(at("dirty.pdf"), at("owner-only.pdf"), "", "owner");
    testing::encrypt_pdf(at("dirty.pdf"), at("locked.pdf"), "user", "owner");

    // A copy as the clean writes it: compressed, renumbered.
    clean_pdf_checked(at("mixed.pdf"), at("mixed_clean.pdf"), scan_pdf(at("mixed.pdf")).findings);
    return 0;
}
