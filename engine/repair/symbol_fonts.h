#pragma once

// Fonts whose byte codes stand for symbols, not for letters of any standard
// encoding, and the published mapping of each to Unicode.
//
// For the repair: a symbolic TrueType font (Wingdings, SymbolMT) often
// extracts as U+F020-U+F0FF, its (3,0) cmap's codes; the byte code is then
// the code point minus 0xF000.

#include <optional>
#include <string_view>

namespace orvessa {

enum class SymbolFont { symbol, zapf_dingbats, wingdings, wingdings2, wingdings3, webdings };

// The symbol font a PDF /BaseFont names, as real files spell it: with a
// subset tag (ABCDEF+Wingdings-Regular), a style (Symbol,Bold, -Bold,
// Regular), spaces or #20, a vendor's name (SymbolMT, ITCZapfDingbats,
// MS-Wingdings, URW's StandardSymbolsPS and D050000L). Nothing for any other
// font, including look-alikes such as Symbola.
std::optional<SymbolFont> symbol_font_from_name(std::string_view base_font);

// The character that byte_code draws in the font: Adobe's symbol.txt and
// zdingbat.txt for Symbol and ZapfDingbats, dingbat-to-unicode's tables for
// the Wingdings and Webdings. Nothing for an unmapped code, or one the
// tables send to private use (Symbol's extension pieces and sans/serif
// copyright signs): never a character that is_garbage_char flags.
std::optional<char32_t> symbol_font_char(SymbolFont font, unsigned byte_code);

} // namespace orvessa
