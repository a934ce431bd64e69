#pragma once

// The plan seen glyph by glyph, as a person reviews it: a code of a font
// always draws the same glyph, so one text typed for it repairs every one of
// its findings. Their texts replace the plan's, never the other way round.

#include "render.h"
#include "repair.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa {

// One distinct glyph with findings, or on request one of a guessed code
// (RepairPlan::guessed): a font of the plan and the code that draws it.
struct ReviewGlyph {
    int font = -1;       // into RepairPlan::fonts
    unsigned code = 0;
    int findings = 0;
    int pages = 0;       // distinct pages its findings are on
    GlyphUse use = GlyphUse::nothing;  // prints when any of its findings does
    std::u32string text;               // what the repair will make of it; empty: nothing
    RepairSource source = RepairSource::none;
    int votes = 0;       // for a recognised text, as PlannedFinding
    int agreeing = 0;
    std::vector<std::size_t> occurrences;  // into RepairPlan::findings, in their order
    // A guessed code: no findings, no occurrences; its uses and where one
    // is are in RepairPlan::guessed.
    bool guessed = false;
};

struct ReviewOptions {
    bool guessed = false;  // the plan's guessed codes too
};

// Every glyph of the plan that was found in a font, and with
// options.guessed every guessed code, ordered by font object and code.
// Findings whose glyph was not found in any font are not in it: no text can
// be written for them.
std::vector<ReviewGlyph> review_glyphs(const RepairPlan &plan, const ReviewOptions &options = {});

// The guessed code a row without findings stands for. Throws
// orvessa::Error for a row with findings.
const GuessedCode &guessed_code(const RepairPlan &plan, const ReviewGlyph &glyph);

// Where a person sees a row's glyph: a page, the box of its line there and,
// where the plan drew it, its ink. Of its findings the tallest with ink,
// since a glyph's image is clearest where it is largest; a guessed code's
// place in RepairPlan::guessed.
struct GlyphPlace {
    int page = 0;
    Box box;
    std::optional<Box> ink;
};

GlyphPlace place_of(const RepairPlan &plan, const ReviewGlyph &glyph);

// The part of the page that a row's glyph is shown from, the command line's
// images and the window's alike: at place_of's place, its ink (its line's
// box without one) with paper above and below, and hardly any beside it,
// where a neighbour's ink can be closer than a tenth of the type's size.
struct GlyphCrop {
    PageArea area;
    double line = 0;  // the height of the line's box there, in points
};

GlyphCrop glyph_crop(const RepairPlan &plan, const ReviewGlyph &glyph);
// The same at a place found otherwise (a code that is no finding).
GlyphCrop glyph_crop(const GlyphPlace &at);

// The longest text a person may give one glyph, in characters (a ligature
// of several letters, an abbreviation).
inline constexpr std::size_t kMaxGlyphText = 8;

enum class TextRefusal {
    none,
    flagged,   // a character the scan flags: the copy would be a finding again
    too_long,  // more than kMaxGlyphText characters
    control,   // a tab, a line break, DEL or a C1 control: a glyph that prints is none of them
};

TextRefusal refusal_of(std::u32string_view text);

// A person's text for one glyph, named as the command line names it: the
// font dictionary's object number and the code.
struct GlyphEdit {
    int font_object = 0;
    unsigned code = 0;
    std::u32string text;  // empty: leave the glyph unrepaired
};

// A code whose text lies (FontRepair::verified) takes an edit as a guessed
// code does, one character: a text corrects what the verification read,
// and an empty one, or the text layer's own, keeps the text layer's reading.
// Gives every finding of each edited glyph the edit's text, from the source
// user, and its font's mapping for every code that draws that glyph; an
// empty text takes the glyph's text away. A guessed code's text is named
// beyond the findings (FontRepair::beyond and typed), a correction of what
// MuPDF read (misread) where it differs; it is one character, as the copy's
// check of such codes takes them. So is the text of a code whose text lies
// (FontRepair::verified): it replaces the printed text the verification
// found, and an empty one makes the code read as its text layer had it.
// Throws orvessa::Error, with the plan unchanged, on an edit that names a
// glyph the plan does not hold, a text that refusal_of refuses, or a
// guessed or lying code's text of several characters.
void apply_glyph_edits(RepairPlan &plan, const std::vector<GlyphEdit> &edits);

} // namespace orvessa
