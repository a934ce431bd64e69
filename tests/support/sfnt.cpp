#include "sfnt.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace orvessa::testing {

namespace {

constexpr std::size_t kHeader = 12, kRecord = 16;

std::uint32_t be32(const std::string &s, std::size_t at)
{
    if (at + 4 > s.size())
        throw std::invalid_argument("truncated font program");
    return (std::uint32_t{static_cast<unsigned char>(s[at])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(s[at + 1])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(s[at + 2])} << 8) | static_cast<unsigned char>(s[at + 3]);
}

void put32(std::string &s, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void put16(std::string &s, std::uint16_t v)
{
    s.push_back(static_cast<char>(v >> 8));
    s.push_back(static_cast<char>(v & 0xFF));
}

struct Table {
    std::string tag;
    std::uint32_t checksum, offset, length;
};

std::vector<Table> directory(const std::string &font)
{
    if (font.size() < kHeader)
        throw std::invalid_argument("not a font program");
    const std::uint16_t count = static_cast<std::uint16_t>(be32(font, 4) >> 16);
    std::vector<Table> out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kHeader + i * kRecord;
        Table t{font.substr(at, 4), be32(font, at + 4), be32(font, at + 8), be32(font, at + 12)};
        if (std::size_t{t.offset} + t.length > font.size())
            throw std::invalid_argument("a table runs past the font program");
        out.push_back(t);
    }
    return out;
}

} // namespace

std::vector<std::string> table_tags(const std::string &font)
{
    std::vector<std::string> out;
    for (const Table &t : directory(font))
        out.push_back(t.tag);
    return out;
}

std::string without_tables(const std::string &font, const std::vector<std::string> &tags)
{
    std::vector<Table> kept = directory(font);
    std::erase_if(kept, [&](const Table &t) { return std::find(tags.begin(), tags.end(), t.tag) != tags.end(); });
    const auto n = static_cast<std::uint16_t>(kept.size());
    std::uint16_t power = 1, log2 = 0;
    while (power * 2 <= n) {
        power = static_cast<std::uint16_t>(power * 2);
        ++log2;
    }

    std::string out = font.substr(0, 4);  // sfnt version
    put16(out, n);
    put16(out, static_cast<std::uint16_t>(power * 16));
    put16(out, log2);
    put16(out, static_cast<std::uint16_t>(n * 16 - power * 16));
    std::uint32_t offset = static_cast<std::uint32_t>(kHeader + kRecord * kept.size());
    for (const Table &t : kept) {
        out += t.tag;
        put32(out, t.checksum);
        put32(out, offset);
        put32(out, t.length);
        offset += (t.length + 3) & ~3u;
    }
    for (const Table &t : kept) {
        out += font.substr(t.offset, t.length);
        out.append((4 - t.length % 4) % 4, '\0');
    }
    return out;
}

} // namespace orvessa::testing
