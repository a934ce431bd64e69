/*
 * Checks the tables that give text to codes in the common symbol fonts (Symbol, Zapf Dingbats,
 * Wingdings 1 to 3, Webdings). One test turns base font names as files spell them into a font or
 * none. One pins single codes to characters. One sweeps every byte code of every font and checks
 * rules that hold across each whole table.
 */
#include "scan.h"
#include "symbol_fonts.h"

#include <gtest/gtest.h>

#include <optional>

namespace orvessa {
namespace {

// A subset tag counts only as six capital letters and '+', as the last two rows show. A leading
// '/' and a '#20' escape are read as written in the file. Symbola, Wingdings4 and Webding give
// none, so a name that merely starts or ends like a known one is not enough.
TEST(SymbolFonts, RecognisesBaseFontNamesAsFilesSpellThem)
{
    using F = SymbolFont;
    struct Case {
        const char *name;
        // std::nullopt means the name is no symbol font that these tables know.
        std::optional<SymbolFont> font;
    };
    const Case cases[] = {
        {"Symbol", F::symbol},
        {"SymbolMT", F::symbol},
        {"SymbolPS", F::symbol},
        {"ABCDEF+SymbolMT", F::symbol},
        {"Symbol,Bold", F::symbol},
        {"Symbol-Bold", F::symbol},
        {"Symbol#20Bold", F::symbol},
        {"/ABCDEF+Symbol", F::symbol},  // as written in the file
        {"StandardSymbolsPS", F::symbol},
        {"ZapfDingbats", F::zapf_dingbats},
        {"ITCZapfDingbats", F::zapf_dingbats},
        {"ZapfDingbatsITC", F::zapf_dingbats},
        {"Dingbats", F::zapf_dingbats},
        {"QWERTY+D050000L", F::zapf_dingbats},
        {"Wingdings", F::wingdings},
        {"Wingdings-Regular", F::wingdings},
        {"ABCDEF+Wingdings-Regular", F::wingdings},
        {"Wingdings,Bold", F::wingdings},
        {"MS-Wingdings", F::wingdings},
        {"Wingdings#20Regular", F::wingdings},
        {"ABCDEF+Wingdings-Regular-Identity-H", F::wingdings},
        {"Wingdings2", F::wingdings2},
        {"Wingdings 2", F::wingdings2},
        {"Wingdings#202", F::wingdings2},
        {"ABCDEF+Wingdings2-Regular", F::wingdings2},
        {"Wingdings3", F::wingdings3},
        {"Wingdings-3", F::wingdings3},
        {"Webdings", F::webdings},
        {"BCDEFG+Webdings,Italic", F::webdings},
        // Look-alikes and everything else.
        {"Symbola", std::nullopt},
        {"ABCDEF+Symbola", std::nullopt},
        {"Symbolic", std::nullopt},
        {"SymbolNeu", std::nullopt},
        {"Wingdings4", std::nullopt},
        {"WingdingsX", std::nullopt},
        {"Webding", std::nullopt},
        {"Helvetica", std::nullopt},
        {"Arial,Bold", std::nullopt},
        {"Regular", std::nullopt},
        {"Bold", std::nullopt},
        {"", std::nullopt},
        {"abcdef+Symbol", std::nullopt},  // not a subset tag
        {"ABCDE+Symbol", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(symbol_font_from_name(c.name), c.font) << c.name;
}

// Each row pins one byte code of one font to its character, or to none where the table has nothing
// to give. Where two characters look alike, the rows for Symbol fix the Greek letter.
TEST(SymbolFonts, CodesOfEachFont)
{
    using F = SymbolFont;
    struct Case {
        SymbolFont font;
        // The code is the byte as the font's encoding takes it, not a private-use character.
        unsigned code;
        std::optional<char32_t> cp;
    };
    const Case cases[] = {
        {F::symbol, 0x20, U' '},
        {F::symbol, 0x41, U'\u0391'},
        {F::symbol, 0x61, U'\u03B1'},
        {F::symbol, 0x44, U'\u0394'},  // Greek, not U+2206 INCREMENT
        {F::symbol, 0x57, U'\u03A9'},  // not U+2126 OHM SIGN
        {F::symbol, 0x6D, U'\u03BC'},  // not U+00B5 MICRO SIGN
        {F::symbol, 0x22, U'\u2200'},
        {F::symbol, 0xA0, U'\u20AC'},
        {F::symbol, 0xE5, U'\u2211'},
        {F::symbol, 0xF2, U'\u222B'},
        // symbol.txt sends these to private use.
        {F::symbol, 0x60, std::nullopt},
        {F::symbol, 0xD2, std::nullopt},
        {F::symbol, 0xE2, std::nullopt},
        {F::symbol, 0xE6, std::nullopt},
        {F::symbol, 0xFE, std::nullopt},
        {F::symbol, 0xF0, std::nullopt},  // no glyph
        {F::symbol, 0x7F, std::nullopt},
        {F::zapf_dingbats, 0x20, U' '},
        {F::zapf_dingbats, 0x21, U'\u2701'},
        {F::zapf_dingbats, 0x23, U'\u2703'},
        {F::zapf_dingbats, 0x6C, U'\u25CF'},
        {F::zapf_dingbats, 0x80, U'\u2768'},  // private use in zdingbat.txt
        {F::zapf_dingbats, 0x8D, U'\u2775'},
        {F::zapf_dingbats, 0xFE, U'\u27BE'},
        {F::zapf_dingbats, 0x8E, std::nullopt},
        {F::zapf_dingbats, 0xFF, std::nullopt},
        {F::wingdings, 0x21, U'\U0001F589'},
        {F::wingdings, 0x41, U'\u270C'},
        {F::wingdings, 0x4A, U'\u263A'},
        {F::wingdings, 0x61, U'\u264B'},
        {F::wingdings, 0xFC, U'\u2713'},
        {F::wingdings, 0xFE, U'\U0001F5F9'},
        {F::wingdings, 0xFF, std::nullopt},  // the Windows logo
        {F::wingdings2, 0x21, U'\U0001F58A'},
        {F::wingdings2, 0x50, U'\U0001F5F8'},
        {F::wingdings2, 0xF0, U'\u2739'},
        {F::wingdings2, 0xFA, std::nullopt},
        {F::wingdings3, 0x21, U'\u2B60'},
        {F::wingdings3, 0x41, U'\u2B91'},
        {F::wingdings3, 0xF0, U'\U0001F897'},
        {F::wingdings3, 0xF1, std::nullopt},
        {F::webdings, 0x21, U'\U0001F577'},
        {F::webdings, 0x61, U'\u2714'},
        {F::webdings, 0xFE, U'\U0001F30E'},
        {F::webdings, 0x7F, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(symbol_font_char(c.font, c.code), c.cp)
            << static_cast<int>(c.font) << " code " << std::hex << c.code;
}

// For each font, no mapped character may be one that is_garbage_char flags. No code below 0x20 may
// map, and codes beyond a byte give nothing.
TEST(SymbolFonts, NoCodeGivesAFlaggedCharacterOrComesFromOutsideAByte)
{
    // The cast walks the values 0 through webdings, so it covers each font only if the enum runs
    // from 0 without gaps and webdings is last.
    for (int f = 0; f <= static_cast<int>(SymbolFont::webdings); ++f) {
        const auto font = static_cast<SymbolFont>(f);
        int mapped = 0;
        for (unsigned code = 0; code < 0x100; ++code) {
            const auto cp = symbol_font_char(font, code);
            if (!cp)
                continue;
            ++mapped;
            // A character taken from these tables must never be one that the scan would report
            // again.
            EXPECT_FALSE(is_garbage_char(*cp)) << f << " code " << code;
            EXPECT_GE(code, 0x20u) << f;
        }
        // More than 150 of the 256 codes must map, so a table left mostly empty fails here.
        EXPECT_GT(mapped, 150) << f;
        // A symbolic TrueType font's U+F041 is the caller's to turn into 0x41.
        EXPECT_EQ(symbol_font_char(font, 0xF041), std::nullopt);
        // 0x100 is the first code past a byte and must give nothing, just as 0xF041 does.
        EXPECT_EQ(symbol_font_char(font, 0x100), std::nullopt);
    }
}

} // namespace
} // namespace orvessa
