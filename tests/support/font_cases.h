#pragma once

// One small document for each kind of font on which readers part ways once
// a repair gives it a new ToUnicode: a line of text in that font alone.

#include <string>
#include <vector>

namespace orvessa::testing {

struct FontCase {
    std::string name;
    std::string bytes;
    std::u32string reads;  // what the repaired copy reads in every reader, blanks aside
    // The copy's ToUnicode names other codes than its own and the repaired
    // ones: an exact source knows more of the font.
    bool named_beyond = false;
    int corrected = 0;  // characters the copy corrects beyond the findings
};

// fonts: the folder of the tiny test fonts (tests/engine/fonts).
std::vector<FontCase> font_cases(const std::string &fonts);

} // namespace orvessa::testing
