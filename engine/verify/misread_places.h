#pragma once

// Where a page draws the codes whose text lies, for a person to see them.

#include "findings.h"
#include "run_limits.h"
#include "verify.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orvessa {

struct MisreadPlace {
    int font = 0;  // object number, as MisreadFont::font
    unsigned code = 0;
    int page = 0;  // 1-based
    Box box;       // as Finding::bbox
};

// Every glyph on page (1-based) of a code of v's lying fonts, lying or left
// unknown (MisreadFont::codes), in extraction order. Throws orvessa::Error
// on any failure, Cancelled on a cancel.
std::vector<MisreadPlace> misread_places(const std::string &path, int page, const Verification &v,
                                         const Limits &limits = {});

// Where a person can see each code of v's lying fonts: its first glyph on
// the first pages of its font that show it, pages_per_font of them at most,
// by font object and code. A code not seen there has none.
using FirstPlaces = std::map<std::pair<int, unsigned>, MisreadPlace>;
FirstPlaces first_places(const std::string &path, const Verification &v, int pages_per_font = 3,
                         const Limits &limits = {});

} // namespace orvessa
