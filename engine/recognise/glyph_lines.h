#pragma once

// The text lines that hold glyphs to read, found in MuPDF's structured
// text, and the drawing of one line from the page itself.

#include "mupdf.h"
#include "page_text.h"
#include "findings.h"

#include <vector>

namespace orvessa::glyphs {

// One character of a line, its box in the line's frame: x along the
// baseline, y down, in points.
struct LineChar {
    fz_rect box{};
    char32_t c = 0;
    int glyph = -1;      // the index of the glyph to read here, or -1
    bool flagged = false;  // corrupt or guessed text: no check of the reading
    // A mark of no advance over the glyph before it (a vowel sign or mark
    // that the font's layout places, or one the extraction dropped): its box
    // across is its ink, and it follows that glyph.
    bool mark = false;
    bool blank = false;    // its glyph draws nothing, whatever ink of its neighbours its box holds
};

struct GlyphLine {
    int page = 0;               // 0-based
    fz_matrix frame{};          // page space to the line's frame
    fz_rect box{};              // of every char, in the frame
    float size = 0;             // the font size, in points
    std::vector<LineChar> chars;
    std::vector<int> glyphs;    // distinct, with at least one char here

    // More than one char that might show ink: the glyph can be read in
    // context. A line of one glyph is read alone.
    bool in_context() const;
};

struct PageOccurrence {
    Box box;
    int glyph = 0;
};

// The lines of page index (0-based) that hold any of the occurrences, each
// matched to the char whose box it is (or overlaps most). Occurrences that
// match no char are left out. guessed: the pens of chars whose readable
// text is MuPDF's guess, which count as flagged.
std::vector<GlyphLine> index_page(fz_context *ctx, pdf_document *doc, int index,
                                  const std::vector<PageOccurrence> &occurrences, const PenSet &guessed);

// A line drawn in gray, 0 black. Pixel (0, 0) is at `origin` of the line's
// frame; one point of the frame is `zoom` pixels.
struct LineImage {
    std::vector<unsigned char> pixels;
    int width = 0, height = 0;
    double zoom = 1;
    fz_point origin{};

    fz_irect pixel_box(const fz_rect &frame_box) const;
    // Dark pixels inside a box of the frame.
    int ink(const fz_rect &frame_box) const;
    // Whether the ink inside the box ends below in a bar of its own: a
    // thin stroke under a gap, about as wide as all the ink, as ≤, ≥ and
    // ± end, where <, > and + end in a point or a stem.
    bool bar_below(const fz_rect &frame_box) const;
};

using DisplayList = mu::Handle<fz_display_list, fz_drop_display_list>;

// Draws the line's box plus a margin from the page's display list, at a
// zoom that gives its font size em_pixels. Whatever lies outside the box
// (other lines, other columns) is whitened.
LineImage draw_line(fz_context *ctx, fz_display_list *list, const GlyphLine &line, double em_pixels);

} // namespace orvessa::glyphs
