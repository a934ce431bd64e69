#pragma once

// Two readings of a document by the same reader, the original's and a
// copy's, held against what the copy was allowed to change. Blanks and a
// hyphen at a line's end aside (readers make them up from gaps, or join a
// broken word), and each character as its plain letters (NFKD, spacing
// accents as combining marks: readers spell ligatures, presentation forms
// and accents in either way), the pages are aligned line by line, then the lines that
// differ character by character; a character that only moved within its
// page is no change. A character the copy adds counts as changed unless a
// glyph of its page may read as it: a finding, as the repair planned it, or
// a glyph of a code that the copy names beyond the findings (each glyph
// once, or as many times as the reader reads the page's text: PDFBox reads
// some rotated pages twice). Characters the copy lacks count beyond one for
// each such glyph, which may have read as anything before. Readers' own
// bidirectional marks count as blanks.

#include <string>
#include <vector>

namespace orvessa::readers {

struct PageAllowance {
    std::u32string repaired;  // what the page's findings read as in the copy, each character once
    std::u32string named;     // what its glyphs of codes named beyond the findings read as
    int glyphs = 0;           // the page's findings and those glyphs
    int chars = 0;            // the page's characters but blanks, as MuPDF reads the original
};

struct Allowance {
    std::vector<PageAllowance> pages;  // by page of the document
};

struct Comparison {
    int corrupt_before = 0, corrupt_after = 0;  // characters that is_garbage_char flags
    int named = 0;                              // now read as the copy names them beyond the findings
    int changed = 0;                            // read otherwise, outside what was allowed
    std::string example;                        // the first change, for a log
};

Comparison compare_readings(const std::vector<std::u32string> &before, const std::vector<std::u32string> &after,
                            const Allowance &allowed);

int count_corrupt(const std::vector<std::u32string> &pages);

} // namespace orvessa::readers
