#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvessa::cli {

// Length of the valid UTF-8 sequence at s[i] (1 for ASCII), or 0 when the
// byte there does not start one: overlong forms, surrogates and values
// above U+10FFFF are invalid.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i);

// s as a JSON string literal, quotes included. Control characters become
// \u00XX; valid UTF-8 passes through; each byte that is not part of valid
// UTF-8 (file names are bytes) becomes \uFFFD, so the line stays valid JSON.
void append_json_string(std::string &out, std::string_view s);

// s in UTF-8; a value that is no Unicode scalar (a surrogate, or above
// U+10FFFF) becomes U+FFFD.
std::string utf8(std::u32string_view s);

// UTF-8 s as code points; each byte that is not part of valid UTF-8
// becomes U+FFFD.
std::u32string utf32(std::string_view s);

// Builds one JSON object on one line, fields in the order added. Values
// given as raw must already be JSON.
class JsonObject {
public:
    JsonObject &string(std::string_view key, std::string_view value);
    JsonObject &number(std::string_view key, long long value);
    JsonObject &boolean(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
    JsonObject &null(std::string_view key) { return raw(key, "null"); }
    JsonObject &raw(std::string_view key, std::string_view json);
    std::string str() const { return text_ + "}"; }

private:
    void key(std::string_view k);
    std::string text_ = "{";
};

} // namespace orvessa::cli
