#pragma once

// What another reader may read otherwise in a repaired copy
// (reading_compare.h), from the repair's plan and MuPDF's reading of the
// copy: on each page, the findings as planned, and the glyphs whose codes
// the copy names beyond the findings, which that reader read by itself
// before. A character of the copy whose value such a code has may be one.

#include "reader.h"
#include "reading_compare.h"
#include "repair.h"

#include <vector>

namespace orvessa::readers {

Allowance repair_allowance(const RepairPlan &plan, const std::vector<std::vector<reader::Char>> &original,
                           const std::vector<std::vector<reader::Char>> &copy);

// For a cleaned copy: the page's findings, whatever they read as.
Allowance clean_allowance(const Findings &findings, const std::vector<std::vector<reader::Char>> &original);

} // namespace orvessa::readers
