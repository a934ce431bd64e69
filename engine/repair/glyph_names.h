#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvessa {

// The text a glyph name stands for, by the Adobe Glyph List's rules: the name
// is cut at its first period, split at underscores into components (f_f_i is
// "ffi"), and each component is an AGL 2.0 name, a TeX name the AGL lacks
// (parenleftbigg, summationdisplay, ...), uniXXXX... (groups of four
// uppercase hex digits, one BMP character each) or uXXXX to uXXXXXX. The
// ZapfDingbats names a1, a2, ... count only in that font.
//
// Nothing for a name that carries no text: .notdef, g123, cid123, bare
// numbers, an unknown component anywhere in it, or any character that
// is_garbage_char flags. (MuPDF's fz_unicode_from_glyph_name reads g123 and
// 123 as numbers; that is a guess, not the name's text.)
std::optional<std::u32string> text_from_glyph_name(std::string_view name,
                                                   bool zapf_dingbats_font = false);

} // namespace orvessa
