#pragma once

// One line per file, as JSON or as a short Spanish summary. Every number
// is written without the C locale's help, so LC_NUMERIC cannot change it.

#include "clean.h"
#include "repair.h"
#include "scan.h"
#include "verify.h"

#include <string>

namespace orvessa::cli {

// plan, when given, holds one planned finding per finding of result.
// verification, when given, adds the fonts whose text lies.
std::string scan_line(const std::string &file, const ScanResult &result, const RepairPlan *plan,
                      bool json, const Verification *verification = nullptr);
std::string clean_line(const std::string &file, const std::string &output,
                       const CleanReport &report, bool json);
std::string repair_line(const std::string &file, const std::string &output,
                        const RepairReport &report, bool json);
// "3 caracteres corregidos más allá de los hallazgos".
std::string beyond_findings_text(int n);
std::string error_line(const std::string &file, const std::string &message, bool json);

} // namespace orvessa::cli
