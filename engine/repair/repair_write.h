#pragma once

// One try at a repaired copy, as repair_pdf_checked makes it.

#include "repair.h"

#include <optional>
#include <string>
#include <vector>

namespace orvessa {

// Writes the plan's copy to a temporary file beside output_path and checks
// every page against the original. When every page passes, the copy
// replaces output_path and its report comes back; otherwise nothing is
// kept, and failed lists the pages (1-based) that did not pass.
std::optional<RepairReport> write_repair_once(const std::string &input_path, const std::string &output_path,
                                              const RepairPlan &plan, const RepairOptions &options,
                                              std::vector<int> &failed);

} // namespace orvessa
