#pragma once

// A strict reader of one JSON text (RFC 8259), for the lines of a glyph map
// and for the tests that read the command's own lines: anything that is not
// valid JSON in valid UTF-8, an object that names a key twice, or more than
// 64 levels of values throws JsonError with a Spanish message that says
// where. nlohmann reads; this refuses what nlohmann lets through, and
// says nlohmann's faults in Spanish.

#include "json.h"

#include <stdexcept>
#include <string_view>

namespace orvessa::cli {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Json parse_json(std::string_view text);

} // namespace orvessa::cli
