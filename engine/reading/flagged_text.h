#pragma once

// The scan's reading of a page without building its structured text. MuPDF's
// text device spends most of its time on characters that nobody will look
// at: it allocates each one, keeps its font and boxes its line. A character's
// value, quad and origin, and whether it is kept at all, depend only on the
// glyph and on the few values that the device carries from one character to
// the next, so a device that carries those values and keeps only the
// flagged characters gives the same findings for a fraction of the work.

#include "mupdf.h"

#include <vector>

namespace orvessa::mu {

// A character that the extraction gives a flagged value, as it gives it.
struct FlaggedChar {
    int cp = 0;
    fz_quad quad{};
    fz_point origin{};  // the pen position of its glyph
};

// Reads the page's contents as extract_text does and fills out with the
// characters that is_garbage_char flags, in the extraction's order, with its
// quads and origins. Returns false for a page whose text these rules do not
// cover, an /ActualText or text set right to left, which extract_text must
// read instead; out is then unspecified.
bool read_flagged_text(fz_context *ctx, pdf_page *page, std::vector<FlaggedChar> &out);

} // namespace orvessa::mu
