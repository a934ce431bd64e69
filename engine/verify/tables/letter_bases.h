#pragma once

#include <cstddef>
#include <utility>

namespace orvessa {

// Accented letter -> its base letter, sorted by the first.
extern const std::pair<char32_t, char32_t> kLetterBases[];
extern const std::size_t kLetterBaseCount;

} // namespace orvessa
