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
    std::u32string text;   // empty: nothing legible there
    float confidence = 0;  // the least of its symbols', 0..100
    float word_confidence = 0;  // its word's: how well the model reads around it
    int word = -1;              // which word of its line, in the order of its chars
};

// The readable chars of one word that holds glyphs to read: what the text
// layer says of the words around a glyph, and how the model read it.
struct WordCheck {
    std::vector<int> glyphs;  // the glyphs to read in the word
    std::u32string known;     // its readable chars, in order
    int agreeing = 0;         // of those, read as themselves
};

struct LineReading {
    std::vector<GlyphRead> reads;
    std::vector<WordCheck> words;  // of the words with glyphs and readable chars
    std::u32string text;           // every symbol read, in order
    double word_confidence = 0;    // the mean of its words' confidence
    // Words of more than one glyph of unknown text whose symbols are not
    // as many as their chars: read once their neighbours are known.
    std::vector<Word> deferred;
    bool trusted = false;
    bool isolated = false;  // read alone, without a line around it
    int checked = 0;        // readable chars compared with their reading
    int agreeing = 0;       // of those, read as themselves
    std::string detected_script;  // as ocr::ScriptDetector names it, when asked
    // Of each glyph drawn here with ink, whether it ends below in a bar
    // (LineImage::bar_below).
    std::vector<std::pair<int, bool>> bars;
};

// Matches symbols (pixels of image) to the line's chars, anchored by the
// texts already known. A glyph without ink in the drawing reads as nothing:
// what prints nothing has no shape to read.
LineReading match_symbols(const GlyphLine &line, const LineImage &image, const std::vector<ocr::Symbol> &symbols,
                          bool isolated, const Anchors &anchors, bool one_word);

// Recognises the drawn line: as a line when it holds more than one char
// with ink, else as one word.
// one_word: as for words_of.
LineReading read_line(ocr::Reader &reader, const GlyphLine &line, const LineImage &image, const Anchors &anchors,
                      bool one_word);

// A deferred word's reads, once anchors know all but one of its glyphs
// (none before); forced: whatever it knows. Glyphs that only ever stand
// together read right together, however their letters split.
std::vector<GlyphRead> resolve(const Word &word, const Anchors &anchors, bool forced);

// A line's reads with each of its deferred words resolved, forced: the
// whole of what one reading says, for a pass that reads it once.
std::vector<GlyphRead> every_read(const LineReading &reading, const Anchors &anchors);

struct Verdict {
    std::u32string text;
    int votes = 0;
    int agreeing = 0;
};


// The leading text's readings must be this sure on average: in an alphabet
// (a Γ of a bitmap font read as T at 44 %), and in Han, whose symbols are
// words of their own and read less surely (two readings of 23 % took 端 for
// 江, four of 47 % read 德 right).
inline constexpr double kMinMeanConfidence = 0.5;
inline constexpr double kMinMeanConfidenceHan = 0.4;
// Or unanimous readings that weigh this much together: five readings of î
// at 40 % on average.
inline constexpr double kMinSureWeight = 1.5;

// The readings of one glyph, text by text. A reading of nothing (no
// symbol over ink: small marks often go unread) is no vote; typographic
// variants that Tesseract spells either way (an apostrophe straight or
// curly) vote together, for the variant read most. Each vote weighs as
// much as Tesseract is sure of it: four unsure readings of "į" do not
// outvote two sure ones of "¡".
class Tally {
public:
    void add(const std::u32string &text, float confidence);
    // Takes back a vote that add counted.
    void remove(const std::u32string &text, float confidence);
    int votes() const { return votes_; }
    // The leading text has at least min_votes, at least min_agreement of
    // the weight of all votes, and its votes weigh min_mean on average, or
    // are all the votes and weigh kMinSureWeight together.
    std::optional<Verdict> decide(int min_votes, double min_agreement, double min_mean) const;

    const std::map<std::u32string, std::pair<int, double>> &counts() const { return counts_; }

private:
    std::map<std::u32string, std::pair<int, double>> counts_;  // votes, weight
    int votes_ = 0;
    double weight_ = 0;
};

} // namespace orvessa::glyphs
