#pragma once

// A strict reader of one JSON text (RFC 8259), for the lines of a glyph map
// and for the tests that read the command's own lines: anything that is not
// valid JSON in valid UTF-8, or an object that names a key twice, throws
// JsonError with a Spanish message that says where.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa::cli {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Json {
    enum class Type { null, boolean, number, string, array, object };
    Type type = Type::null;
    bool boolean = false;
    std::string text;               // a string's value in UTF-8, or a number as written
    std::vector<std::string> keys;  // an object's keys, in order
    std::vector<Json> items;        // an array's items, or an object's values

    // The value of key, or nullptr.
    const Json *find(std::string_view key) const;
    // These throw JsonError when there is no such key, index or type.
    const Json &operator[](std::string_view key) const;
    const Json &operator[](std::size_t index) const;
    double number() const;
    const std::string &str() const;
};

Json parse_json(std::string_view text);

} // namespace orvessa::cli
