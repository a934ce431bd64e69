#pragma once

// What a font of a PDF says about its glyphs, as far as the repair needs it:
// its kind, the glyph names of its encoding, its embedded program, and how
// its character codes are written.

#include "font_program.h"
#include "mupdf.h"
#include "symbol_fonts.h"

#include <array>
#include <bitset>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvessa {

struct Codespace {
    int bytes = 1;
    unsigned low = 0, high = 0xFF;
};

struct FontFacts {
    enum class Kind { simple, type3, composite } kind = Kind::simple;
    std::string base_name;          // /BaseFont as the file spells it
    bool embedded = false;
    std::optional<SymbolFont> symbol;
    // Simple fonts: the glyph name the encoding gives each code (its
    // /Differences over its base encoding), empty where it gives none.
    std::array<std::string, 256> encoding_names;
    // The embedded program, read on its own; nothing for a font that is not
    // embedded (its glyph ids point into a substitute) or a Type 3 font.
    std::optional<FontProgram> program;
    // How codes are written: one byte for a simple font, the encoding
    // CMap's code spaces for a composite one.
    std::vector<Codespace> codespaces;
    bool identity_encoding = true;  // a composite font's code is its CID
    bool has_to_unicode = false;
    // Codes its ToUnicode maps to nothing: their glyphs' text is carried by
    // another glyph, and they stay unread.
    std::set<unsigned> silent_codes;
    // Simple fonts other than Type 3, as MuPDF loaded them: the glyph each
    // code selects (0 for none), what it reads for each code where the
    // ToUnicode says nothing (from the encoding's names), and the codes the
    // ToUnicode maps.
    std::array<int, 256> gids{};
    std::array<char32_t, 256> encoding_reading{};
    std::bitset<256> to_unicode_codes;
    // Simple fonts: whether each reader reads a code that the ToUnicode
    // leaves out by the /Encoding (its /Differences, or a base encoding
    // that pdf.js knows). Otherwise pdf.js reads such a code as its raw byte.
    bool encoding_falls_back = false;
};

FontFacts read_font_facts(fz_context *ctx, pdf_document *doc, pdf_obj *font, const pdf_font_desc *desc);

// The codes of a composite font that select cid under its encoding; a
// simple font's code is its cid.
std::vector<unsigned> codes_for_cid(const pdf_font_desc *desc, const FontFacts &facts, unsigned cid);

// Whether MuPDF's text for a simple font's code is a guess of its own: the
// font has no ToUnicode entry for it, and MuPDF reads a glyph name that the
// Adobe Glyph List does not ("90", "g12" and ZapfDingbats' "a202" taken for
// numbers). Such text says nothing of what the glyph shows.
bool text_is_guess(const pdf_font_desc *desc, const FontFacts &facts, unsigned code);

// How many bytes a code takes in the font's code spaces.
int code_bytes(const FontFacts &facts, unsigned code);

} // namespace orvessa
