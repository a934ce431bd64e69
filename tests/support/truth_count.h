#pragma once

// How a copy of a truth-set document reads against its truth, character by
// character. It reads the copy with MuPDF alone (reader.h), the way
// `mutool draw -F text` does, and nothing of the engine.
//
// Each character is put on the truth line whose baseline it stands on, in
// reading order (right to left for a right-to-left line: one glyph's
// characters kept in their own order), and each line is aligned with its
// truth by edit distance. Spaces are not counted: a space read where the
// truth has none, a space of the truth not read or read as a corrupt
// symbol cost nothing; a space read where the truth has a letter is wrong.
// Presentation forms read as the letters they stand for, a ligature as its
// letters.

#include "truth_set.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvessa::testing {

struct Misreading {
    std::u32string truth;  // the true character there; empty: the truth has none
    std::u32string read;   // what the copy reads in its place
    int page = 0;
    std::u32string truth_around, read_around;  // the stretch of line around it, as aligned
};

struct TruthCount {
    int characters = 0;  // of the truth, spaces aside
    int right = 0;       // read as the true character
    int unread = 0;      // a corrupt symbol (U+FFFD, private use, a control) or nothing in its place
    // Another character in its place, or a character read that the truth
    // does not have: so right + unread + wrong can pass characters.
    int wrong = 0;
    std::vector<Misreading> misreadings;  // the first few wrong ones

    TruthCount &operator+=(const TruthCount &other);
};

inline constexpr std::size_t kMisreadingsKept = 5;

// One line of the truth and what was read in its place, both in reading order.
TruthCount count_line(std::u32string_view truth, std::u32string_view read, int page = 0);

// Throws std::runtime_error when MuPDF cannot read the copy.
TruthCount count_against_truth(const std::string &copy_path, const TruthDocument &document);

// "«о» read as «O»: «Отчёт о пр» → «�TY�T O �p»"
std::string describe(const Misreading &m);

} // namespace orvessa::testing
