#pragma once

// Where the preview marks the findings of a page, and what it writes over
// them when the repaired text is asked for.

#include "repair.h"

#include <QRectF>
#include <vector>
#include <QString>

#include <cstddef>
#include <vector>

namespace orvessa {

struct PageMark {
    std::size_t finding = 0;  // into the findings
    QRectF rect;              // in the page image's pixels
    QString text;             // what the repair will read there; empty: nothing
};

struct PageMarks {
    std::vector<PageMark> marks;  // in the findings' order
    // Glyphs whose text lies (verify.h), in the page image's pixels: marked
    // in their own colour.
    std::vector<QRectF> misread;
    int text_pixels = 12;         // the size the texts are written at
};

// Each glyph by its ink when the plan knows it. A blank, or a glyph whose
// ink is not known, takes the band that the inked glyphs of its line fill,
// within its own width: the text box the font's ascent and descent give can
// be several times the type's size. Without a plan, the text boxes.
PageMarks page_marks(const Findings &findings, const RepairPlan *plan, int page, double zoom);

} // namespace orvessa
