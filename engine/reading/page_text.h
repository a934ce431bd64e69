#pragma once

// Character-level reading of one page, shared by the scan and by the checks
// of written copies.

#include "draw_record.h"
#include "mupdf.h"
#include "findings.h"

#include <set>
#include <utility>
#include <vector>

namespace orvessa {

Box rounded_box(const fz_rect &r);

// A character as MuPDF's extraction gives it.
struct TextChar {
    int cp = 0;
    fz_rect box{};
    fz_point origin{};  // the pen position of its glyph
};

struct PageReading {
    fz_rect bounds{};              // the visible page
    std::vector<TextChar> chars;   // every character with a value and a box
    Findings findings;             // what the scan reports for the page
    std::vector<fz_point> origins; // the pen position of each finding's glyph
    DrawRecord draw;               // empty unless asked for
    // Read as Reading::glyphs: for each finding, its glyph in draw.ops, or -1,
    // and whether an /ActualText over that glyph gave its character.
    std::vector<int> finding_glyphs;
    std::vector<bool> finding_actual;
};

enum class Reading {
    findings,    // the findings alone, with their glyphs' pen positions
    text,        // also every character
    glyphs,      // also every glyph drawn, with its font, code and place
    everything,  // also everything else the page draws, its annotations included
};

// Pen positions, looked up within kPlaceTolerance.
class PenSet {
public:
    explicit PenSet(const std::vector<PenPosition> &pens);
    bool empty() const { return cells_.empty(); }
    bool contains(fz_point p) const;

private:
    std::set<std::pair<long, long>> cells_;
};

// Reads the page at index (0-based).
PageReading read_page(fz_context *ctx, pdf_document *doc, int index, Reading what);
// The same into r, whose buffers are reused.
void read_page(fz_context *ctx, pdf_document *doc, int index, Reading what, PageReading &r);

// Appends the findings of the page at index (0-based) in extraction order,
// and where each one's glyph is drawn.
void append_page_findings(fz_context *ctx, pdf_document *doc, int index, Findings &out,
                          std::vector<PenPosition> &pens);

} // namespace orvessa
