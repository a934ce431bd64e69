#pragma once

// What counts as evidence that a text and a reading differ: letters and
// digits only, and never a look-alike. Accents, case, the Cyrillic and Greek
// letters drawn like Latin ones, and the digits Tesseract takes for letters
// (l/I/1, O/0, S/5, Z/2, B/8, g/9), and the long s with f, fold into one
// class.

namespace orvessa {

// The class of c, or 0 when c is no letter or digit that the verification
// compares (signs, spaces, and scripts whose forms it does not fold:
// Arabic and Hebrew).
char32_t letter_class(char32_t c);

// A letter of Latin, Greek or Cyrillic, or a digit: one code of an honest
// font may be judged by it alone. Other scripts (Han, kana, Hangul) count
// only among many codes.
bool alphabetic_class(char32_t c);

} // namespace orvessa
