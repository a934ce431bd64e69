#pragma once

// A font's /ToUnicode as a map from character code to text, read from the
// CMap MuPDF parsed and written back as a CMap stream.

#include "font_facts.h"

#include <map>
#include <string>

namespace orvessa {

using UnicodeMap = std::map<unsigned, std::u32string>;

// Every code a parsed ToUnicode CMap maps, with its text.
UnicodeMap read_to_unicode(pdf_cmap *cmap);

// A ToUnicode CMap for map, in the font's code spaces.
std::string write_to_unicode(const UnicodeMap &map, const FontFacts &facts);

} // namespace orvessa
