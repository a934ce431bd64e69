#pragma once

// The fonts a page's contents can draw with.

#include "mupdf.h"

#include <vector>

namespace orvessa {

using FontDesc = mu::Handle<pdf_font_desc, pdf_drop_font>;

struct PageFont {
    pdf_obj *dict = nullptr;       // borrowed: valid while the page is loaded
    pdf_obj *resources = nullptr;  // where it was found; a Type 3 font's glyphs may need them
    int num = 0;                   // object number of the dictionary, 0 when it is direct
};

// The fonts of the page's resources and of the forms, patterns and Type 3
// glyph procedures it uses, each once.
std::vector<PageFont> page_fonts(fz_context *ctx, pdf_document *doc, pdf_page *page);

// Loads a font as the page's interpreter will: MuPDF keeps loaded fonts in
// its store, so while this handle lives the page is drawn with this very
// font object.
FontDesc load_font(fz_context *ctx, pdf_document *doc, const PageFont &font);

// Whether some font of the page does not load: MuPDF then draws its text in
// a stand-in font of one-byte codes (a Type0 font whose /Encoding names no
// CMap, say), and reads it as no other reader does.
bool has_unloadable_font(fz_context *ctx, pdf_document *doc, pdf_page *page);

// Whether the character codes of a font's ToUnicode, as MuPDF keeps it,
// give some code a corrupt control character (which MuPDF's extraction
// replaces with the encoding's character).
bool maps_to_control(const pdf_cmap *to_unicode);

// What a ToUnicode gives one code: its single character, or -1.
int single_unicode(pdf_cmap *to_unicode, int code);

} // namespace orvessa
