#pragma once

// What the plan of a repair reads of a page: each finding's glyph (its font
// object, code, whether and how it shows), and the glyphs whose text MuPDF
// only guessed, which tell nothing of what the page says.

#include "font_facts.h"
#include "findings.h"
#include "page_fonts.h"

#include <functional>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvessa {

// One finding's glyph, as the page that draws it says.
struct PlanGlyph {
    bool found = false;
    int font = 0;  // object number of the font dictionary
    unsigned cid = 0;
    int gid = -1;
    std::vector<unsigned> codes;  // the character codes that select it
    bool visible = true;
    bool ink = true;
    bool between = false;  // stands between two glyphs of its line
    double width_em = 0;   // its box's width, in ems of its size
    std::optional<Box> ink_em = std::nullopt;  // where it puts ink, in ems, y up, its pen at the origin
    bool actual_text = false;  // an /ActualText over it gave the finding's character
    std::optional<Box> ink_box = std::nullopt;  // where it puts ink on the page, as Finding::bbox
};

// What each font object says, read once for the whole document whichever
// thread meets it first.
class FactsCache {
public:
    const FontFacts &get(fz_context *ctx, pdf_document *doc, const PageFont &f, const pdf_font_desc *desc);
    // Once every thread is done.
    const FontFacts &at(int num) const { return facts_.at(num); }

private:
    std::mutex m_;
    std::map<int, FontFacts> facts_;  // nodes never move: references stay good
};

// A font of a page, loaded, with what its object says.
struct LoadedFont {
    int num;  // object number of the font dictionary
    const pdf_font_desc *desc;
    const FontFacts *facts;
};

// The fonts of a page, loaded first and held: the page's interpreter then
// draws with these very fonts, which tells each glyph's font object.
struct HeldFonts {
    std::vector<FontDesc> held;
    std::unordered_map<const void *, LoadedFont> by_handle;  // by the fz_font a DrawFont holds; fonts with an object only
};

// Loads the fonts of page that want takes (every one without it); one that
// does not load is left out.
HeldFonts hold_page_fonts(fz_context *ctx, pdf_document *doc, pdf_page *page, FactsCache &facts,
                          const std::function<bool(const PageFont &)> &want = {});

// A glyph drawn on the page whose readable text MuPDF only guessed.
struct GuessedGlyph {
    int font = 0;       // object number of the font dictionary
    unsigned cid = 0;
    int gid = -1;
    char32_t read = 0;  // what MuPDF reads for it
    PenPosition pen;
    Box box;            // its char's, as Finding::bbox
    double width_em = 0;
    bool prints = false;  // drawn visibly, and its glyph puts ink
    // Where it puts ink on the page, for the first use of its code on the
    // page only.
    std::optional<Box> ink_box = std::nullopt;
};

// A glyph of no advance drawn at the pen where the glyph before it ends,
// both of lost text: MuPDF's extraction drops it as a bold face's second
// print, so it is no finding, though it is another glyph (a Thai mark over
// its letter) and reads as a corrupt symbol once its letter is repaired.
struct LostGlyph {
    PlanGlyph glyph;
    Box box;  // its ink on the page, as the recognition finds it
};

struct PageGlyphs {
    std::vector<PlanGlyph> glyphs;  // one a finding given, in order
    std::vector<LostGlyph> lost;
    std::u32string sample;          // readable text of the page, at most a few thousand chars
    std::vector<GuessedGlyph> guessed;
};

// Reads page index (0-based) for its findings.
PageGlyphs read_page_glyphs(fz_context *ctx, pdf_document *doc, FactsCache &facts, int index,
                            const std::vector<const Finding *> &findings);

} // namespace orvessa
