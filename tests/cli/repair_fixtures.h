#pragma once

// Files whose findings the repair's exact sources either know or cannot
// know, whatever else the planner does: a SymbolMT bullet that extracts as
// its (3,0) cmap code U+F0B7 reads "•" by its glyph name and by the Symbol
// table alike; a code SymbolMT has no glyph for, alone on its line, prints
// nothing and no source gives it a text.

#include <string>

namespace orvessa::testing {

void write_symbol_bullet(const std::string &path);
void write_notdef(const std::string &path);
// The bullet on page 1, line 1; the code without a glyph on line 2.
void write_bullet_and_notdef(const std::string &path);

} // namespace orvessa::testing
