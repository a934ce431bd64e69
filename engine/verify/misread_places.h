#pragma once

// Where a page draws the codes whose text lies, for a person to see them.

#include "findings.h"
#include "run_limits.h"
#include "verify.h"

#include <string>
#include <vector>

namespace orvessa {

struct MisreadPlace {
    int font = 0;  // object number, as MisreadFont::font
    unsigned code = 0;
    Box box;       // as Finding::bbox
};

// Every glyph on page (1-based) of a code of v's lying fonts, lying or left
// unknown (MisreadFont::codes), in extraction order. Throws orvessa::Error
// on any failure, Cancelled on a cancel.
std::vector<MisreadPlace> misread_places(const std::string &path, int page, const Verification &v,
                                         const Limits &limits = {});

} // namespace orvessa
