#pragma once

// Arabic letters in the presentation forms a PDF writer draws them with:
// each letter isolated, initial, medial or final as it joins its
// neighbours in the word, lam-alef as its one ligature glyph.

#include <string>
#include <string_view>
#include <vector>

namespace orvessa::testing {

struct ArabicGlyph {
    char32_t form;        // the presentation form drawn
    std::u32string text;  // the letters it stands for
};

// A word in logical order as the glyphs that show it, in the same order.
// Characters that are no Arabic letter stand for themselves.
std::vector<ArabicGlyph> arabic_forms(std::u32string_view word);

// The letters a presentation form stands for; any other character itself.
std::u32string arabic_letters(char32_t c);

} // namespace orvessa::testing
