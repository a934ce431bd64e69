#pragma once

// What one drawn line says about its glyphs: Tesseract's symbols matched
// to the chars beneath them, the line's readable chars as the check of the
// alignment, and the tally of many such readings into one text a glyph.

#include "glyph_lines.h"
#include "ocr.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvessa::glyphs {

struct GlyphRead {
    int glyph = 0;
    std::u32string text;  // empty: nothing legible there
};

struct LineReading {
    std::vector<GlyphRead> reads;
    bool trusted = false;
    bool isolated = false;  // read alone, without a line around it
    int checked = 0;        // readable chars compared with their reading
    int agreeing = 0;       // of those, read as themselves
};

// Matches symbols (pixels of image) to the line's chars: each char gets the
// symbols whose centres fall inside its box, in order, so a ligature reads
// as all its letters. A glyph with no ink at all reads as a space.
LineReading match_symbols(const GlyphLine &line, const LineImage &image, const std::vector<ocr::Symbol> &symbols,
                          bool isolated);

// Draws nothing itself: recognises the drawn line, as a line when it holds
// more than one glyph with ink, else as one word.
LineReading read_line(ocr::Reader &reader, const GlyphLine &line, const LineImage &image);

struct Verdict {
    std::u32string text;
    int votes = 0;
    int agreeing = 0;
};

// The readings of one glyph, text by text.
class Tally {
public:
    void add(const std::u32string &text) { ++counts_[text], ++votes_; }
    int votes() const { return votes_; }
    // The leading text, when it is legible, has at least min_votes and at
    // least min_agreement of all votes.
    std::optional<Verdict> decide(int min_votes, double min_agreement) const;

private:
    std::map<std::u32string, int> counts_;
    int votes_ = 0;
};

} // namespace orvessa::glyphs
