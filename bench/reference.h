#pragma once

// The references: the least work MuPDF itself needs for each job, on one
// thread with one plain context, built from the same library.

#include <string>

namespace orvessa::bench {

// Extracts the structured text of every page (whitespace preserved, as the
// engine does) and keeps nothing. Returns the page count.
int reference_scan(const std::string &path);

// That extraction, one redaction annotation per flagged character, each
// page's redactions applied without touching images, and a save with
// garbage 4 and compression. No check of the copy. Returns the marks made.
int reference_clean(const std::string &in, const std::string &out);

} // namespace orvessa::bench
