#pragma once

// For trying the recognition on real files: the flagged chars of a
// document grouped by the font that drew them and the code they were drawn
// with, as the repair will group them. A first look only: fonts are told
// apart by name.

#include "recognise.h"

#include <string>
#include <vector>

namespace orvessa::bench {

struct SurveyedGlyph {
    std::string font;  // the font's name
    int code = 0;      // the code the text used
};

// One UnknownGlyph for each font and code with flagged chars, in order of
// first use; labels gets its font and code.
std::vector<UnknownGlyph> survey_glyphs(const std::string &path, std::vector<SurveyedGlyph> &labels);

// The document's extracted text, page by page, with each surveyed glyph's
// chars replaced by its recognised text (U+FFFD where there is none).
std::vector<std::u32string> repaired_text(const std::string &path, const std::vector<UnknownGlyph> &glyphs,
                                          const std::vector<std::optional<Recognition>> &recognised);

} // namespace orvessa::bench
