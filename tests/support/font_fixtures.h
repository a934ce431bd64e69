#pragma once

// Documents whose glyphs say nothing of their text, for the recognition of
// glyph shapes: a real TrueType font embedded without its cmap and post
// tables and without a ToUnicode map (every glyph reads as U+FFFD), or the
// same outlines as a Type 3 font. The true text of every code is known.

#include "recognise.h"
#include "typeset_pdf.h"

#include <map>
#include <string>
#include <vector>

namespace orvessa::testing {

struct FixturePage {
    std::u32string text;     // paragraphs split by '\n', wrapped to the page
    bool ligatures = false;  // fi, fl, ff... drawn as the font's single glyph, where it has one
};

struct FontFixtureOptions {
    FontKind kind = FontKind::cid_truetype;
    std::string font_file = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
    double size = 11;
    std::vector<FixturePage> pages;
    // Characters whose codes get a ToUnicode entry: readable context.
    std::u32string readable;
    // The entries of readable name the next letter instead: a lying map.
    bool shifted_readable = false;
    // The embedded TrueType program keeps its cmap (its post table, the
    // glyph names, goes all the same).
    bool keep_cmap = false;
    // Every code not in readable gets a ToUnicode entry into private use,
    // so that it reads as a corrupt symbol whatever else the font says.
    bool private_use = false;
    // A Type 3 font names its glyphs by their text (uniXXXX, f_i), not g12.
    bool named = false;
    // Characters whose codes the ToUnicode maps to nothing (<>), as a
    // producer that gives a word's text whole to another glyph writes them.
    std::u32string silent = U"";
    // A Type 3 font's first code (Type3Style::first_code).
    int first_type3_code = 0;
};

struct PlacedGlyph {
    int code = 0;
    std::u32string text;
    bool readable = false;
};

struct FontFixture {
    std::string bytes;
    std::vector<std::vector<PlacedGlyph>> pages;  // in drawing order
};

FontFixture make_font_fixture(const FontFixtureOptions &options);

// The glyphs to read in the document at path, written from fixture: one
// UnknownGlyph a code, its occurrences the boxes of the extraction's
// flagged chars, which come in the fixture's drawing order. codes gets the
// code of each glyph. Throws when the extraction does not match.
std::vector<UnknownGlyph> fixture_glyphs(const std::string &path, const FontFixture &fixture,
                                         std::vector<int> &codes);

// The share of the fixture's unreadable text (in characters, its blanks aside) that reads
// right when each code's flagged chars take the recognised text.
double recognised_share(const FontFixture &fixture, const std::vector<int> &codes,
                        const std::vector<std::optional<Recognition>> &recognised);

// Three pages of prose in Spanish, French and German, and a page of words
// with "fi" drawn as one glyph.
std::vector<FixturePage> sample_pages();

std::string utf8(const std::u32string &s);

} // namespace orvessa::testing
