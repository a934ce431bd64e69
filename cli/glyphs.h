#pragma once

// The glyphs command: a document's plan seen glyph by glyph (glyph_review.h),
// one line per distinct glyph with findings, and each glyph's picture.

#include "glyph_review.h"
#include "misread_plan.h"
#include "run_limits.h"

#include <string>
#include <vector>

namespace orvessa::cli {

// A font's character code as the command writes it: upper-case
// hexadecimal, at least four digits ("0041", "1F60A").
std::string glyph_code_text(unsigned code);

// The name of a glyph's picture: "12-0041.png" for code 0x41 of the font
// dictionary that is object 12.
std::string glyph_image_name(int font_object, unsigned code);

// "fuente 12, código 0041", for messages.
std::string glyph_label(int font_object, unsigned code);

// Each glyph's line, joined by '\n': JSON objects, or Spanish text (which
// also says when the file has none). Empty in JSON for a file without any.
// With misread, each lying code's line follows, by font object and code:
// findings 0, its text what the copy writes (U+FFFD where what it prints
// is not known), and at its end "misread", what the text layer reads
// today and what the glyph prints (empty when not known).
std::string glyph_lines(const std::string &file, const RepairPlan &plan, const std::vector<ReviewGlyph> &glyphs,
                        bool json, const std::vector<MisreadRow> *misread = nullptr);

// A lying code's picture, taken where it first prints (first_places).
struct MisreadPicture {
    int font_object = 0;
    unsigned code = 0;
    GlyphPlace at;
};

// Draws every glyph from one of its occurrences as the page prints it, on
// the page's background, with a small margin, and saves it in dir (made
// when missing) as glyph_image_name says. The occurrence is the one whose
// line is tallest among those that put ink on the page (the first of
// equals), framed by its ink; a glyph that puts none is framed by its
// finding's box. Lying codes' pictures are framed by their box at their
// place. Throws orvessa::Error on any failure.
void save_glyph_images(const std::string &file, const RepairPlan &plan, const std::vector<ReviewGlyph> &glyphs,
                       const std::string &dir, const Limits &limits, const std::vector<MisreadPicture> &misread = {});

} // namespace orvessa::cli
