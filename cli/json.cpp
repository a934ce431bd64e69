/*
 * Validates UTF-8, converts between UTF-8 and UTF-32, and writes nlohmann JSON values in the CLI's
 * own bytes. utf8_sequence_length is the one validity check: append_json_string uses it to pass
 * valid sequences through, and utf32 uses it to decode, so both reject the same bytes. json_line
 * walks the ordered_json tree recursively, keeping the keys in insertion order, and writes
 * non-integer numbers with one decimal through format_fixed.
 */
#include "json.h"

#include "format.h"

#include <cstdint>

namespace orvessa::cli {

std::size_t utf8_sequence_length(std::string_view s, std::size_t i)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80)
        return 1;
    std::size_t len;
    // lo and hi narrow the second byte's range: after E0 it starts at A0 (no overlong three-byte
    // forms), after ED it ends at 9F (no surrogates), after F0 it starts at 90 (no overlong
    // four-byte forms), and after F4 it ends at 8F (nothing above U+10FFFF). C0, C1 and F5 onward
    // are rejected as leads.
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else
        return 0;
    // The bounds test comes before any later byte is read, so a sequence cut off by the end of s
    // gives 0.
    if (i + len > s.size() || b(i + 1) < lo || b(i + 1) > hi)
        return 0;
    // The remaining bytes only need the continuation pattern 10xxxxxx; the ranges above already
    // ruled out every invalid value.
    for (std::size_t k = 2; k < len; ++k)
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
    return len;
}

void append_json_string(std::string &out, std::string_view s)
{
    static const char hex[] = "0123456789ABCDEF";
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Of the printable ASCII characters only the quote and the backslash need escaping; '/'
        // passes as it is.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t len = utf8_sequence_length(s, i)) {
            out.append(s, i, len);
            i += len;
        } else {
            // Each invalid byte is replaced on its own and the scan resumes at the next byte, so a
            // bad lead followed by continuation bytes gives one U+FFFD per byte.
            out += "\\uFFFD";
            ++i;
        }
    }
    out += '"';
}

std::string utf8(std::u32string_view s)
{
    std::string out;
    for (char32_t c : s) {
        // The replacement happens before encoding, so the output is always valid UTF-8.
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Example: U+00E9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u32string utf32(std::string_view s)
{
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = utf8_sequence_length(s, i);
        const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
        if (len == 0) {
            out.push_back(0xFFFD);
            ++i;
        } else {
            // The lead byte's mask keeps its payload bits, 7, 5, 4 or 3 for lengths 1 to 4; each
            // continuation byte then adds 6 bits. Validation has already ruled out overlong forms
            // and surrogates.
            char32_t c = len == 1 ? b(0) : len == 2 ? b(0) & 0x1F : len == 3 ? b(0) & 0x0F : b(0) & 0x07;
            for (std::size_t k = 1; k < len; ++k)
                c = c << 6 | (b(k) & 0x3F);
            out.push_back(c);
            i += len;
        }
    }
    return out;
}

namespace {

// Keys are written through append_json_string, so they are escaped exactly as string values are.
// Integers, signed or unsigned, are written exactly, and floats with one decimal.
void append_json(std::string &out, const Json &j)
{
    switch (j.type()) {
    case Json::value_t::object: {
        out += '{';
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it != j.begin())
                out += ',';
            append_json_string(out, it.key());
            out += ':';
            append_json(out, it.value());
        }
        out += '}';
        break;
    }
    case Json::value_t::array:
        out += '[';
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it != j.begin())
                out += ',';
            append_json(out, *it);
        }
        out += ']';
        break;
    case Json::value_t::string:
        append_json_string(out, j.get_ref<const std::string &>());
        break;
    case Json::value_t::boolean:
        out += j.get<bool>() ? "true" : "false";
        break;
    case Json::value_t::number_integer:
        out += std::to_string(j.get<std::int64_t>());
        break;
    case Json::value_t::number_unsigned:
        out += std::to_string(j.get<std::uint64_t>());
        break;
    case Json::value_t::number_float:
        out += format_fixed(j.get<double>(), 1);
        break;
    // A value with no JSON text of its own (null, binary or discarded) is written as null.
    case Json::value_t::null:
    case Json::value_t::binary:
    case Json::value_t::discarded:
        out += "null";
        break;
    }
}

} // namespace

std::string json_line(const Json &j)
{
    std::string out;
    append_json(out, j);
    return out;
}

} // namespace orvessa::cli
