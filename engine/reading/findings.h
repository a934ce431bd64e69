#pragma once

// What a finding is, and which characters the scan flags: shared by every
// room that reads, cleans or repairs them.

#include <string>
#include <string_view>
#include <vector>

namespace orvessa {

// A box in the page space of MuPDF's text extraction, each coordinate
// already rounded to one decimal.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const Box &, const Box &) = default;
};

// One corrupt character on one page.
struct Finding {
    int page = 0;       // 1-based
    int codepoint = 0;  // always one that is_garbage_char flags
    Box bbox;
    friend bool operator==(const Finding &, const Finding &) = default;
};

using Findings = std::vector<Finding>;

// True for the replacement character and U+FFFE/U+FFFF, the BMP private-use
// area, and C0 controls other than tab, line feed and carriage return.
constexpr bool is_garbage_char(char32_t cp)
{
    if (cp == 0xFFFD || cp == 0xFFFE || cp == 0xFFFF)
        return true;
    if (cp >= 0xE000 && cp <= 0xF8FF)
        return true;
    return cp < 0x20 && cp != 0x09 && cp != 0x0A && cp != 0x0D;
}

// One character as text: an empty text is never corrupt.
constexpr bool is_garbage_char(std::u32string_view c)
{
    return !c.empty() && is_garbage_char(c.front());
}

// "U+" and at least four uppercase hex digits: 0x1F -> "U+001F".
std::string code_label(int codepoint);

// Where a finding's glyph is drawn: its pen position, unrounded, in the
// page space of Finding::bbox. The clean takes exactly the glyph drawn there.
struct PenPosition {
    float x = 0, y = 0;
    friend bool operator==(const PenPosition &, const PenPosition &) = default;
};

} // namespace orvessa
