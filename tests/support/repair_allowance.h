#pragma once

// What another reader may read otherwise in a repaired copy
// (reading_compare.h), from the repair's plan and MuPDF's reading of the
// copy: on each page, the findings as planned, and the glyphs whose codes
// the copy names beyond the findings, which that reader read by itself
// before. A character of the copy whose value such a code has may be one.

#include "reader.h"
#include "reading_compare.h"
#include "repair.h"

#include <string>
#include <vector>

namespace orvessa::readers {

Allowance repair_allowance(const RepairPlan &plan, const std::vector<std::vector<reader::Char>> &original,
                           const std::vector<std::vector<reader::Char>> &copy);

// For a cleaned copy: the page's findings, whatever they read as.
Allowance clean_allowance(const Findings &findings, const std::vector<std::vector<reader::Char>> &original);

// Each page's glyphs that MuPDF reads as corrupt symbols, every time one is
// drawn: its extraction takes a glyph drawn twice in one place once, other
// readers twice. Where a page reads more than its findings, they are
// counted so in an allowance.
void count_drawn_findings(const std::string &path, Allowance &a);

// Of those, the ones beyond the findings whose code the plan repairs: what
// each page's read as in the copy, though MuPDF's scan never saw them.
std::vector<std::u32string> unseen_repairs(const std::string &path, const RepairPlan &plan);

} // namespace orvessa::readers
