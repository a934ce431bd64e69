#pragma once

// The generated tables behind glyph_names.cpp, each sorted by name in byte
// order, every text free of characters that is_garbage_char flags.

#include <span>
#include <string_view>

namespace orvessa::tables {

struct NameText {
    std::string_view name;
    std::u32string_view text;
};

// The Adobe Glyph List, with the TeX names it lacks.
std::span<const NameText> glyph_list();
// a1, a2, ...: the glyphs of the ZapfDingbats font.
std::span<const NameText> zapf_dingbats_list();

} // namespace orvessa::tables
