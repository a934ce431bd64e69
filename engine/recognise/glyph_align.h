#pragma once

// Which of Tesseract's symbols lie over which char of a drawn line.
//
// Tesseract's LSTM places its symbols only roughly: measured on the
// fixtures, one box in ten is off by a fifth of an em or more, often by a
// whole letter, and a run of boxes may shift together. Its words, though,
// come from the ink and are exact, and its order is right. So each char
// with ink goes to the word over its ink; within a word, chars and symbols
// as many are paired in order, and otherwise (a ligature reads as several
// letters, a letter was missed or split) aligned in order at the least
// cost. Chars whose text is known (readable ones, glyphs already settled)
// anchor that alignment: they take the symbols that read as them.

#include "glyph_lines.h"
#include "ocr.h"

#include <map>
#include <string>
#include <vector>

namespace orvessa::glyphs {

// The settled text of glyphs, by glyph index.
using Anchors = std::map<int, std::u32string>;

struct WordChar {
    std::size_t index = 0;  // into the line's chars
    int glyph = -1;         // the glyph to read, or -1
    std::u32string known;   // the text of a readable char
    double x0 = 0, x1 = 0;  // its box across, in the line's frame
    double order = 0;       // across: where it stands among the word's chars
    bool mark = false;      // of no advance
};

struct WordSymbol {
    std::u32string text;
    double centre = 0;      // across, in the line's frame
    std::size_t order = 0;  // Tesseract's (logical) order in the line
    float confidence = 0;   // Tesseract's, of the symbol and its word, the lesser; 0..100
    float word_confidence = 0;  // of its word alone
};

// One of Tesseract's words and the chars with ink beneath it.
struct Word {
    std::vector<WordChar> chars;      // left to right
    std::vector<WordSymbol> symbols;  // left to right
    double em = 10;
    int index = 0;                    // in its line
};

// inked: for each char of the line, whether its box shows ink. Symbols
// over no char land in a word without chars. one_word: the whole line is
// one word, its symbols in Tesseract's order: the Han models box each
// symbol as a word of its own, from where the network fired rather than
// from the ink, and those boxes drift by half a glyph; only their order
// holds. In a word of a script whose vowel signs and marks the font places
// (Indic, Sinhala, Myanmar, Khmer), the symbols keep Tesseract's order too,
// turned to the order drawn: a vowel sign drawn before its consonant goes
// before its syllable.
std::vector<Word> words_of(const GlyphLine &line, const LineImage &image, const std::vector<ocr::Symbol> &symbols,
                           const std::vector<bool> &inked, bool one_word);

// What one char of a word takes: its symbols' text, and the least
// confidence among them.
struct Assigned {
    std::u32string text;
    float confidence = 0;
    float word_confidence = 0;
};

// What each char of the word takes; anchored: with the known texts of
// readable chars and of the anchors' glyphs. dropped counts the symbols
// given to no char.
std::vector<Assigned> assign(const Word &word, const Anchors &anchors, bool anchored, int &dropped);

// The word's glyphs of no known text.
int unknown_glyphs(const Word &word, const Anchors &anchors);

// Typographic variants that the text layer and Tesseract spell apart.
bool same_text(const std::u32string &a, const std::u32string &b);

} // namespace orvessa::glyphs
