#pragma once

// Where a letter's ink lies against its baseline. A reading must fit the
// glyph it is given to: a bullet or a dash, drawn above the baseline, is no
// "e" however sure Tesseract is, and a letter that never descends has no
// ink far below the baseline.

#include "findings.h"

#include <optional>
#include <string>

namespace orvessa {

// How far a letter's ink may lie from the baseline and still sit on it, in
// ems: round letters overshoot it by a few hundredths.
inline constexpr double kBaselineSlack = 0.06;

// Text draws its ink within this band about the baseline, in ems: a glyph
// reaching far beyond it (a hatching's stroke a whole em below the
// baseline, a rule across a table) is drawing set as text, and no text is
// given to it.
inline constexpr double kLowestInk = -0.5, kHighestInk = 1.3;

// Whether a glyph whose ink is ink_em (in ems of its size, y up, the pen at
// the origin) can show text. Any text must lie within the band above; the
// letters of the alphabets that sit on a baseline (Latin, Greek, Cyrillic)
// and the digits must also stand on it; g j p q y and Q must reach below
// it; "?" and its like stand on it; "<", ">" and "+" stand above it (a
// glyph that reaches it is "≤", "≥" or "±"); a hyphen's ink is narrower
// than an en dash's, and an en dash lies no higher than a hyphen (a minus
// does).
bool ink_fits_text(const Box &ink_em, const std::u32string &text);

// Where a font draws its "=": the middle of its ink lies on the font's
// mathematical axis, and its advance is the one the font gives its
// operators (+ − × = alike, in the faces measured).
struct MathAxis {
    double middle = 0;   // in ems above the baseline
    double advance = 0;  // in ems
    double ink_width = 0;  // in ems
};

// The sign a reading of a glyph stands for by the glyph's place on the
// line, or the reading itself. A dash on the axis that advances as "="
// does, as wide as its bars, is a minus (an en dash lies lower and
// advances as the digits do, a monospace face's hyphen is narrower),
// an "x" there is "×", and a digit whose ink starts a fifth of an em
// above the baseline, smaller than a figure, a superscript. "<", ">" and
// "+" with a bar of their own below them are "≤", "≥" and "±".
struct GlyphShape {
    Box ink_em;               // as for ink_fits_text
    double width_em = 0;      // its advance
    bool bar_below = false;   // in every drawing (LineImage::bar_below)
};
std::u32string sign_by_place(const GlyphShape &shape, const std::u32string &text, const std::optional<MathAxis> &axis);

// Tesseract tells a dash from a letter but not one dash from another; the
// advance does. An em dash advances most of an em (0.82 to 1 in the faces
// measured), an en dash two thirds of one at most (0.5 to 0.66), so either
// read for a glyph of the other's advance is in doubt.
inline constexpr double kEmDashLeast = 0.75;
// A Thai vowel or tone mark stands over or under its letter and does not
// move the pen: read for a glyph that does (ฬ read as its ิ), it is no
// reading of that glyph.
inline constexpr double kMaxMarkAdvance = 0.05;

// Whether a glyph that advances width_em (in ems of its size; 0: unknown)
// can show text.
bool advance_fits_text(double width_em, const std::u32string &text);

// Both of the above, for a glyph whose ink may not be known (a Type 3
// bitmap has no outline to measure): then only its ink would tell a hyphen
// from an en dash, so it is given neither.
bool shape_fits_text(const std::optional<Box> &ink_em, double width_em, const std::u32string &text);

} // namespace orvessa
