#pragma once

// The generated table behind symbol_fonts.cpp.

#include <span>

namespace orvessa::tables {

// By SymbolFont's order: 256 code points per font, 0 where a code has none.
std::span<const char32_t, 256> symbol_font_codes(int font);

} // namespace orvessa::tables
