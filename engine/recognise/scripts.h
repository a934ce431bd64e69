#pragma once

// The writing systems that the recognition tells apart, and the Tesseract
// model that reads each.

#include <string>
#include <string_view>

namespace orvessa {

enum class Script {
    latin, greek, cyrillic, arabic, han,
    other,   // a letter of a script we have no model for: Tifinagh, N'Ko, Mongolian, ...
    common,  // digits, punctuation, symbols, marks: no script of their own
    // The scripts of Debian's other script models.
    hebrew, armenian, georgian, hangul, kana, thai, lao, devanagari, bengali, gurmukhi, gujarati, oriya, tamil,
    telugu, kannada, malayalam, sinhala, tibetan, myanmar, khmer, ethiopic, cherokee, canadian_aboriginal, syriac,
    thaana,
};
inline constexpr int kScriptCount = static_cast<int>(Script::thaana) + 1;

Script script_of(char32_t c);

// A letter of the scripts the recognition reads: no digit, sign or mark.
bool is_script_letter(char32_t c);

// The script a model reads, by its name ("Latin", "HanS"); other for a model
// we do not know.
Script script_of_model(std::string_view model);

// Whether a model reads the wide glyphs of China, Japan and Korea: Han,
// kana, Hangul.
bool reads_wide_script(std::string_view model);

// Whether the model boxes each symbol as a word of its own: those of the
// wide scripts and of the scripts written without spaces between words
// (Thai, Lao, Khmer, Myanmar).
bool reads_symbols_as_words(std::string_view model);

// Whether a glyph of a font that the model reads may have c as its text.
// Besides their own script and the common characters, the models of Han,
// kana, Hangul, Arabic and the scripts of South and South-East Asia read
// Latin, which fonts of those scripts carry beside their own (Japanese
// reads Han too, and so does Hangul); a Latin letter in a Greek, Cyrillic,
// Armenian, Georgian, Hebrew, Cherokee, Canadian or Ethiopic font is a
// look-alike of one of theirs, so it is refused there.
bool script_fits_model(char32_t c, std::string_view model);

// A capital or a small letter of Latin, Greek or Cyrillic; neither for a
// letter of a script without case, a sign or a digit.
bool is_capital(char32_t c);
bool is_small(char32_t c);

} // namespace orvessa
