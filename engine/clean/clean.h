#pragma once

#include "findings.h"
#include "run_limits.h"

#include <functional>
#include <string>
#include <vector>

namespace orvessa {

// What the copy really holds, found by re-reading every page that had
// findings. removed + remaining == number of findings given.
struct CleanReport {
    int removed = 0;
    int remaining = 0;
    // Pages whose original content was put back because the redaction would
    // have lost characters that were not flagged; ascending, 1-based.
    std::vector<int> pages_restored;
};

struct CleanOptions {
    Limits limits;

    // Where the scan found each finding's glyph (ScanResult::pens), in the
    // order of the findings. Empty, or not one a finding, and the clean reads
    // every page with findings again to find them.
    std::vector<PenPosition> pens;

    // Test seam: glyphs with these code points also go, as if the content
    // filter had dropped them by mistake.
    std::function<bool(int codepoint)> also_remove;
};

// Writes a copy of input_path to output_path with the glyph under each
// finding redacted. The copy replaces output_path atomically; the input is
// only read. Throws orvessa::Error on any failure.
CleanReport clean_pdf_checked(const std::string &input_path, const std::string &output_path,
                              const Findings &findings, const CleanOptions &options = {});

// As above; returns the number of findings it was given.
int clean_pdf(const std::string &input_path, const std::string &output_path,
              const Findings &findings);

// Where the cleaned copy of path goes: its root, "_clean", its extension.
std::string clean_output_path(const std::string &path);

} // namespace orvessa
