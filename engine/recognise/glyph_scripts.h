#pragma once

// Which model reads a font's glyphs. Where the words around its glyphs
// have readable letters, their script is the font's, and its model must
// read them as they are. Elsewhere each installed model reads a few of the
// font's lines, and the one that reads the font's glyphs with clearly the
// best confidence, in its own script, is the font's; for a font whose
// glyphs are only signs (quotes, dashes, digits), the one that reads the
// lines around them so. A model of the wrong script reads look-alikes
// ("apX�Ba" for "архива") with little confidence, and the models that also
// know Latin (Han, Arabic) read Latin text as Latin.

#include "glyph_votes.h"

#include <optional>
#include <string>
#include <vector>

namespace orvessa::glyphs {

// A font takes a model only on at least kMinScriptReads readings whose
// words' mean confidence is at least kMinScriptConfidence and beats the
// best model of any other script by kMinScriptMargin. With fewer readings
// the hints of the document (its /Lang, its readable text) must name the
// model too. Measured on the truth documents of the tests: the right model
// reads their words at 85 to 96, the wrong ones at 20 to 78.
inline constexpr int kScriptLines = 3;
inline constexpr int kMinScriptReads = 8;
inline constexpr double kMinScriptConfidence = 80;
inline constexpr double kMinScriptMargin = 15;
// The model the document hints at is tried first, alone: when it reads at
// least kMinScriptReads of the font's glyphs, in its own script, with a
// mean of kSureScriptConfidence, the others are not tried (each costs tens
// of megabytes a thread). No model of a script not the text's read a truth
// document or a corpus file above 78.
inline constexpr double kSureScriptConfidence = 85;
// The readable letters in the words of a font's glyphs that tell its
// script, and the share of them that its model must read as themselves.
inline constexpr int kMinKnownLetters = 5;
inline constexpr double kMinKnownAgreement = 0.8;
// A Han or Arabic model that reads Latin best gives way to the Latin model
// when that reads it at most this much worse: it knows Latin's accents.
inline constexpr double kNativePreference = 5;
// A font whose glyphs the hinted model reads as digits and signs at least
// this often is a font of signs: it takes the hinted model when that reads
// them this surely, since a model of another script reads some of them as
// its letters (a 7 as т).
inline constexpr double kMinSignShare = 0.66;
inline constexpr double kMinSignsConfidence = 50;

// What one model read of a font's sample lines.
struct ModelReads {
    std::string model;
    std::vector<GlyphRead> reads;  // of the font's glyphs
    std::u32string known;          // the readable chars in the words of those glyphs
    int agreeing = 0;              // of those, read as themselves
    std::u32string lines;          // all it read of the lines
    double line_confidence = 0;    // the sum over the lines of their words' mean confidence
    int line_count = 0;
};

struct ModelScore {
    std::string model;
    int reads = 0;           // readings that count
    double confidence = 0;   // their words' mean confidence
    bool own_script = true;  // its letters are mostly of a script it reads, or it read none
    bool letters = false;    // it read any letter at all
    int script = 0;          // of most of its letters, as a Script
    double signs = 0;        // the share of its readings with no letter (digits, signs)
};

// As the font's glyphs read, and as the lines around them read.
ModelScore score_glyphs(const ModelReads &sample);
ModelScore score_lines(const ModelReads &sample);

// Whether the hinted model's sample alone settles the font's model.
bool settles_alone(const ModelReads &hinted);

// The font's model, or none when no model reads it clearly. hints: the
// models the document's tags and text suggest, best first.
std::optional<std::string> choose_model(const std::vector<ModelReads> &samples,
                                        const std::vector<std::string> &hints);

} // namespace orvessa::glyphs
