#pragma once

// The glyphs command: a document's plan seen glyph by glyph (glyph_review.h),
// one line per distinct glyph with findings, and each glyph's picture.

#include "glyph_review.h"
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
std::string glyph_lines(const std::string &file, const RepairPlan &plan, const std::vector<ReviewGlyph> &glyphs,
                        bool json);

// Draws every glyph from one of its occurrences as the page prints it, on
// the page's background, with a small margin, and saves it in dir (made
// when missing) as glyph_image_name says. The occurrence is the one whose
// line is tallest among those that put ink on the page (the first of
// equals), framed by its ink; a glyph that puts none is framed by its
// finding's box. Throws orvessa::Error on any failure.
void save_glyph_images(const std::string &file, const RepairPlan &plan, const std::vector<ReviewGlyph> &glyphs,
                       const std::string &dir, const Limits &limits);

} // namespace orvessa::cli
