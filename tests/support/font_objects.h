#pragma once

// The objects of a font embedded from a real font file, in the two forms
// fixtures use: the TrueType program as a CID font (the CIDs its glyph ids),
// or its outlines as Type 3 glyph procedures.

#include "outline_face.h"
#include "pdf_objects.h"

#include <map>
#include <string>

namespace orvessa::testing {

// What one code of the font draws, and the text that glyph shows.
struct FontGlyph {
    int gid = 0;
    std::u32string text;
};
using FontCodes = std::map<int, FontGlyph>;

enum class Type3Procs {
    d1,        // d1 with the glyph's own ink box
    d1_small,  // d1 with a box half the ink's size: the procedure paints past it
    d0,        // d0: no box at all
};

struct Type3Style {
    Type3Procs procs = Type3Procs::d1;
    bool named = false;  // glyphs named by their text (uniXXXX, f_i), not g12
    // The first glyph's code, the others' following on through 32..126,
    // which MuPDF reads as ASCII; 0: from 1, past that range.
    int first_code = 0;
};

// The dictionary of a Type0 font with Identity-H over program as a
// CIDFontType2 (its CIDToGIDMap Identity, so each code is a glyph id); its
// other objects are added to objects. extra goes at the dictionary's end
// (a /ToUnicode).
std::string cid_truetype_font(pdf::Objects &objects, const OutlineFace &face, const FontCodes &codes,
                              const std::string &program, const std::string &base_font, const std::string &extra);

// The dictionary of a nonsymbolic /TrueType font over program, one-byte codes
// that are its glyph ids and /WinAnsiEncoding, which names them otherwise
// (its program's cmap takes those names to the glyphs); codes below 32 are
// named by their glyph's text.
std::string simple_truetype_font(pdf::Objects &objects, const OutlineFace &face, const FontCodes &codes,
                                 const std::string &program, const std::string &base_font, const std::string &extra);

// The dictionary of a Type 3 font drawing each code's outline, codes of one
// byte; its glyph procedures are added to objects.
std::string type3_font(pdf::Objects &objects, const OutlineFace &face, const FontCodes &codes, const Type3Style &style,
                       const std::string &extra);

} // namespace orvessa::testing
