#pragma once

// Character-level reading of one page, shared by the scan and by the check
// of a cleaned copy.

#include "mupdf.h"
#include "scan.h"

namespace orvessa {

Box rounded_box(const fz_rect &r);

// Appends the findings of the page at index (0-based) in extraction order.
void append_page_findings(fz_context *ctx, pdf_document *doc, int index, Findings &out);

} // namespace orvessa
