#pragma once

// What MuPDF itself reads from a file through its generic document API,
// with none of the engine's code: the page count and every flagged
// character with its exact box. The corpus check holds the engine's scan
// and copies against it.

#include "scan.h"

#include <optional>
#include <string>

namespace orvessa::corpus {

struct Reading {
    int pages = 0;
    Findings flagged;
};

// Nothing when MuPDF cannot open the file or one of its pages; error says why.
std::optional<Reading> read_with_mupdf(const std::string &path, std::string &error);

// The same characters in the same order, each rounded box within half a
// tenth of the exact one.
bool agrees(const Findings &rounded, const Findings &exact);

} // namespace orvessa::corpus
