#pragma once

// Whether each font's text layer says what its glyphs print. A font can read
// as valid letters that are simply others ("Wkh" for "The", Latin-1 for
// Cyrillic, permuted digits): no character is corrupt, so the scan finds
// nothing. The evidence, cheapest first: the embedded program's own glyph
// names and cmap against the text for the same glyph, then the glyphs'
// shapes, read by Tesseract in sample lines of the font. Work is bounded
// per font, not per page, so a clean book costs little.

#include "run_limits.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace orvessa {

// Where the printed text of a code comes from.
enum class PrintedSource {
    none,          // not known for sure: the copy writes it as unread
    font_program,  // the embedded program's glyph name or Unicode cmap, or the encoding's name
    recognised,    // its shape, read by Tesseract
    blank,         // its glyph puts no ink: a space
};

// One code of a lying font whose text layer says otherwise than it prints,
// or, in a font shown to lie, a code whose printed text is not known.
struct MisreadCode {
    unsigned code = 0;       // the character code in its font (as FontRepair's mappings take it)
    unsigned cid = 0;        // the CID it selects; a simple font's code
    std::u32string text;     // what the text layer reads for it
    std::u32string printed;  // what its glyph prints; empty when not known
    PrintedSource source = PrintedSource::none;
    int occurrences = 0;     // on the pages read
};

struct MisreadPair {
    std::u32string text;     // a word as the text layer reads it: "0RGHO"
    std::u32string printed;  // as it prints, unknown codes as U+FFFD: "Model"
};

struct MisreadFont {
    int font = 0;            // the font dictionary's object number, as scan and glyph review name fonts
    std::string font_name;   // its /BaseFont as the file spells it
    std::vector<int> pages;  // 1-based: the pages whose resources hold it
    int characters = 0;      // its characters on those pages, estimated from the pages read
    std::vector<MisreadPair> sample;  // a few words
    std::vector<MisreadCode> codes;   // by code; those that lie, and those left unknown
};

struct Verification {
    std::vector<MisreadFont> fonts;  // the lying fonts, by object number
    int fonts_judged = 0;            // fonts with text on the pages read
    bool recognition_stopped = false;  // ran out of its time: no font read by shape is judged
    int misread_characters() const;
};

struct VerifyProgress {
    enum class Stage { reading_fonts, recognising } stage = Stage::reading_fonts;
    double fraction = 0;  // 0..1 within the stage
};

struct VerifyOptions {
    Limits limits;
    bool recognise = true;  // read shapes; without it only the font programs are asked
    std::vector<std::string> languages;  // Tesseract models; empty: each font's own
    std::function<void(const VerifyProgress &)> progress;  // on the calling thread
    int threads = 0;  // 0: one a core
    // Recognition stops after this long (recognition_stopped), within
    // limits' deadline: a file whose glyphs are slow to draw (large Type 3
    // procedures) must not hold a scan for minutes.
    std::chrono::seconds recognition_time{60};
};

// Throws orvessa::Error on any failure, Cancelled on a cancel.
Verification verify_text(const std::string &path, const VerifyOptions &options = {});

} // namespace orvessa
