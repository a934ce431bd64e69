#pragma once

// What MuPDF itself reads from and draws of a file through its generic
// document API, with none of the engine's code: an independent reader that
// the tests and the corpus check hold the engine's scans and copies against.

#include "scan.h"

#include <optional>
#include <string>
#include <vector>

namespace orvessa::reader {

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

// Every character of every page with its exact box, as MuPDF's extraction
// gives it: with the scan's options (whitespace kept), or with those of
// `mutool draw -F text` (clipped, glyph boxes, whitespace made spaces).
struct Char {
    int cp = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float origin_x = 0, origin_y = 0;  // the pen position, on the baseline
};
enum class Extraction { scan, text_output };
std::optional<std::vector<std::vector<Char>>> chars_with_mupdf(const std::string &path, std::string &error,
                                                               Extraction how = Extraction::scan);

// The characters of a page (1-based) as chars_with_mupdf reads them, but
// its spaces; nothing when the file or the page cannot be read.
std::optional<std::u32string> page_letters(const std::string &path, int page, std::string &error);

// Every page's text as MuPDF's extraction gives it with the scan's options,
// each line ending in '\n'.
std::optional<std::vector<std::u32string>> lines_with_mupdf(const std::string &path, std::string &error);

// Every page drawn as MuPDF's draw device prints it (annotations included),
// in gray, at zoom times 72 dpi.
struct Raster {
    int width = 0, height = 0;
    std::vector<unsigned char> gray;
};
std::optional<std::vector<Raster>> draw_pages(const std::string &path, float zoom, std::string &error);

// The pages (from 1) that a and b draw otherwise, pixel for pixel, at zoom;
// a page that only one of them has counts. Nothing when either cannot be
// drawn.
std::optional<std::vector<int>> pages_drawn_otherwise(const std::string &a, const std::string &b, float zoom,
                                                      std::string &error);

} // namespace orvessa::reader
