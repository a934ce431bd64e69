#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvessa::testing {

// The TrueType/OpenType font program without the named tables ("cmap",
// "post"): the table directory is written again for the tables kept, each
// padded to four bytes. The tables' checksums stay valid; the font's
// overall checksum in head is left stale, which no reader checks.
std::string without_tables(const std::string &font, const std::vector<std::string> &tags);

// The program with the outlines of the given glyphs alone (and of .notdef
// and the parts of composite glyphs): every other glyph is left empty, its
// id and metrics kept, as subsetting writers embed a font whose CIDs are its
// glyph ids.
std::string with_glyphs_only(const std::string &font, const std::set<int> &gids);

// The program with a cmap of one (3,1) subtable, each code point to its
// glyph, in place of any it had.
std::string with_unicode_cmap(const std::string &font, const std::map<int, int> &glyph_of);

// The tags of the tables in a font program, in directory order.
std::vector<std::string> table_tags(const std::string &font);

} // namespace orvessa::testing
