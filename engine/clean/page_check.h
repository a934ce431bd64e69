#pragma once

// Whether a written copy's page reads and draws as its original does, as a
// reader sees both.

#include "page_text.h"

#include <vector>

namespace orvessa {

struct PageComparison {
    bool faithful = false;
    int remaining = 0;     // of the findings given, those the copy still holds
    int lost = 0;          // characters that were not removed and are missing
    int moved = 0;         // characters that are in the copy, but elsewhere
    int added = 0;         // characters or corrupt symbols the original did not have
    int redrawn = 0;       // drawing operations that differ, outside the removed glyphs
    std::vector<fz_rect> removed_ink;  // where the removed glyphs had put ink
    std::vector<bool> remains;         // by finding given: whether the copy still holds it
};

// A cleaned page: every visible character that was not removed must be in
// the copy with the same value in the same place, and everything the page
// draws must be the same, apart from the glyphs of the findings that went.
PageComparison compare_cleaned_page(const PageReading &before, const PageReading &after,
                                    const std::vector<Finding> &findings);

} // namespace orvessa
