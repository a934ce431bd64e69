#include "format.h"

#include <array>
#include <charconv>
#include <cmath>

namespace orvessa {

namespace {

// Exact decimal rounding of the stored binary value (to_chars is correctly
// rounded, ties to even, and knows no locale).
double round_tenth_exact(double value)
{
    std::array<char, 400> buf;
    const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                   std::chars_format::fixed, 1).ptr;
    double out = value;
    std::from_chars(buf.data(), end, out);
    return out;
}

} // namespace

double round_tenth(double value)
{
    if (!std::isfinite(value))
        return value;
    // Fast path: when value*10 is clearly away from a half, the nearest
    // whole k of it is the one exact arithmetic gives, and k/10 is the
    // double nearest to that tenth. Close calls go the exact way.
    const double scaled = value * 10.0;
    if (std::fabs(scaled) < 1e12) {
        const double frac = scaled - std::floor(scaled);
        if (std::fabs(frac - 0.5) > 1e-6) {
            const double k = std::nearbyint(scaled);
            return (k == 0.0 ? std::copysign(0.0, value) : k) / 10.0;
        }
    }
    return round_tenth_exact(value);
}

std::string format_fixed(double value, int decimals)
{
    std::array<char, 400> buf;
    const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                   std::chars_format::fixed, decimals).ptr;
    return std::string(buf.data(), end);
}

} // namespace orvessa
