#pragma once

// Documents whose true text is known, made like the broken files the repair
// is for: real prose in Debian's own fonts, each font embedded with its cmap
// and post tables removed (no glyph names, no Unicode cmap) and without a
// ToUnicode map, so that every glyph reads as U+FFFD, unless the document
// says that a font maps. What the repair makes of them is counted against
// the truth by count_against_truth (truth_count.h).

#include <map>
#include <string>
#include <vector>

namespace orvessa::testing {

// What the repair of a document must achieve.
enum class TruthGoal {
    reads_right,     // at least 99 % of the characters right, none wrong
    writes_nothing,  // a script no installed model reads: nothing right beyond what the document read, none wrong
    nothing_wrong,   // none wrong; how many are right is only reported
};

struct TruthLine {
    int page = 0;          // from 1
    double baseline = 0;   // in MuPDF's page space, y down
    double size = 0;
    bool rtl = false;
    std::u32string text;  // in reading order, one space between words
};

struct TruthDocument {
    std::string name;
    std::string about;  // one line: its languages and fonts, and what sets it apart
    TruthGoal goal = TruthGoal::reads_right;
    std::string bytes;
    std::vector<TruthLine> lines;  // in reading order, page by page
    int readable = 0;  // characters, spaces aside, drawn in fonts that map: what it reads before a repair
    // The /BaseFont of each font whose text layer lies (truth_lies.cpp).
    std::vector<std::string> lying_fonts;
};

// Another map for every font: for trying the measurement itself.
struct TruthOptions {
    bool every_font_maps = false;  // each font's ToUnicode gives the true text of every code
    // In a font that maps, the glyphs whose true text is a key read as its value.
    std::map<std::u32string, std::u32string> misread;
    // The lying documents' honest twins: every font maps truly.
    bool honest = false;
};

// Which documents: those whose repair the tests measure, or every one, as the
// truth_set tool measures them (a few of each kind of script stand in the
// tests for the rest, to keep their time).
enum class TruthSetPart { tested, all };

std::vector<std::string> truth_set_names();  // every document
// Throws std::invalid_argument for a name not in the set.
TruthDocument truth_document(const std::string &name, const TruthOptions &options = {});
std::vector<TruthDocument> truth_set(const TruthOptions &options = {}, TruthSetPart part = TruthSetPart::tested);

// Documents whose fonts' text layers read valid letters that their glyphs
// do not print, beside fonts that map truly (lying_fonts names them), and
// with options.honest their twins, every font mapping truly.
std::vector<std::string> lying_truth_set_names();
std::vector<TruthDocument> lying_truth_set(const TruthOptions &options = {});

// The truth as plain UTF-8 text: a line for each line, a form feed
// between pages, as `mutool draw -F text` prints lines.
std::string truth_text(const TruthDocument &document);

} // namespace orvessa::testing
