#pragma once

// The redaction of one page: MuPDF's content filter, with a rule of ours
// for which glyphs go.

#include "clean.h"
#include "mupdf.h"

#include <vector>

namespace orvessa {

// Filters the page's content (page_number 1-based), and every form it draws
// as a new instance for this page alone, without the glyph of each finding
// but those keep marks: the glyph drawn at its origin (where the scan found
// it, in MuPDF's page space) with its code point. Whether each finding had a
// glyph to take: a character that an /ActualText put after the glyphs has
// none.
std::vector<bool> redact_page(fz_context *ctx, pdf_document *doc, int page_number,
                              const std::vector<const Finding *> &findings, const std::vector<fz_point> &origins,
                              const std::vector<bool> &keep, const CleanOptions &options);

} // namespace orvessa
