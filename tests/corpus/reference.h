#pragma once

// What MuPDF itself reads from a file through its generic document API,
// with none of the engine's code: the page count and every flagged
// character with its exact box. The corpus check holds the engine's scan
// and copies against it.

#include "scan.h"

#include <optional>
#include <string>
#include <vector>

namespace orvessa::corpus {

struct Reading {
    int pages = 0;
    Findings flagged;
};

// Nothing when MuPDF cannot open the file or one of its pages; error says why.
std::optional<Reading> read_with_mupdf(const std::string &path, std::string &error);

// The same characters in the same order, each rounded box within half a
// tenth of the exact one. A finding of a control character that MuPDF's
// extraction shows otherwise (the scan reads a ToUnicode value that the
// extraction replaces) is set aside, with what MuPDF shows at its place;
// controls counts them.
bool agrees(const Findings &rounded, const Findings &exact, int &controls);

// Every page drawn as MuPDF's draw device prints it (annotations included),
// in gray, at zoom times 72 dpi.
struct Raster {
    int width = 0, height = 0;
    std::vector<unsigned char> gray;
};
std::optional<std::vector<Raster>> draw_pages(const std::string &path, float zoom, std::string &error);

} // namespace orvessa::corpus
