/*
 * Reads the text a glyph name stands for. text_from_glyph_name drops the suffix after the first
 * period and splits a ligature at underscores. component_text reads each part from a fixed order
 * of sources: the TeX extension pieces, then the ZapfDingbats list when asked, then the AGL table,
 * then the uniXXXX and uXXXX forms. Every character it yields passes is_text, so no part gives a
 * surrogate, a value above 0x10FFFF or a flagged character.
 */
#include "glyph_names.h"

#include "findings.h"
#include "tables/glyph_name_table.h"

#include <algorithm>
#include <utility>

namespace orvessa {
namespace {

std::optional<std::u32string_view> find(std::span<const tables::NameText> table,
                                        std::string_view name)
{
    // This is a binary search, so it is correct only while the table stays sorted by name in
    // std::string_view order.
    const auto it = std::lower_bound(
        table.begin(), table.end(), name,
        [](const tables::NameText &e, std::string_view n) { return e.name < n; });
    if (it == table.end() || it->name != name)
        return std::nullopt;
    return it->text;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;  // lowercase digits do not count
}

std::optional<char32_t> parse_hex(std::string_view digits)
{
    char32_t value = 0;
    for (const char c : digits) {
        const int d = hex_digit(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + static_cast<char32_t>(d);
    }
    return value;
}

bool is_text(char32_t cp)
{
    return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) && !is_garbage_char(cp);
}

// uni0041, uni00410042: one BMP character per group of four.
std::optional<std::u32string> from_uni(std::string_view digits)
{
    // For example, "00410042" is two groups, 0x41 and 0x42, giving "AB". Seven digits are refused
    // whole, as is any group that is a surrogate.
    if (digits.empty() || digits.size() % 4 != 0)
        return std::nullopt;
    std::u32string text;
    for (std::size_t i = 0; i < digits.size(); i += 4) {
        const auto cp = parse_hex(digits.substr(i, 4));
        if (!cp || !is_text(*cp))
            return std::nullopt;
        text += *cp;
    }
    return text;
}

// u0041 to u10FFFF.
std::optional<std::u32string> from_u(std::string_view digits)
{
    if (digits.size() < 4 || digits.size() > 6)
        return std::nullopt;
    const auto cp = parse_hex(digits);
    if (!cp || !is_text(*cp))
        return std::nullopt;
    return std::u32string(1, *cp);
}

// The pieces of TeX's extensible delimiters that the lists leave out (pdfx
// gives the vertical bars a combining mark): Unicode has them as pieces.
constexpr std::pair<std::string_view, char32_t> kExtensionPieces[] = {
    {"vextenddouble", 0x2016},  // DOUBLE VERTICAL LINE
    {"vextendsingle", 0x23D0},  // VERTICAL LINE EXTENSION
};

std::optional<std::u32string> component_text(std::string_view c, bool zapf_dingbats_font)
{
    if (c.empty())
        return std::nullopt;
    for (const auto &[name, cp] : kExtensionPieces)
        if (c == name)
            return std::u32string(1, cp);
    // This is checked before the AGL, so in that font its list's reading wins for any name both
    // lists hold.
    if (zapf_dingbats_font)
        if (const auto t = find(tables::zapf_dingbats_list(), c))
            return std::u32string(*t);
    if (const auto t = find(tables::glyph_list(), c))
        return std::u32string(*t);
    // A name starting "uni" never falls through to the uXXXX reading: if the digits after "uni"
    // fail from_uni, the name gives nothing.
    if (c.starts_with("uni"))
        return from_uni(c.substr(3));
    if (c.starts_with("u"))
        return from_u(c.substr(1));
    return std::nullopt;
}

} // namespace

std::optional<std::u32string> text_from_glyph_name(std::string_view name, bool zapf_dingbats_font)
{
    // Without a period, find gives npos and the whole name is kept, while ".notdef" leaves
    // nothing. For example, "f_f_i.sc" becomes "f_f_i" and reads as "ffi".
    name = name.substr(0, name.find('.'));
    if (name.empty())
        return std::nullopt;
    std::u32string text;
    for (std::size_t start = 0;;) {
        // On the last part end is npos and substr takes the rest. An empty part, as in "a__b", has
        // no text and fails the whole name.
        const std::size_t end = name.find('_', start);
        // A ligature with a part that says nothing is not half read.
        const auto part = component_text(name.substr(start, end - start), zapf_dingbats_font);
        if (!part)
            return std::nullopt;
        text += *part;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return text;
}

} // namespace orvessa
