/*
 * Formats a code point as "U+" followed by uppercase hex, at least four digits, wider values in
 * full.
 */
#include "findings.h"

#include <array>
#include <cstdio>

namespace orvessa {

std::string code_label(int codepoint)
{
    std::array<char, 16> buf;
    const int n = std::snprintf(buf.data(), buf.size(), "U+%04X", static_cast<unsigned>(codepoint));
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

} // namespace orvessa
