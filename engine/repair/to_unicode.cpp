/*
 * Converts between ToUnicode CMaps and a code-to-text map. read_to_unicode gathers every code a
 * MuPDF-parsed CMap covers, along its usecmap chain, and asks MuPDF for each code's text.
 * cid_form_codes and empty_codes scan the raw CMap text through a small tokenizer.
 * write_to_unicode emits a new CMap in the font's code spaces, folding runs into bfrange entries
 * and keeping CID-form codes as cidchar entries.
 */
#include "to_unicode.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <iterator>
#include <set>
#include <vector>

namespace orvessa {

namespace {

void codes_of(const pdf_cmap *cmap, std::set<unsigned> &codes)
{
    // Follows usecmap too, so codes inherited from a parent CMap count; the set drops duplicates
    // and keeps codes ascending.
    for (; cmap; cmap = cmap->usecmap) {
        for (int i = 0; i < cmap->rlen; ++i)
            for (unsigned c = cmap->ranges[i].low; c <= cmap->ranges[i].high; ++c)
                codes.insert(c);
        for (int i = 0; i < cmap->xlen; ++i)
            for (unsigned c = cmap->xranges[i].low; c <= cmap->xranges[i].high && c >= cmap->xranges[i].low; ++c)
                codes.insert(c);
        for (int i = 0; i < cmap->mlen; ++i)
            codes.insert(cmap->mranges[i].low);
    }
}

std::string hex(unsigned v, int digits)
{
    char buf[16];
    // Zero-padded uppercase hex of the given width: hex(0x41, 4) gives "0041".
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

std::string utf16(const std::u32string &text)
{
    std::string s;
    for (char32_t c : text) {
        // Beyond the BMP a surrogate pair: U+1F600 gives v = 0xF600, so D800 + 0x3D and DC00 +
        // 0x200, "D83DDE00".
        if (c < 0x10000) {
            s += hex(static_cast<unsigned>(c), 4);
        } else {
            const unsigned v = static_cast<unsigned>(c) - 0x10000;
            s += hex(0xD800 + (v >> 10), 4) + hex(0xDC00 + (v & 0x3FF), 4);
        }
    }
    return s;
}

// The tokens of a CMap that the entries need: hex strings as "<...>",
// numbers and keywords as they are; comments, names' slashes and
// brackets dropped.
std::vector<std::string_view> cmap_tokens(std::string_view s)
{
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '%') {
            // A comment runs to the end of its line, or of the text.
            i = std::min(s.size(), s.find_first_of("\r\n", i));
        } else if (c == '<' && i + 1 < s.size() && s[i + 1] != '<') {
            // Up to the next '>', or the end of the text if none follows. "<<" opens a dictionary
            // and is skipped character by character below.
            const std::size_t end = s.find('>', i);
            const std::size_t stop = end == std::string_view::npos ? s.size() : end + 1;
            out.push_back(s.substr(i, stop - i));
            i = stop;
        } else if (std::isspace(static_cast<unsigned char>(c)) || std::strchr("[]{}()<>/", c)) {
            ++i;
        } else {
            const std::size_t end = std::min(s.size(), s.find_first_of(" \t\r\n\f%[]{}()<>/", i));
            out.push_back(s.substr(i, end - i));
            i = end;
        }
    }
    return out;
}

std::optional<unsigned> hex_code(std::string_view t)
{
    if (t.size() < 3 || t.front() != '<' || t.back() != '>')
        return std::nullopt;
    unsigned v = 0;
    for (char c : t.substr(1, t.size() - 2)) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        // Refuses a value that one more digit would push past 32 bits, so codes of up to eight hex
        // digits parse; whitespace inside the brackets is ignored.
        if (!std::isxdigit(static_cast<unsigned char>(c)) || v > 0xFFFFFFu)
            return std::nullopt;
        v = v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
}

} // namespace

std::set<unsigned> cid_form_codes(std::string_view cmap)
{
    std::set<unsigned> codes;
    const auto t = cmap_tokens(cmap);
    enum class In { none, cidchar, cidrange } in = In::none;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // A cidchar entry is two tokens (code, CID), a cidrange entry three (low, high, start
        // CID); the skips below pass a whole entry even when its code fails to parse.
        if (t[i] == "begincidchar" || t[i] == "begincidrange") {
            in = t[i] == "begincidchar" ? In::cidchar : In::cidrange;
        } else if (t[i] == "endcidchar" || t[i] == "endcidrange") {
            in = In::none;
        } else if (in == In::cidchar && i + 1 < t.size()) {
            if (const auto code = hex_code(t[i]))
                codes.insert(*code);
            ++i;
        } else if (in == In::cidrange && i + 2 < t.size()) {
            const auto low = hex_code(t[i]), high = hex_code(t[i + 1]);
            // Reversed ranges and ranges of 0x10000 or more codes are skipped, not expanded.
            if (low && high && *high >= *low && *high - *low < 0x10000)
                for (unsigned c = *low; c <= *high; ++c)
                    codes.insert(c);
            i += 2;
        }
    }
    return codes;
}

std::set<unsigned> empty_codes(std::string_view cmap)
{
    std::set<unsigned> codes;
    const auto t = cmap_tokens(cmap);
    bool in = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == "beginbfchar") {
            in = true;
        } else if (t[i] == "endbfchar") {
            in = false;
        } else if (in && i + 1 < t.size()) {
            const auto code = hex_code(t[i]);
            const std::string_view dst = t[i + 1];
            // Empty when only whitespace lies between the brackets, as in "<>" or "< >".
            if (code && dst.size() >= 2 && dst.front() == '<' &&
                dst.find_first_not_of(" \t\r\n\f", 1) == dst.size() - 1)
                codes.insert(*code);
            ++i;
        }
    }
    return codes;
}

UnicodeMap read_to_unicode(pdf_cmap *cmap)
{
    std::set<unsigned> codes;
    codes_of(cmap, codes);
    UnicodeMap map;
    int out[256];
    for (unsigned code : codes) {
        // n is the count of characters written to out; a code with no text gives n <= 0 and stays
        // out of the map.
        const int n = pdf_lookup_cmap_full(cmap, code, out);
        if (n <= 0)
            continue;
        std::u32string text;
        for (int i = 0; i < n; ++i)
            text.push_back(static_cast<char32_t>(out[i]));
        map[code] = text;
    }
    return map;
}

std::string write_to_unicode(const UnicodeMap &map, const FontFacts &facts, const std::set<unsigned> &cid_form)
{
    std::string s =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n";
    // Bounds are written with two hex digits per byte of the code space's width.
    s += std::to_string(facts.codespaces.size()) + " begincodespacerange\n";
    for (const Codespace &c : facts.codespaces)
        s += "<" + hex(c.low, 2 * c.bytes) + "> <" + hex(c.high, 2 * c.bytes) + ">\n";
    s += "endcodespacerange\n";

    // Runs of codes that differ only in their last byte and map to
    // consecutive single characters go as ranges, the rest one by one.
    std::vector<std::string> chars, ranges, cids;
    for (auto it = map.begin(); it != map.end();) {
        const unsigned start = it->first;
        const int bytes = code_bytes(facts, start);
        // A CID-form code with one character goes back as a cidchar entry, the character's value
        // in decimal; longer text falls through to a bfchar entry.
        if (cid_form.contains(start) && it->second.size() == 1) {
            cids.push_back("<" + hex(start, 2 * bytes) + "> " + std::to_string(static_cast<unsigned>(it->second[0])) +
                           "\n");
            ++it;
            continue;
        }
        auto end = std::next(it);
        // A run starts only from one character below U+FFFF and grows while the next code is one
        // higher and shares all but its last byte, and its character is one higher in the same
        // high byte. Example: one-byte codes 0x41-0x43 mapping to A, B, C give "<41> <43> <0041>".
        if (it->second.size() == 1 && it->second[0] < 0xFFFF) {
            while (end != map.end() && end->first == start + std::distance(it, end) && !cid_form.contains(end->first) &&
                   (end->first >> 8) == (start >> 8) && end->second.size() == 1 &&
                   end->second[0] == it->second[0] + static_cast<char32_t>(std::distance(it, end)) &&
                   (end->second[0] >> 8) == (it->second[0] >> 8))
                ++end;
        }
        const auto last = std::prev(end);
        if (last != it)
            ranges.push_back("<" + hex(start, 2 * bytes) + "> <" + hex(last->first, 2 * bytes) + "> <" +
                             utf16(it->second) + ">\n");
        else
            chars.push_back("<" + hex(start, 2 * bytes) + "> <" + utf16(it->second) + ">\n");
        it = end;
    }
    auto section = [&](const std::vector<std::string> &lines, const char *begin, const char *end_kw) {
        // At most 100 entries per begin...end block, the most a CMap block may hold: 250 lines
        // become blocks of 100, 100 and 50.
        for (std::size_t i = 0; i < lines.size(); i += 100) {
            const std::size_t n = std::min<std::size_t>(100, lines.size() - i);
            s += std::to_string(n) + " " + begin + "\n";
            for (std::size_t k = i; k < i + n; ++k)
                s += lines[k];
            s += std::string(end_kw) + "\n";
        }
    };
    section(chars, "beginbfchar", "endbfchar");
    section(ranges, "beginbfrange", "endbfrange");
    section(cids, "begincidchar", "endcidchar");
    s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s;
}

} // namespace orvessa
