#pragma once

#include <string>

namespace orvessa {

// Nearest tenth of the exact double, exact halves to even, the sign of a
// negative zero kept. Independent of the process locale.
double round_tenth(double value);

// value written with `decimals` digits after a '.', rounded as above.
std::string format_fixed(double value, int decimals);

} // namespace orvessa
