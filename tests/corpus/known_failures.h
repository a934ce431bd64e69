#pragma once

// The copies that some reader still reads worse than the original, each
// with why it cannot be mended (yet). Listed here, never silently: the
// corpus check prints each one it meets with its reason.

#include <cstddef>
#include <string_view>

namespace orvessa::corpus {

// The reason when the file's copy ("cleaned" or "repaired") is a known
// failure in that reader ("mupdf", "poppler", "pdfbox", "pdfjs"), or null.
const char *known_failure(std::string_view file, std::string_view reader, std::string_view copy);

std::size_t known_failure_count();

} // namespace orvessa::corpus
