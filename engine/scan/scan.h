#pragma once

// The scan: every page of a document read for its corrupt characters.

#include "findings.h"
#include "run_limits.h"

#include <optional>
#include <string>
#include <vector>

namespace orvessa {

struct FindingsSummary {
    int count = 0;
    int pages_affected = 0;
    std::optional<std::string> top_code;  // absent for an empty list
};

struct ScanResult {
    int pages = 0;
    Findings findings;
    // For each finding, in the same order, where its glyph is drawn: handed
    // to the clean, it saves reading every page with findings once more.
    std::vector<PenPosition> pens;
};

// Scans every page of the PDF at path. Throws orvessa::Error on any failure,
// including a document that needs a password.
ScanResult scan_pdf(const std::string &path, const Limits &limits = {});

// The findings of scan_pdf alone.
Findings analyze_pdf(const std::string &path);

FindingsSummary summarize_findings(const Findings &findings);

} // namespace orvessa
