#pragma once

// A PDF of typeset prose in real fonts, each embedded as a CID TrueType
// font or drawn as Type 3, with the ToUnicode entries its caller asks for
// (none at all: every glyph reads as U+FFFD, as in many broken files).

#include "font_objects.h"
#include "typeset.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvessa::testing {

// Every page is US Letter.
inline constexpr double kPageWidth = 612, kPageHeight = 792;

// simple_truetype: a /TrueType font whose one-byte codes are its glyph ids,
// with no /Encoding and no cmap, as some writers embed subsets.
enum class FontKind { cid_truetype, type3, simple_truetype };

struct DocumentFont {
    std::string file;
    FontKind kind = FontKind::cid_truetype;
    Type3Style type3;
    std::string base_font = "FIXTUR+Fixture";
    bool keep_cmap = false;  // the program's post table goes all the same
    // Only the outlines drawn stay in the program, and its layout tables go,
    // as a subsetting writer embeds it.
    bool subset = false;
    // The ToUnicode entry of each code, asked in order of codes; nothing
    // leaves the code out, and a font without entries has no map.
    std::function<std::optional<std::u32string>(const FontGlyph &)> to_unicode;
};

struct TypesetDocument {
    std::vector<DocumentFont> fonts;
    std::vector<Paragraph> paragraphs;
    Frame frame;
    std::string lang;  // the catalog's /Lang, when set
};

struct TypesetPdf {
    std::string bytes;
    std::vector<SetLine> lines;
    // The code each glyph of each line is drawn with, in its font.
    std::vector<std::vector<int>> codes;
};

TypesetPdf typeset_pdf(const TypesetDocument &document);

} // namespace orvessa::testing
