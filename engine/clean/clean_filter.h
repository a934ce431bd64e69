#pragma once

// The redaction of one page: MuPDF's content filter, with a rule of ours
// for which glyphs go.

#include "clean.h"
#include "mupdf.h"

#include <vector>

namespace orvessa {

// Which of a page's findings come from the inline ActualTexts of corrupt
// characters that actual_text.h drops: those that dropping them on scratch,
// a copy of the document for this alone, takes from the page's text.
// Empty when the page has none.
std::vector<bool> actual_text_findings(fz_context *ctx, pdf_document *scratch, int page_number,
                                       const std::vector<const Finding *> &findings);

// What of a page's findings stays. Those from ActualTexts stay or go
// together: the ActualTexts go, with every glyph they put a corrupt
// character on, or all stay.
struct PageKeep {
    std::vector<bool> glyphs;            // by finding: its glyph stays
    std::vector<bool> from_actual_text;  // by finding, as actual_text_findings says
    bool actual_text_stays = false;
};

// Filters the page's content (page_number 1-based), and every form it draws
// as a new instance for this page alone, without the glyph of each finding
// that keep does not keep: the glyph drawn at its origin (where the scan
// found it, in MuPDF's page space) with its code point, or any glyph
// there for one whose ActualText goes. Whether each finding had a glyph to
// take: a character that an ActualText put after the glyphs has none.
std::vector<bool> redact_page(fz_context *ctx, pdf_document *doc, int page_number,
                              const std::vector<const Finding *> &findings, const std::vector<fz_point> &origins,
                              const PageKeep &keep, const CleanOptions &options);

} // namespace orvessa
