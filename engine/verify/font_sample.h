#pragma once

// What one page says of the glyphs of its fonts: each character the
// extraction reads, with the font object and code of the glyph it came
// from, and what the exact sources (font_program, glyph names) say of that
// glyph.

#include "findings.h"
#include "mupdf.h"
#include "plan_glyphs.h"

#include <string>
#include <vector>

namespace orvessa {


// One glyph drawn visibly, with the text the extraction reads for it.
struct SampledGlyph {
    int font = 0;        // object number of the font dictionary
    unsigned cid = 0;
    unsigned code = 0;   // the character code that draws it
    std::u32string text;   // as the extraction reads it
    std::u32string exact;  // as its font's program or encoding names it; empty when they do not
    Box box;             // of its first char, as Finding::bbox
    PenPosition pen;
    bool word_start = false;  // a space or another font's glyph before it
    bool ink = true;          // its glyph puts ink somewhere
    // Drawn at the pen of the glyph before it, of its font, which moved it
    // nowhere: a blank there carries a letter's advance, inside a word.
    bool shares_pen = false;
};

struct PageSample {
    std::vector<SampledGlyph> glyphs;  // in extraction order
    std::u32string readable;           // some of the page's text, to tell the document's scripts
};

// Reads page index (0-based). Glyphs of fonts not in wanted (object
// numbers, sorted) are left out but for their text.
PageSample sample_page(fz_context *ctx, pdf_document *doc, FactsCache &facts, int index,
                       const std::vector<int> &wanted);

// The object numbers of the fonts each page's resources hold, page by page.
std::vector<std::vector<int>> fonts_by_page(fz_context *ctx, pdf_document *doc, const std::string &path,
                                           const Limits &limits);

} // namespace orvessa
