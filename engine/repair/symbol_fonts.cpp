/*
 * Recognises symbol fonts by their PDF /BaseFont and maps their byte codes to Unicode.
 * symbol_font_from_name normalises the name step by step (leading slash, #xx escapes, subset tag,
 * comma style, case and punctuation, trailing style words), then looks it up among the known
 * spellings. symbol_font_char reads the generated table of the font it names.
 */
#include "symbol_fonts.h"

#include "findings.h"
#include "format.h"
#include "tables/symbol_font_table.h"

#include <algorithm>
#include <array>
#include <string>

namespace orvessa {
namespace {

// #20 and the like, as a PDF name writes a byte.
std::string unescape_name(std::string_view name)
{
    // A '#' not followed by two hex digits is kept as it stands; "Wingdings#20Bold" becomes
    // "Wingdings Bold".
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '#' && i + 2 < name.size() && hex_value(name[i + 1]) >= 0 &&
            hex_value(name[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(name[i + 1]) * 16 + hex_value(name[i + 2]));
            i += 2;
        } else {
            out += name[i];
        }
    }
    return out;
}

bool is_subset_tag(std::string_view s)
{
    // A tag is exactly six capital letters and a '+', as in "ABCDEF+Symbol"; the caller erases
    // those 7 characters.
    if (s.size() < 7 || s[6] != '+')
        return false;
    for (int i = 0; i < 6; ++i)
        if (s[i] < 'A' || s[i] > 'Z')
            return false;
    return true;
}

// Lowercase letters and digits only: "MS-Wingdings 2" -> "mswingdings2".
std::string squeeze(std::string_view s)
{
    std::string out;
    for (const char c : s) {
        if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += c;
    }
    return out;
}

bool strip_suffix(std::string &s, std::string_view suffix)
{
    // Strips only when something stays, so a name that is nothing but a style word is left whole.
    if (s.size() <= suffix.size() || !std::string_view(s).ends_with(suffix))
        return false;
    s.resize(s.size() - suffix.size());
    return true;
}

struct Known {
    std::string_view name;  // squeezed
    SymbolFont font;
};

// Compared with a name after squeeze and suffix stripping, so each entry is lowercase letters and
// digits.
constexpr std::array kKnown = {
    Known{"symbol", SymbolFont::symbol},
    Known{"symbolmt", SymbolFont::symbol},
    Known{"symbolps", SymbolFont::symbol},
    Known{"standardsymbolsps", SymbolFont::symbol},  // URW's clone
    Known{"standardsyml", SymbolFont::symbol},
    Known{"zapfdingbats", SymbolFont::zapf_dingbats},
    Known{"itczapfdingbats", SymbolFont::zapf_dingbats},
    Known{"zapfdingbatsitc", SymbolFont::zapf_dingbats},
    Known{"dingbats", SymbolFont::zapf_dingbats},  // URW's clone, by family
    Known{"d050000l", SymbolFont::zapf_dingbats},  // and by font name
    Known{"wingdings", SymbolFont::wingdings},
    Known{"mswingdings", SymbolFont::wingdings},
    Known{"wingdings2", SymbolFont::wingdings2},
    Known{"mswingdings2", SymbolFont::wingdings2},
    Known{"wingdings3", SymbolFont::wingdings3},
    Known{"mswingdings3", SymbolFont::wingdings3},
    Known{"webdings", SymbolFont::webdings},
    Known{"mswebdings", SymbolFont::webdings},
};

// Style words, and the CMap some producers append to a Type0 font's name.
constexpr std::array<std::string_view, 12> kSuffixes = {
    "identityh", "identityv", "regular", "normal", "roman", "book", "medium",
    "bold", "italic", "oblique", "semibold", "light",
};

} // namespace

std::optional<SymbolFont> symbol_font_from_name(std::string_view base_font)
{
    if (base_font.starts_with('/'))
        base_font.remove_prefix(1);
    std::string name = unescape_name(base_font);
    if (is_subset_tag(name))
        name.erase(0, 7);
    // find gives npos when there is no comma, and min then keeps the whole name.
    name.resize(std::min(name.size(), name.find(',')));  // Symbol,Bold
    name = squeeze(name);
    // Repeats until a pass strips nothing, as style words stack: "symbolbolditalic" loses "italic"
    // in the first pass and "bold" in the second.
    for (bool again = true; again;) {
        again = false;
        for (const std::string_view suffix : kSuffixes)
            if (strip_suffix(name, suffix))
                again = true;
    }
    // Exact match only: "symbola" from Symbola gives no font.
    for (const Known &k : kKnown)
        if (k.name == name)
            return k.font;
    return std::nullopt;
}

std::optional<char32_t> symbol_font_char(SymbolFont font, unsigned byte_code)
{
    // Each font's table holds 256 entries, one per byte code.
    if (byte_code > 0xFF)
        return std::nullopt;
    const char32_t cp = tables::symbol_font_codes(static_cast<int>(font))[byte_code];
    if (cp == 0 || is_garbage_char(cp))
        return std::nullopt;
    return cp;
}

} // namespace orvessa
