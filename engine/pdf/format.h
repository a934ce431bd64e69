#pragma once

#include <string>

namespace orvessa {

// Nearest tenth of the exact double, exact halves to even, the sign of a
// negative zero kept. Independent of the process locale.
double round_tenth(double value);

// value written with `decimals` digits after a '.', rounded as above.
std::string format_fixed(double value, int decimals);

// The value of a hexadecimal digit, or -1.
constexpr int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace orvessa
