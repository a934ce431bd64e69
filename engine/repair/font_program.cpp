/*
 * Reads an embedded font program with FreeType into a FontProgram. It records the program's
 * format, its units per em, each glyph's name and advance and whether the glyph draws ink, and the
 * Unicode characters that the font's own cmap gives each glyph. Each call makes its own library
 * and face, owned by unique_ptrs; the face is declared after the library, so it is destroyed
 * first. The cmap is read last, and only from the Unicode subtables that the sfnt's cmap table
 * lists.
 */
#include "font_program.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

namespace orvessa {
namespace {

struct LibraryDeleter {
    void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Library = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter>;
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

FontProgram::Kind kind_of(FT_Face face)
{
    const char *format = FT_Get_Font_Format(face);
    if (!format)
        return FontProgram::Kind::other;
    if (std::strcmp(format, "TrueType") == 0)
        return FontProgram::Kind::truetype;
    if (std::strcmp(format, "CFF") == 0)
        return FT_IS_SFNT(face) ? FontProgram::Kind::opentype_cff : FontProgram::Kind::cff;
    if (std::strcmp(format, "Type 1") == 0)
        return FontProgram::Kind::type1;
    return FontProgram::Kind::other;
}

// A contour encloses area unless all its points, on the curve or not, lie
// on one line: the curve stays inside their hull. Empty outlines, single
// points and hairlines draw nothing.
bool has_ink(const FT_Outline &outline)
{
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        // contours holds the index of each contour's last point, so a contour runs from first to
        // last.
        const int last = outline.contours[c];
        if (last < first || last >= outline.n_points)
            return false;  // a broken outline: claim nothing
        const FT_Vector &p0 = outline.points[first];
        const FT_Vector *p1 = nullptr;
        for (int i = first + 1; i <= last; ++i) {
            const FT_Vector &p = outline.points[i];
            // p1 is the first point that differs from p0, so repeated copies of p0 are skipped.
            if (!p1) {
                if (p.x != p0.x || p.y != p0.y)
                    p1 = &p;
                continue;
            }
            // The cross product of p0→p1 and p0→p is zero only when the points are collinear. With
            // p0 (0,0), p1 (10,0) and p (0,10) it is 10·10 − 0·0 = 100, so the contour has ink.
            // The products are widened to 64 bits.
            const std::int64_t cross =
                static_cast<std::int64_t>(p1->x - p0.x) * (p.y - p0.y) -
                static_cast<std::int64_t>(p1->y - p0.y) * (p.x - p0.x);
            if (cross != 0)
                return true;
        }
        first = last + 1;
    }
    return false;
}

// The (platform, encoding) pairs of the subtables in the sfnt's own cmap
// table, to tell FreeType's made-up Unicode charmap from a real one.
std::set<std::pair<unsigned, unsigned>> cmap_records(FT_Face face)
{
    std::set<std::pair<unsigned, unsigned>> records;
    FT_ULong length = 0;
    // The first call, with no buffer, only reports the table's length. Below 4 bytes there is no
    // version and count to read.
    if (FT_Load_Sfnt_Table(face, TTAG_cmap, 0, nullptr, &length) != 0 || length < 4)
        return records;
    std::vector<FT_Byte> table(length);
    if (FT_Load_Sfnt_Table(face, TTAG_cmap, 0, table.data(), &length) != 0)
        return records;
    // The fields are big-endian. Each 8-byte record, starting at offset 4, begins with its
    // platform and encoding ids, and the loop bound keeps record i wholly inside the table.
    const auto u16 = [&](std::size_t at) { return unsigned(table[at]) << 8 | table[at + 1]; };
    const unsigned count = u16(2);
    for (unsigned i = 0; i < count && 4 + 8 * (i + 1) <= length; ++i)
        records.emplace(u16(4 + 8 * i), u16(6 + 8 * i));
    return records;
}

bool is_unicode_charmap(const FT_CharMap cm)
{
    // Any Apple Unicode subtable counts, but a Microsoft one counts only with the BMP or UCS-4
    // encoding.
    if (cm->platform_id == TT_PLATFORM_APPLE_UNICODE)
        return true;
    return cm->platform_id == TT_PLATFORM_MICROSOFT &&
           (cm->encoding_id == TT_MS_ID_UNICODE_CS || cm->encoding_id == TT_MS_ID_UCS_4);
}

std::map<unsigned, std::vector<char32_t>> read_cmap(FT_Face face)
{
    std::map<unsigned, std::vector<char32_t>> out;
    if (!FT_IS_SFNT(face))
        return out;
    const auto records = cmap_records(face);
    for (int i = 0; i < face->num_charmaps; ++i) {
        const FT_CharMap cm = face->charmaps[i];
        if (!is_unicode_charmap(cm) || !records.contains({cm->platform_id, cm->encoding_id}))
            continue;
        if (FT_Set_Charmap(face, cm) != 0)
            continue;
        FT_UInt gid = 0;
        for (FT_ULong code = FT_Get_First_Char(face, &gid); gid != 0;
             code = FT_Get_Next_Char(face, code, &gid)) {
            // Surrogates and values past U+10FFFF are dropped.
            if (code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
                out[gid].push_back(static_cast<char32_t>(code));
        }
    }
    // Several subtables may map the same code to one glyph, so each list is sorted and its
    // duplicates removed.
    for (auto &[gid, cps] : out) {
        std::sort(cps.begin(), cps.end());
        cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
    }
    return out;
}

bool is_cid_keyed(FT_Face face)
{
    FT_Bool cid = 0;
    return FT_Get_CID_Is_Internally_CID_Keyed(face, &cid) == 0 && cid;
}

} // namespace

std::optional<FontProgram> read_font_program(std::span<const unsigned char> bytes)
{
    FT_Library raw_lib = nullptr;
    if (FT_Init_FreeType(&raw_lib) != 0)
        return std::nullopt;
    const Library lib(raw_lib);
    FT_Face raw_face = nullptr;
    if (bytes.empty() ||
        FT_New_Memory_Face(lib.get(), bytes.data(), static_cast<FT_Long>(bytes.size()), 0,
                           &raw_face) != 0)
        return std::nullopt;
    const Face face(raw_face);

    FontProgram font;
    font.kind = kind_of(face.get());
    font.units_per_em = face->units_per_EM;
    // A CID-keyed face counts as having no real names.
    font.has_real_names = FT_HAS_GLYPH_NAMES(face.get()) && !is_cid_keyed(face.get());
    font.glyphs.resize(static_cast<std::size_t>(std::max<FT_Long>(face->num_glyphs, 0)));
    for (std::size_t gid = 0; gid < font.glyphs.size(); ++gid) {
        GlyphInfo &g = font.glyphs[gid];
        if (font.has_real_names) {
            char name[256] = {};
            // A name that fills the buffer may be cut short: a different name.
            if (FT_Get_Glyph_Name(face.get(), static_cast<FT_UInt>(gid), name, sizeof name) == 0 &&
                std::strlen(name) < sizeof name - 1)
                g.name = name;
        }
        // Unscaled and unhinted, the advance stays in font units, which are comparable with
        // units_per_em. A glyph that fails to load keeps its name, but its advance and ink stay as
        // GlyphInfo starts them.
        if (FT_Load_Glyph(face.get(), static_cast<FT_UInt>(gid),
                          FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        g.advance = static_cast<int>(slot->metrics.horiAdvance);
        g.has_ink = slot->format == FT_GLYPH_FORMAT_OUTLINE && has_ink(slot->outline);
    }
    font.cmap_unicode = read_cmap(face.get());
    return font;
}

} // namespace orvessa
