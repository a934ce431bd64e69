#pragma once

// A strict reader for the CLI's JSON lines: anything that is not valid
// JSON throws, so a test that reads a line also proves it parses.

#include <string>
#include <string_view>
#include <vector>

namespace orvessa::testing {

struct Json {
    enum class Type { null, boolean, number, string, array, object };
    Type type = Type::null;
    bool boolean = false;
    std::string text;               // a string's value, or a number as written
    std::vector<std::string> keys;  // an object's keys, in order
    std::vector<Json> items;        // an array's items, or an object's values

    const Json &operator[](std::string_view key) const;
    const Json &operator[](std::size_t index) const;
    double number() const;
    const std::string &str() const;
};

Json parse_json(std::string_view text);

} // namespace orvessa::testing
