#pragma once

// What one drawn line says about its glyphs: Tesseract's symbols matched
// to the chars beneath them, the line's readable chars as the check of the
// alignment, and the tally of many such readings into one text a glyph.

#include "glyph_align.h"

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
    // Words of more than one glyph of unknown text whose symbols are not
    // as many as their chars: read once their neighbours are known.
    std::vector<Word> deferred;
    bool trusted = false;
    bool isolated = false;  // read alone, without a line around it
    int checked = 0;        // readable chars compared with their reading
    int agreeing = 0;       // of those, read as themselves
};

// Matches symbols (pixels of image) to the line's chars, anchored by the
// texts already known. A glyph with no ink at all reads as a space.
LineReading match_symbols(const GlyphLine &line, const LineImage &image, const std::vector<ocr::Symbol> &symbols,
                          bool isolated, const Anchors &anchors);

// Recognises the drawn line: as a line when it holds more than one char
// with ink, else as one word.
LineReading read_line(ocr::Reader &reader, const GlyphLine &line, const LineImage &image, const Anchors &anchors);

// A deferred word's reads, once anchors know all but one of its glyphs
// (none before); forced: whatever it knows. Glyphs that only ever stand
// together read right together, however their letters split.
std::vector<GlyphRead> resolve(const Word &word, const Anchors &anchors, bool forced);

struct Verdict {
    std::u32string text;
    int votes = 0;
    int agreeing = 0;
};

// The readings of one glyph, text by text. A reading of nothing (no
// symbol over ink: small marks often go unread) is no vote; typographic
// variants that Tesseract spells either way (an apostrophe straight or
// curly) vote together, for the variant read most.
class Tally {
public:
    void add(const std::u32string &text);
    int votes() const { return votes_; }
    // The leading text has at least min_votes and at least min_agreement
    // of all votes.
    std::optional<Verdict> decide(int min_votes, double min_agreement) const;

private:
    std::map<std::u32string, int> counts_;
    int votes_ = 0;
};

} // namespace orvessa::glyphs
