#pragma once

// Prose set the way a plain PDF writer sets it: words wrapped to a frame,
// paragraphs down the page, a new page when one is full; every glyph with
// the text it shows.

#include "outline_face.h"

#include <optional>
#include <string>
#include <vector>

namespace orvessa::testing {

struct Span {
    int font = 0;  // into the faces given to typeset
    std::u32string text;
};

struct Paragraph {
    std::vector<Span> spans;
    double size = 11;
    // ff, fi, fl, ffi and ffl drawn as the font's single glyph, where it has one.
    bool ligatures = false;
    // Set right to left, flush right; Arabic letters take their joining forms.
    bool rtl = false;
    // Chinese: no spaces between words, a line may break after any Han
    // character or sign (a run of Latin letters and digits stays whole).
    bool cjk = false;
    // Shaped by HarfBuzz (shaping.h): conjuncts, reordered vowel signs and
    // marks placed where the font's layout tables put them.
    bool shaped = false;
    bool new_page = false;
    double space_before = 0;  // in points, above its first line
};

struct Frame {
    double left = 72, top = 720, bottom = 72, width = 468;
    double leading = 1.45;  // baseline to baseline, in sizes
};

struct SetGlyph {
    int font = 0;
    int gid = 0;
    std::u32string text;  // a ligature's letters, a joining form's letter
    // As shaped, in font units: the pen's move after it, where the font's
    // own advance is not it, and its ink's shift from the pen.
    std::optional<int> advance;
    int x_offset = 0, y_offset = 0;
};

struct SetLine {
    int page = 0;         // from 0
    double x = 0, y = 0;  // where its leftmost glyph starts, on the baseline
    double size = 0;
    bool rtl = false;
    std::vector<SetGlyph> glyphs;  // in drawing order, left to right

    // What it says in reading order, one space between words.
    std::u32string text() const;
};

std::vector<SetLine> typeset(const std::vector<const OutlineFace *> &faces, const std::vector<Paragraph> &paragraphs,
                             const Frame &frame = {});

} // namespace orvessa::testing
