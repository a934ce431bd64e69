#pragma once

// What a font's new ToUnicode says beyond its findings. It holds the
// repaired codes and leaves every other code to each reader's reading of
// the encoding, and readers differ there: MuPDF reads ZapfDingbats' a202 as
// the number 202 ("Ê"), and pdf.js reads the codes of a font without an
// /Encoding it takes (font_facts.h) as raw bytes once the font has a
// ToUnicode at all. So the copy says more where an exact source (the glyph
// names, a symbol font's table) knows it:
//
// - in a font that those sources know whole (every code that reads as a
//   character), the codes that MuPDF reads otherwise, corrected;
// - in a font whose encoding pdf.js does not fall back to, also every code
//   they know that MuPDF reads as they do.

#include "font_facts.h"

#include <map>
#include <string>

namespace orvessa {

struct BeyondFindings {
    std::map<unsigned, std::u32string> text;     // code -> what its source says, one character
    std::map<unsigned, std::u32string> misread;  // of those, the codes MuPDF reads otherwise: what it reads
};

// For a simple font other than Type 3; nothing for any other. Codes that
// its ToUnicode maps or that repaired maps are left out, and so are those
// MuPDF reads as corrupt symbols, which are findings wherever they are drawn.
BeyondFindings beyond_findings(const FontFacts &facts, const std::map<unsigned, std::u32string> &repaired);

} // namespace orvessa
