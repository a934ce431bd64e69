/*
 * Turns a parsed ToUnicode CMap into a map from character code to text, and writes such a map back
 * as the text of a CMap stream. read_to_unicode gathers every code that the CMap and its usecmap
 * chain name, then asks MuPDF for each code's full text. write_to_unicode writes the font's code
 * spaces first, then bfchar and bfrange blocks. Each code gets the byte width that its code space
 * calls for.
 */
#include "to_unicode.h"

#include <cstdio>
#include <iterator>
#include <set>
#include <vector>

namespace orvessa {

namespace {

void codes_of(const pdf_cmap *cmap, std::set<unsigned> &codes)
{
    // A CMap built on another through usecmap takes that one's codes too, so the walk follows the
    // chain to its end.
    for (; cmap; cmap = cmap->usecmap) {
        for (int i = 0; i < cmap->rlen; ++i)
            for (unsigned c = cmap->ranges[i].low; c <= cmap->ranges[i].high; ++c)
                codes.insert(c);
        for (int i = 0; i < cmap->xlen; ++i)
            for (unsigned c = cmap->xranges[i].low; c <= cmap->xranges[i].high && c >= cmap->xranges[i].low; ++c)
                codes.insert(c);
        // Each mranges entry is one code mapped to several characters, and its low is that code.
        for (int i = 0; i < cmap->mlen; ++i)
            codes.insert(cmap->mranges[i].low);
    }
}

std::string hex(unsigned v, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

std::string utf16(const std::u32string &text)
{
    std::string s;
    for (char32_t c : text) {
        if (c < 0x10000) {
            s += hex(static_cast<unsigned>(c), 4);
        } else {
            // A character past the BMP becomes a surrogate pair. For U+1F600, v = 0xF600, so
            // 0xD800 + 0x3D gives D83D and 0xDC00 + 0x200 gives DE00.
            const unsigned v = static_cast<unsigned>(c) - 0x10000;
            s += hex(0xD800 + (v >> 10), 4) + hex(0xDC00 + (v & 0x3FF), 4);
        }
    }
    return s;
}

} // namespace

UnicodeMap read_to_unicode(pdf_cmap *cmap)
{
    std::set<unsigned> codes;
    codes_of(cmap, codes);
    UnicodeMap map;
    int out[256];
    for (unsigned code : codes) {
        // The set yields codes ascending and without repeats; a code whose lookup gives no text (n
        // of zero or less) stays out of the map.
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

std::string write_to_unicode(const UnicodeMap &map, const FontFacts &facts)
{
    std::string s =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n";
    s += std::to_string(facts.codespaces.size()) + " begincodespacerange\n";
    for (const Codespace &c : facts.codespaces)
        s += "<" + hex(c.low, 2 * c.bytes) + "> <" + hex(c.high, 2 * c.bytes) + ">\n";
    s += "endcodespacerange\n";

    // Runs of codes that differ only in their last byte and map to
    // consecutive single characters go as ranges, the rest one by one.
    std::vector<std::string> chars, ranges;
    for (auto it = map.begin(); it != map.end();) {
        const unsigned start = it->first;
        const int bytes = code_bytes(facts, start);
        auto end = std::next(it);
        // Only a single character below 0xFFFF can start a range; anything else goes out as one
        // bfchar line.
        if (it->second.size() == 1 && it->second[0] < 0xFFFF) {
            // A run grows while codes climb by one within the start's high bytes, and their single
            // characters climb by one within the same high byte. For example, codes 0x41 to 0x43
            // mapped to U+0061 to U+0063 give <41> <43> <0061>.
            while (end != map.end() && end->first == start + std::distance(it, end) &&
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
        // Lines go out in blocks of at most 100, the CMap limit per block. 250 lines give blocks
        // of 100, 100 and 50, and an empty list gives none.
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
    s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s;
}

} // namespace orvessa
