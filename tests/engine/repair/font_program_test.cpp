#include "font_program.h"
#include "pdf_writer.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace orvessa {
namespace {

using Kind = FontProgram::Kind;
using Cmap = std::map<unsigned, std::vector<char32_t>>;

// The fonts that fonts/make_fonts.py writes.
std::string fixture(const std::string &name)
{
    return testing::read_file(std::string(ORVESSA_FONT_FIXTURES) + "/" + name);
}

std::span<const unsigned char> as_bytes(const std::string &s)
{
    return {reinterpret_cast<const unsigned char *>(s.data()), s.size()};
}

struct Expected {
    const char *name;
    bool ink;
    int advance;
};

void expect_glyphs(const FontProgram &font, const std::vector<Expected> &expected)
{
    ASSERT_EQ(font.glyphs.size(), expected.size());
    for (std::size_t gid = 0; gid < expected.size(); ++gid) {
        EXPECT_EQ(font.glyphs[gid].name, expected[gid].name) << "gid " << gid;
        EXPECT_EQ(font.glyphs[gid].has_ink, expected[gid].ink) << "gid " << gid;
        EXPECT_EQ(font.glyphs[gid].advance, expected[gid].advance) << "gid " << gid;
    }
}

// What FreeType's own Unicode charmap gives for 'A': for Type 1 and CFF it
// makes one up from the glyph names.
unsigned freetype_unicode_glyph(const std::string &bytes, char32_t cp)
{
    FT_Library lib = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face = nullptr;
    unsigned gid = 0;
    if (FT_New_Memory_Face(lib, as_bytes(bytes).data(), static_cast<FT_Long>(bytes.size()), 0,
                           &face) == 0) {
        if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0)
            gid = FT_Get_Char_Index(face, cp);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return gid;
}

TEST(FontProgram, TrueTypeWithPostNamesAndCmaps)
{
    const auto font = read_font_program(as_bytes(fixture("names.ttf")));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->kind, Kind::truetype);
    EXPECT_EQ(font->units_per_em, 2048);
    EXPECT_TRUE(font->has_real_names);
    expect_glyphs(*font, {
        {".notdef", false, 500},
        {"space", false, 600},
        {"A", true, 700},
        {"acutecomb", true, 800},
        {"Aacute", true, 900},  // a composite of inked components
        {"dot", false, 1000},   // one contour, all its points in one place
        {"rule", false, 1100},  // one contour on a line, curve point included
        {"blank", false, 1200}, // a composite of an empty glyph
        {"uni20AC", true, 1300},
        {"f_f_i", true, 1400},
    });
    // (3,1), (3,10) and (0,3) merged; (3,0) gave glyphs 5 and 6, (1,0)
    // glyph 6: neither counts.
    const Cmap expected = {
        {1, {0x20}}, {2, {0x41, 0x391, 0xF041}}, {4, {0xC1}}, {8, {0x20AC}}, {9, {0x1F600}},
    };
    EXPECT_EQ(font->cmap_unicode, expected);
}

TEST(FontProgram, TrueTypeWithoutNamesOrUnicodeCmap)
{
    const auto font = read_font_program(as_bytes(fixture("nonames.ttf")));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->kind, Kind::truetype);
    EXPECT_FALSE(font->has_real_names);  // post format 3
    ASSERT_EQ(font->glyphs.size(), 10u);
    for (const GlyphInfo &g : font->glyphs)
        EXPECT_EQ(g.name, "");
    EXPECT_TRUE(font->glyphs[2].has_ink);
    EXPECT_FALSE(font->glyphs[1].has_ink);
    EXPECT_TRUE(font->cmap_unicode.empty());  // a (3,0) symbol cmap only
}

TEST(FontProgram, NameKeyedFontsWithoutCmapGiveNoneOfFreeTypesMadeUpOne)
{
    struct Case {
        const char *file;
        Kind kind;
    };
    const Case cases[] = {
        {"names.cff", Kind::cff},
        {"symbol.otf", Kind::opentype_cff},  // an sfnt, with only a (3,0) cmap
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = fixture(c.file);
        const auto font = read_font_program(as_bytes(bytes));
        ASSERT_TRUE(font);
        EXPECT_EQ(font->kind, c.kind);
        EXPECT_EQ(font->units_per_em, 1000);
        EXPECT_TRUE(font->has_real_names);
        expect_glyphs(*font, {
            {".notdef", false, 300},
            {"space", false, 350},
            {"A", true, 400},
            {"dot", false, 450},
            {"rule", false, 500},
            {"Euro", true, 550},
        });
        EXPECT_EQ(freetype_unicode_glyph(bytes, U'A'), 2u);  // FreeType has one...
        EXPECT_TRUE(font->cmap_unicode.empty());             // ...that is not the font's
    }
}

TEST(FontProgram, OpenTypeCffWithItsOwnCmap)
{
    const auto font = read_font_program(as_bytes(fixture("unicode.otf")));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->kind, Kind::opentype_cff);
    EXPECT_TRUE(font->has_real_names);
    EXPECT_EQ(font->glyphs.at(5).name, "Euro");
    EXPECT_EQ(font->cmap_unicode, (Cmap{{2, {0x41}}, {5, {0x20AC}}}));
}

TEST(FontProgram, CidKeyedCffHasNoNamesAndIsIndexedByCid)
{
    const auto font = read_font_program(as_bytes(fixture("cid.cff")));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->kind, Kind::cff);
    EXPECT_FALSE(font->has_real_names);
    // Glyphs 0, 1, 2 sit at CIDs 0, 5, 9; FreeType indexes a bare CID font
    // by CID, as its PDF codes do.
    ASSERT_EQ(font->glyphs.size(), 10u);
    for (const GlyphInfo &g : font->glyphs)
        EXPECT_EQ(g.name, "");
    EXPECT_TRUE(font->glyphs[5].has_ink);
    EXPECT_EQ(font->glyphs[5].advance, 400);
    EXPECT_FALSE(font->glyphs[9].has_ink);
    EXPECT_EQ(font->glyphs[9].advance, 350);
    EXPECT_FALSE(font->glyphs[3].has_ink);
    EXPECT_EQ(font->glyphs[3].advance, 0);  // no glyph at that CID
    EXPECT_TRUE(font->cmap_unicode.empty());
}

TEST(FontProgram, Type1AsAPdfFontFileHoldsIt)
{
    for (const char *file : {"names.t1", "names.pfa"}) {  // eexec in binary, in hex
        SCOPED_TRACE(file);
        const std::string bytes = fixture(file);
        const auto font = read_font_program(as_bytes(bytes));
        ASSERT_TRUE(font);
        EXPECT_EQ(font->kind, Kind::type1);
        EXPECT_EQ(font->units_per_em, 1000);
        EXPECT_TRUE(font->has_real_names);
        expect_glyphs(*font, {
            {".notdef", false, 250},
            {"space", false, 278},
            {"A", true, 667},
            {"dot", false, 300},
        });
        EXPECT_EQ(freetype_unicode_glyph(bytes, U'A'), 2u);
        EXPECT_TRUE(font->cmap_unicode.empty());
    }
}

// Fonts that Debian ships, when they are installed (fonts-urw-base35 and
// fonts-dejavu-core are in scripts/deps.sh): real programs, real sizes.
std::string system_font(const char *path)
{
    return std::filesystem::exists(path) ? testing::read_file(path) : std::string();
}

const GlyphInfo *glyph_named(const FontProgram &font, std::string_view name)
{
    for (const GlyphInfo &g : font.glyphs)
        if (g.name == name)
            return &g;
    return nullptr;
}

TEST(FontProgram, UrwType1FromPfb)
{
    const std::string bytes = system_font("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
    if (bytes.empty())
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    const auto font = read_font_program(as_bytes(bytes));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->kind, Kind::type1);
    EXPECT_TRUE(font->has_real_names);
    const GlyphInfo *a = glyph_named(*font, "A");
    const GlyphInfo *space = glyph_named(*font, "space");
    ASSERT_TRUE(a && space);
    EXPECT_TRUE(a->has_ink);
    EXPECT_EQ(a->advance, 667);  // the AFM's WX
    EXPECT_FALSE(space->has_ink);
    EXPECT_EQ(space->advance, 278);
    EXPECT_TRUE(font->cmap_unicode.empty());
}

TEST(FontProgram, DejaVuSansReadsWholeAndQuickly)
{
    const std::string bytes = system_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (bytes.empty())
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    const auto start = std::chrono::steady_clock::now();
    const auto font = read_font_program(as_bytes(bytes));
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(font);
    EXPECT_GT(font->glyphs.size(), 5000u);
    // Some 7 ms here for 6,000 glyphs; the bound only catches a blow-up.
    EXPECT_LT(took, std::chrono::milliseconds(500));
    unsigned a_gid = 0;
    for (const auto &[gid, cps] : font->cmap_unicode)
        if (std::find(cps.begin(), cps.end(), U'A') != cps.end())
            a_gid = gid;
    ASSERT_NE(a_gid, 0u);
    EXPECT_EQ(font->glyphs[a_gid].name, "A");
    EXPECT_TRUE(font->glyphs[a_gid].has_ink);
    const GlyphInfo *space = glyph_named(*font, "space");
    ASSERT_TRUE(space);
    EXPECT_FALSE(space->has_ink);
    EXPECT_GT(space->advance, 0);
}

TEST(FontProgram, WhatIsNoFontGivesNothing)
{
    EXPECT_FALSE(read_font_program({}));
    const std::string text = "%PDF-1.7 not a font at all";
    EXPECT_FALSE(read_font_program(as_bytes(text)));
    // A font cut short may read or not, but never crashes or invents glyphs.
    const std::string ttf = fixture("names.ttf");
    for (const std::size_t size : {12u, 100u, 400u, 700u, 1000u}) {
        const auto font = read_font_program(as_bytes(ttf.substr(0, size)));
        if (font) {
            EXPECT_LE(font->glyphs.size(), 10u) << size;
        }
    }
}

// Every byte of every fixture flipped in turn: FreeType and our reading of
// the cmap table and outlines never step outside what they were given (the
// sanitizer build is where this bites).
TEST(FontProgram, FlippedBytesNeverCrash)
{
    for (const char *file : {"names.ttf", "nonames.ttf", "names.cff", "cid.cff", "unicode.otf",
                             "symbol.otf", "names.t1"}) {
        const std::string good = fixture(file);
        for (std::size_t i = 0; i < good.size(); ++i) {
            std::string bad = good;
            bad[i] = static_cast<char>(bad[i] ^ 0xFF);
            const auto font = read_font_program(as_bytes(bad));
            if (font) {
                ASSERT_LE(font->glyphs.size(), 65536u) << file << " byte " << i;
            }
        }
    }
}

} // namespace
} // namespace orvessa
