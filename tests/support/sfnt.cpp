/*
 * Reads and rewrites TrueType-style sfnt font programs held as byte strings: the table directory
 * is parsed into tag, checksum, offset and length records, and rebuilt writes a fresh directory
 * and table data from a chosen list of records plus replacement bytes. without_tables drops
 * tables, with_glyphs_only empties glyf entries not needed by a set of glyph ids, and
 * with_unicode_cmap swaps in a new cmap; each goes through directory and then rebuilt. A read past
 * the end, or a table running past the program, throws std::invalid_argument.
 */
#include "sfnt.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>

namespace orvessa::testing {

namespace {

// The sfnt header is 12 bytes and each table record 16: tag, checksum, offset, length.
constexpr std::size_t kHeader = 12, kRecord = 16;

std::uint32_t be32(const std::string &s, std::size_t at)
{
    // Bounds-checked big-endian read; the parsers below rely on it to turn a short buffer into an
    // exception.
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
    // numTables is the 16-bit field at byte 4, taken as the high half of a 32-bit read.
    const std::uint16_t count = static_cast<std::uint16_t>(be32(font, 4) >> 16);
    std::vector<Table> out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kHeader + i * kRecord;
        Table t{font.substr(at, 4), be32(font, at + 4), be32(font, at + 8), be32(font, at + 12)};
        // Each table's end must lie within the program, so later substr calls on its offset and
        // length stay in range.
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

namespace {

// Table checksum: the data zero-padded to a multiple of 4 and summed as big-endian 32-bit words,
// wrapping modulo 2^32.
std::uint32_t checksum(const std::string &data)
{
    std::uint32_t sum = 0;
    std::string padded = data;
    padded.append((4 - padded.size() % 4) % 4, '\0');
    for (std::size_t at = 0; at < padded.size(); at += 4)
        sum += be32(padded, at);
    return sum;
}

// The program again with the tables kept, in their order; the data of those
// in `replaced` given anew, with a checksum of their own.
std::string rebuilt(const std::string &font, const std::vector<Table> &kept,
                    const std::map<std::string, std::string> &replaced)
{
    const auto n = static_cast<std::uint16_t>(kept.size());
    // searchRange, entrySelector and rangeShift: for 5 tables power is 4 and log2 2, giving 64, 2
    // and 80 - 64 = 16.
    std::uint16_t power = 1, log2 = 0;
    while (power * 2 <= n) {
        power = static_cast<std::uint16_t>(power * 2);
        ++log2;
    }
    const auto data = [&](const Table &t) {
        const auto it = replaced.find(t.tag);
        return it != replaced.end() ? it->second : font.substr(t.offset, t.length);
    };

    std::string out = font.substr(0, 4);  // sfnt version
    put16(out, n);
    put16(out, static_cast<std::uint16_t>(power * 16));
    put16(out, log2);
    put16(out, static_cast<std::uint16_t>(n * 16 - power * 16));
    // Table data starts right after the directory; each offset advances by the length rounded up
    // to 4, matching the padding appended below.
    std::uint32_t offset = static_cast<std::uint32_t>(kHeader + kRecord * kept.size());
    for (const Table &t : kept) {
        const bool fresh = replaced.contains(t.tag);
        const std::string d = fresh ? data(t) : std::string();
        // Kept tables keep their stored checksum and length; only replaced ones are measured anew.
        const auto length = fresh ? static_cast<std::uint32_t>(d.size()) : t.length;
        out += t.tag;
        put32(out, fresh ? checksum(d) : t.checksum);
        put32(out, offset);
        put32(out, length);
        offset += (length + 3) & ~3u;
    }
    for (const Table &t : kept) {
        const std::string d = data(t);
        out += d;
        out.append((4 - d.size() % 4) % 4, '\0');
    }
    return out;
}

const Table &table(const std::vector<Table> &tables, const std::string &tag)
{
    for (const Table &t : tables)
        if (t.tag == tag)
            return t;
    throw std::invalid_argument("the font program has no " + tag + " table");
}

std::uint16_t be16(const std::string &s, std::size_t at)
{
    if (at + 2 > s.size())
        throw std::invalid_argument("truncated font program");
    return static_cast<std::uint16_t>((static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]));
}

// The glyphs a composite glyph is made of.
std::vector<int> components(const std::string &glyph)
{
    std::vector<int> out;
    // A glyph under 10 bytes, including an empty one, or with a non-negative contour count is
    // simple and has no components.
    if (glyph.size() < 10 || static_cast<std::int16_t>(be16(glyph, 0)) >= 0)
        return out;
    constexpr std::uint16_t words = 0x0001, scale = 0x0008, more = 0x0020, xy_scale = 0x0040, two_by_two = 0x0080;
    std::size_t at = 10;
    // flags starts as more so the loop runs at least once; each record is flags and glyph index,
    // then arguments of 2 or 4 bytes by the words flag, then a transform of 2, 4 or 8 bytes. It
    // stops when more is clear or fewer than 4 bytes remain.
    for (std::uint16_t flags = more; flags & more && at + 4 <= glyph.size();) {
        flags = be16(glyph, at);
        out.push_back(be16(glyph, at + 2));
        at += 4 + ((flags & words) ? 4 : 2);
        at += (flags & scale) ? 2 : (flags & xy_scale) ? 4 : (flags & two_by_two) ? 8 : 0;
    }
    return out;
}

} // namespace

std::string without_tables(const std::string &font, const std::vector<std::string> &tags)
{
    std::vector<Table> kept = directory(font);
    std::erase_if(kept, [&](const Table &t) { return std::find(tags.begin(), tags.end(), t.tag) != tags.end(); });
    return rebuilt(font, kept, {});
}

std::string with_glyphs_only(const std::string &font, const std::set<int> &gids)
{
    const std::vector<Table> tables = directory(font);
    const Table &head = table(tables, "head"), &maxp = table(tables, "maxp");
    const Table &loca = table(tables, "loca"), &glyf = table(tables, "glyf");
    // indexToLocFormat at byte 50 of head selects 32-bit loca entries; numGlyphs is at byte 4 of
    // maxp.
    const bool long_offsets = be16(font, head.offset + 50) != 0;
    const int count = be16(font, maxp.offset + 4);
    // Short loca entries store offset/2, so an entry of 10 means byte 20 of glyf; glyph g spans
    // entries g and g + 1.
    const auto offset = [&](int gid) -> std::size_t {
        return long_offsets ? be32(font, loca.offset + 4 * static_cast<std::size_t>(gid))
                            : 2 * std::size_t{be16(font, loca.offset + 2 * static_cast<std::size_t>(gid))};
    };
    const auto glyph = [&](int gid) { return font.substr(glyf.offset + offset(gid), offset(gid + 1) - offset(gid)); };

    std::set<int> keep;
    std::vector<int> todo(gids.begin(), gids.end());
    // Glyph 0 is always kept, and the worklist pulls in components of composites transitively;
    // insert's result stops a glyph from being expanded twice.
    todo.push_back(0);
    while (!todo.empty()) {
        const int g = todo.back();
        todo.pop_back();
        if (g < 0 || g >= count)
            throw std::invalid_argument("glyph " + std::to_string(g) + " is past the font's glyphs");
        if (keep.insert(g).second)
            for (const int c : components(glyph(g)))
                todo.push_back(c);
    }

    std::string new_glyf, new_loca;
    const auto put_offset = [&] {
        if (long_offsets)
            put32(new_loca, static_cast<std::uint32_t>(new_glyf.size()));
        else
            put16(new_loca, static_cast<std::uint16_t>(new_glyf.size() / 2));
    };
    // Every glyph id keeps its loca entry; a dropped glyph gets the same offset as the next, a
    // zero length, so ids need no renumbering and maxp's count stays right.
    for (int g = 0; g < count; ++g) {
        put_offset();
        if (keep.contains(g)) {
            new_glyf += glyph(g);
            // Padding keeps each offset a multiple of 4 or 2, since short entries can only hold
            // even offsets.
            while (new_glyf.size() % (long_offsets ? 4 : 2))
                new_glyf.push_back('\0');
        }
    }
    // The closing entry gives the last glyph's end, making count + 1 entries in all.
    put_offset();
    return rebuilt(font, tables, {{"glyf", new_glyf}, {"loca", new_loca}});
}

} // namespace orvessa::testing

namespace orvessa::testing {

std::string with_unicode_cmap(const std::string &font, const std::map<int, int> &glyph_of)
{
    // Format 4, a segment of its own for each code point, then the last.
    std::vector<std::pair<int, int>> segments(glyph_of.begin(), glyph_of.end());
    // Format 4 ends with a 0xFFFF segment; its delta of 1 maps 0xFFFF to glyph 0.
    segments.emplace_back(0xFFFF, 0);
    const auto n = static_cast<std::uint16_t>(segments.size());
    std::uint16_t power = 1, log2 = 0;
    while (power * 2 <= n) {
        power = static_cast<std::uint16_t>(power * 2);
        ++log2;
    }
    std::string sub;
    put16(sub, 4);
    // Length is the 14-byte header, the 2-byte pad and four arrays of n 16-bit entries: 16 + 8n.
    put16(sub, static_cast<std::uint16_t>(16 + 8 * n));
    put16(sub, 0);
    put16(sub, static_cast<std::uint16_t>(2 * n));
    put16(sub, static_cast<std::uint16_t>(2 * power));
    put16(sub, log2);
    put16(sub, static_cast<std::uint16_t>(2 * n - 2 * power));
    for (const auto &[cp, gid] : segments)
        put16(sub, static_cast<std::uint16_t>(cp));
    put16(sub, 0);
    for (const auto &[cp, gid] : segments)
        put16(sub, static_cast<std::uint16_t>(cp));
    // idDelta gid - cp wraps in 16 bits: cp 0x41 to glyph 3 stores 0xFFC2, and 0x41 + 0xFFC2 =
    // 0x10003, which modulo 65536 is 3.
    for (const auto &[cp, gid] : segments)
        put16(sub, static_cast<std::uint16_t>(cp == 0xFFFF ? 1 : gid - cp));
    // idRangeOffset is zero for every segment, so lookup uses idDelta alone.
    for (std::size_t i = 0; i < segments.size(); ++i)
        put16(sub, 0);
    std::string cmap;
    // cmap header version 0 with one encoding record, platform 3 encoding 1, whose subtable starts
    // at byte 12, right after the 4-byte header and the 8-byte record.
    put16(cmap, 0);
    put16(cmap, 1);
    put16(cmap, 3);
    put16(cmap, 1);
    put32(cmap, 12);
    cmap += sub;

    std::vector<Table> kept = directory(font);
    std::erase_if(kept, [](const Table &t) { return t.tag == "cmap"; });
    // The record goes before the first tag comparing greater than cmap, so an ascending directory
    // stays sorted; its zero checksum, offset and length are filled in by rebuilt.
    const auto at = std::find_if(kept.begin(), kept.end(), [](const Table &t) { return t.tag > "cmap"; });
    kept.insert(at, Table{"cmap", 0, 0, 0});
    return rebuilt(font, kept, {{"cmap", cmap}});
}

} // namespace orvessa::testing
