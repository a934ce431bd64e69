#pragma once

// A glyph map for repair --map: lines of glyphs --json, edited by a person.
// Each line names a glyph (font, code) and gives its text; every other key
// of the line is read past. Lines are read whole before any file is, so that
// a map that does not parse stops the run before anything is written.

#include "discover.h"
#include "glyph_review.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa::cli {

struct MapLine {
    int number = 0;                   // its line in the map, from 1
    std::optional<std::string> file;  // its "file", when it has one
    int font_object = 0;              // "font": the font dictionary's object number
    unsigned code = 0;                // "code": hexadecimal, as glyph_code_text writes it
    std::u32string text;              // "text": empty leaves the glyph unrepaired
    bool misread = false;             // "misread": true, a lying code's line of glyphs --verify
};

// Every line that holds more than blanks, as an object with "font", "code"
// and "text" of the right kinds and a text that refusal_of accepts, or a
// lone U+FFFD (a lying code left unread, as glyphs --verify writes it). Throws
// orvessa::Error, its message naming the line ("línea 3: ..."), on the
// first that is not.
std::vector<MapLine> parse_glyph_map(std::string_view text);

// The same for a file; the message names the file too.
std::vector<MapLine> read_glyph_map(const std::string &path);

// The lines of each input, by input. A line belongs to the input that is the
// file its "file" names (a path from the current folder, as the command's
// paths are); failing that, to the only input of that file name; without a
// "file", to the only input there is. Throws orvessa::Error naming the line
// (after map_name) for a line that belongs to no input, or that names a
// glyph of its input that an earlier line named.
std::vector<std::vector<MapLine>> map_lines_by_input(const std::vector<MapLine> &lines,
                                                     const std::vector<Input> &inputs, const std::string &map_name);

// What a file's lines change in its plan: a line whose text is the plan's
// own changes nothing (for a code both guessed and lying, the text of the
// kind of line it is). Throws orvessa::Error naming the line (after
// map_name) for one whose glyph has no findings in the document, or a
// lone U+FFFD for any glyph but a lying code the plan leaves unread.
std::vector<GlyphEdit> map_edits(const RepairPlan &plan, const std::vector<MapLine> &lines,
                                 const std::string &map_name);

} // namespace orvessa::cli
