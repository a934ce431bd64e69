#pragma once

#include "findings.h"
#include "run_limits.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa {

// Why a finding is still in a cleaned copy.
enum class RemainingReason {
    no_glyph,           // a character no glyph carries: one an /ActualText gives beyond its glyphs
    not_reached,        // its glyph is where the filter does not go: a pattern, a Type 3 procedure, a mask
    would_change_page,  // taking its glyph would change how the rest of its page reads or draws
    page_restored,      // its page keeps its content whole: its filtered copy did not pass the check
    page_misread,       // its page keeps its content whole: MuPDF reads it only by skipping damaged
                        // content or standing in for a font it cannot load, and the filter would write
                        // it as MuPDF misreads it, which other readers read otherwise
};

// The key of a reason in the command line's JSON: "no_glyph", ...
std::string_view remaining_key(RemainingReason reason);

// What the copy really holds, found by re-reading every page that had
// findings. removed + remaining == number of findings given.
struct CleanReport {
    int removed = 0;
    int remaining = 0;
    // Pages whose original content was put back because the redaction would
    // have lost characters that were not flagged; ascending, 1-based.
    std::vector<int> pages_restored;
    // The remaining findings by why they stayed; they add up to remaining.
    std::map<RemainingReason, int> remaining_reasons{};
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
    // Test seam: the glyph after a removed one with such a code point goes
    // too, as if the filter had written the gap it leaves wrongly.
    std::function<bool(int codepoint)> takes_next;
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
