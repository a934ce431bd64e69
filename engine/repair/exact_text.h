#pragma once

// The exact sources of a glyph's text, in the order the plan asks them: the
// name its font's encoding or program gives it, the embedded program's own
// Unicode cmap, the published table of a symbol font.

#include "font_facts.h"
#include "repair.h"

#include <string>

namespace orvessa {

struct ExactText {
    std::u32string text;  // empty when no source knows it
    RepairSource source = RepairSource::none;
};

// The text of the glyph gid that code selects, from the first exact source
// that has one. codepoint is what the text layer reads for it, or 0: a
// symbol font's private-use alias (U+F0B7) gives the byte code. Without
// with_cmap, the program's cmap is not asked.
ExactText exact_text(const FontFacts &facts, unsigned code, int gid, int codepoint, bool with_cmap = true);

// A code whose encoding names .notdef, or that selects no glyph.
bool is_notdef(const FontFacts &facts, unsigned code, int gid);

// A text as MuPDF's extraction spells it: its ligatures as their letters.
std::u32string as_extracted(const std::u32string &text);

} // namespace orvessa
