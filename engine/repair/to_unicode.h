#pragma once

// A font's /ToUnicode as a map from character code to text, read from the
// CMap MuPDF parsed and written back as a CMap stream.

#include "font_facts.h"

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace orvessa {

using UnicodeMap = std::map<unsigned, std::u32string>;

// Every code a parsed ToUnicode CMap maps, with its text.
UnicodeMap read_to_unicode(pdf_cmap *cmap);

// The codes that a ToUnicode's text maps as CIDs (begincidchar,
// begincidrange), not as text: MuPDF, poppler and pdf.js read such a value
// as a character, PDFBox ignores it.
std::set<unsigned> cid_form_codes(std::string_view cmap);

// The codes that a ToUnicode's text maps to nothing (bfchar with <>): a
// glyph whose text another glyph carries, as in a word mapped whole to its
// first glyph. MuPDF reads them as U+FFFD.
std::set<unsigned> empty_codes(std::string_view cmap);

// A ToUnicode CMap for map, in the font's code spaces; the codes of
// cid_form written as CIDs again, so that every reader reads them as it did.
std::string write_to_unicode(const UnicodeMap &map, const FontFacts &facts, const std::set<unsigned> &cid_form = {});

} // namespace orvessa
