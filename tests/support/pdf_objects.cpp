/*
 * Builds the text of a PDF by hand: numbers and hex spelled as PDF expects, UTF-16BE, stream
 * objects and ToUnicode CMaps. The file writer lays objects out in order and records each one's
 * byte offset for the cross-reference table. Objects collects object bodies and returns
 * references, leaving reserved slots for set() to fill.
 */
#include "pdf_objects.h"

#include <cstdio>
#include <locale>
#include <sstream>

namespace orvessa::testing::pdf {

std::string num(double v)
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    // Default stream precision, six significant digits, so 1/3 prints as 0.333333.
    s << v;
    return s.str();
}

std::string hex(int v, int digits)
{
    char buf[16];
    // Uppercase and zero-padded to at least digits; a wider value keeps all its digits.
    std::snprintf(buf, sizeof buf, "%0*X", digits, static_cast<unsigned>(v));
    return buf;
}

std::string utf16be(char32_t cp)
{
    if (cp < 0x10000)
        return hex(static_cast<int>(cp), 4);
    const unsigned v = static_cast<unsigned>(cp) - 0x10000;
    // For U+1F600, v is 0xF600, the high unit 0xD800 + 0x3D and the low 0xDC00 + 0x200, written
    // D83DDE00.
    return hex(static_cast<int>(0xD800 + (v >> 10)), 4) + hex(static_cast<int>(0xDC00 + (v & 0x3FF)), 4);
}

std::string stream(const std::string &dict, const std::string &data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string to_unicode_cmap(const std::vector<std::pair<int, std::u32string>> &entries, int bytes)
{
    const int digits = 2 * bytes;
    std::string s = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<" +
                    hex(0, digits) + "> <" + std::string(static_cast<std::size_t>(digits), 'F') +
                    ">\nendcodespacerange\n";
    // At most 100 entries per beginbfchar block, so 250 entries give blocks of 100, 100 and 50. An
    // empty text writes <>, a code that maps to nothing.
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, entries.size() - i);
        s += std::to_string(n) + " beginbfchar\n";
        for (std::size_t k = i; k < i + n; ++k) {
            s += "<" + hex(entries[k].first, digits) + "> <";
            for (const char32_t cp : entries[k].second)
                s += utf16be(cp);
            s += ">\n";
        }
        s += "endbfchar\n";
    }
    return s + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

std::string Objects::add(std::string object)
{
    objects_.push_back(std::move(object));
    // The number is the vector's new size, so reserved slots come first: with 3 reserved, the
    // first add returns 4 0 R.
    return std::to_string(objects_.size()) + " 0 R";
}

void Objects::set(int number, std::string object)
{
    // at() throws for a number outside 1..count().
    objects_.at(static_cast<std::size_t>(number - 1)) = std::move(object);
}

std::string file(const std::vector<std::string> &objects, int info)
{
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    // Entry 0 heads the free list; each following entry is exactly 20 bytes, its offset padded to
    // ten digits.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    const std::string info_entry = info ? " /Info " + std::to_string(info) + " 0 R" : "";
    return out + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" + info_entry +
           " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
}

} // namespace orvessa::testing::pdf
