#pragma once

// What an embedded font program says of its own glyphs, read with FreeType
// from the raw bytes of a FontFile, FontFile2 or FontFile3 stream. Nothing
// here renders or scales: names, ink, advances and the font's own cmap.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvessa {

struct GlyphInfo {
    std::string name;      // empty unless FontProgram::has_real_names
    bool has_ink = false;  // some contour of the outline encloses area
    int advance = 0;       // horizontal, in font units
};

struct FontProgram {
    enum class Kind { truetype, cff, opentype_cff, type1, other };
    Kind kind = Kind::other;
    int units_per_em = 0;
    // By glyph index as FreeType takes it: the glyph id, except in a bare
    // CID-keyed CFF (FontFile3 /CIDFontType0C), where it is the CID, as the
    // PDF's codes give it (and CIDs without a glyph are empty entries).
    std::vector<GlyphInfo> glyphs;
    // The names come from the font: a post table of format 1 or 2, a
    // name-keyed CFF's charset, a Type 1 font's CharStrings. False for a
    // CID-keyed font and for a TrueType font without names.
    bool has_real_names = false;
    // Glyph id -> code points (sorted, each once), from the sfnt's own
    // (3,1), (3,10) and (0,x) cmap subtables only: never the map FreeType
    // makes up from glyph names for Type 1 and CFF fonts. The values are the
    // font's, private use included.
    std::map<unsigned, std::vector<char32_t>> cmap_unicode;
};

// Nothing when FreeType cannot read the bytes as a font.
std::optional<FontProgram> read_font_program(std::span<const unsigned char> bytes);

} // namespace orvessa
