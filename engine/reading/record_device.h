#pragma once

// One run of a page into MuPDF's structured-text device, the scan's reading,
// and at the same time into a recorder of what the page draws.

#include "draw_record.h"
#include "mupdf.h"

#include <vector>

namespace orvessa::mu {

enum class Record {
    glyphs,      // only the glyphs, with their fonts, codes and places
    glyph_inks,  // the same, each with where it puts ink
    everything,  // every drawing operation, with digests of images, shadings and fonts
};

// Returns exactly what extract_text gives, and fills draw, whose buffers are
// reused: a record per page freshly allocated costs more in page faults than
// the recording itself. With annotations, the page's annotations and widgets
// are drawn into the record too (not into the text, which holds the contents
// only).
// A glyph's ink is bounded only where a check needs it, for the glyphs that
// read as corrupt and for every glyph of ink_fonts: bounding each glyph of a
// page cost a fifth of the recording.
StextPage record_page(fz_context *ctx, pdf_page *page, Record what, bool annotations, DrawRecord &draw,
                      const std::vector<const void *> &ink_fonts = {});

} // namespace orvessa::mu
