#pragma once

// One run of a page into MuPDF's structured-text device, the scan's reading,
// and at the same time into a recorder of what the page draws.

#include "draw_record.h"
#include "mupdf.h"

namespace orvessa::mu {

enum class Record {
    glyphs,      // only the glyphs, with their fonts, codes and places
    everything,  // every drawing operation, with digests of images, shadings and fonts
};

// Returns exactly what extract_text gives, and fills draw, whose buffers are
// reused: a record per page freshly allocated costs more in page faults than
// the recording itself. With annotations, the page's annotations and widgets
// are drawn into the record too (not into the text, which holds the contents
// only).
StextPage record_page(fz_context *ctx, pdf_page *page, Record what, bool annotations, DrawRecord &draw);

} // namespace orvessa::mu
