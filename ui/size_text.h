#pragma once

#include <QString>

#include <cstdint>

namespace orvessa {

// "2 KB" below 1 MiB, "1.2 MB" from there on: the exact quotient rounded,
// halves to even, with a '.' whatever the locale.
QString size_text(std::uintmax_t bytes);

} // namespace orvessa
