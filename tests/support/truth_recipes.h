#pragma once

// The documents of the truth set as the builder takes them: fonts, prose,
// and what each font's ToUnicode says.

#include "truth_set.h"
#include "typeset_pdf.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvessa::testing::truth {

enum class Maps {
    nothing,      // no ToUnicode: every glyph reads as U+FFFD
    truth,        // a right ToUnicode for every code
    replacement,  // a ToUnicode that maps every code to U+FFFD
};

// How a font that maps lies: its ToUnicode names valid characters that are
// not those its glyphs print.
enum class Lie {
    none,
    shifted,         // each letter three further on: "Wkh" for "The"
    cp1252,          // a Cyrillic letter as the WinAnsi character of its Windows-1251 byte: "Îò÷¸ò" for "Отчёт"
    digits,          // the digits permuted, the capitals shifted: "4,583" for "1,250"
    a_e,             // a and e swapped
};

struct Font {
    std::string file;
    Maps maps = Maps::nothing;
    FontKind kind = FontKind::cid_truetype;
    Type3Procs procs = Type3Procs::d1;
    Lie lie = Lie::none;
};

// What a lying font's ToUnicode says for a glyph whose true text is t.
std::u32string lie_about(Lie lie, const std::u32string &t);

struct Recipe {
    std::string name;
    std::string about;
    TruthGoal goal = TruthGoal::reads_right;
    std::string lang;  // the catalog's /Lang
    std::vector<Font> fonts;
    std::vector<Paragraph> paragraphs;
    // Measured by the truth set's test; the others by the truth_set tool alone.
    bool in_test = true;
};

inline const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/";
inline const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";
inline const std::string kDroid = "/usr/share/fonts/truetype/droid/";
inline const std::string kArphic = "/usr/share/fonts/truetype/arphic-bsmi00lp/";

// A paragraph in font `font`, "{n}" in the text switching to font n.
Paragraph prose(double size, int font, std::u32string_view marked, double space_before = 0);
Paragraph with_ligatures(Paragraph p);
Paragraph on_new_page(Paragraph p);

std::vector<Recipe> latin_recipes();
std::vector<Recipe> script_recipes();  // Cyrillic, Greek, Chinese
std::vector<Recipe> rtl_and_unread_recipes();  // Arabic, Armenian, Hebrew
// Signs, stacked marks, two scripts in a font, the other models' scripts, one no model reads.
std::vector<Recipe> more_script_recipes();
// The scripts of Debian's other models, shaped by HarfBuzz.
std::vector<Recipe> model_script_recipes();
std::vector<Recipe> lying_recipes();  // fonts whose text is valid and not what they print

} // namespace orvessa::testing::truth
