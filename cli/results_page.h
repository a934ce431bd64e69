#pragma once

// orvessa-cli report: one self-contained HTML page (inline style and SVG,
// no script, nothing fetched) from the lines of scan, clean, repair and
// glyphs --json.

#include "args.h"
#include "result_lines.h"

#include <map>
#include <string>
#include <vector>

namespace orvessa::cli {

struct PageSource {
    std::vector<std::string> results;  // the results files' names, as given
    // Each file's producer, read from the PDF where no line carries one;
    // a file missing here could not be read.
    std::map<std::string, std::string> producers;
};

std::string results_page(const Results &results, const PageSource &source);

// The PDF's /Producer, or nothing when it has none or cannot be opened.
std::optional<std::string> read_producer(const std::string &path);

// Reads options.paths ("-" is standard input), writes options.output
// atomically; returns the exit status (0, or 2 with a message).
int run_report(const Options &options);

} // namespace orvessa::cli
