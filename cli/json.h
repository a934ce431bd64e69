#pragma once

// The CLI's JSON lines: a document is an nlohmann::ordered_json, so that its
// keys stay in the order they are set, and json_line writes it in the CLI's
// own bytes, which scripts already read.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace orvessa::cli {

using Json = nlohmann::ordered_json;

// Length of the valid UTF-8 sequence at s[i] (1 for ASCII), or 0 when the
// byte there does not start one: overlong forms, surrogates and values
// above U+10FFFF are invalid.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i);

// s as a JSON string literal, quotes included. Control characters become
// \u00XX; valid UTF-8 passes through; each byte that is not part of valid
// UTF-8 (file names are bytes) becomes \uFFFD, so the line stays valid JSON.
void append_json_string(std::string &out, std::string_view s);

// j on one line without blanks: strings as append_json_string writes them,
// whole numbers as they are, any other number with one decimal (the
// CLI's fractions are the tenths of a box).
std::string json_line(const Json &j);

// s in UTF-8; a value that is no Unicode scalar (a surrogate, or above
// U+10FFFF) becomes U+FFFD.
std::string utf8(std::u32string_view s);

// UTF-8 s as code points; each byte that is not part of valid UTF-8
// becomes U+FFFD.
std::u32string utf32(std::string_view s);

} // namespace orvessa::cli
