#pragma once

#include <string>

namespace orvessa::bench {

// The benchmarks' document: pages of 10 pt Helvetica, 50 lines of 85
// characters each, with findings_per_page of those characters turned into
// U+F0B7 (spread over the lines). Every variant has the same characters
// per page, so documents differ only in what is flagged.
void write_document(const std::string &path, int pages, int findings_per_page);

inline constexpr int kLinesPerPage = 50;
inline constexpr int kCharsPerLine = 85;

} // namespace orvessa::bench
