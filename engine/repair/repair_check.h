#pragma once

// The check of one page of a repaired copy against the original's, as the
// repair makes it before keeping the copy.

#include "page_text.h"
#include "repair.h"

#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace orvessa {

// A code that the plan corrects beyond the findings: its cid, what MuPDF
// read for it, what the copy reads (one character each); with whether a
// person typed it and whether its text lied.
using Correction = std::tuple<int, int, int>;
struct CorrectionKind {
    bool typed = false;
    bool verified = false;
};
using Corrections = std::map<Correction, CorrectionKind>;
Corrections corrections_of(const RepairPlan &plan);

using PlannedOnPage = std::vector<std::pair<const Finding *, const PlannedFinding *>>;

struct RepairPageCheck {
    bool drawn_alike = false;
    bool others_alike = false;
    std::vector<bool> reads_as_planned;  // by finding of the page
    int corrected = 0;                   // glyphs outside the findings that a correction reads anew
    int corrected_by_user = 0;           // of those, a typed correction's
    int corrected_misread = 0;           // of those, a lying code's, now read as it prints
    int unread_misread = 0;              // of those, a lying code's, now read as unread
};

// The copy's page against the original's: the same drawing, glyph for
// glyph (their text aside); the planned text at each repaired glyph; every
// other character the same, in value and place, but the glyphs whose
// reading is one of the corrections, which must read as it says.
RepairPageCheck check_repaired_page(const PageReading &before, const PageReading &after,
                                    const PlannedOnPage &planned, const Corrections &corrections);

} // namespace orvessa
