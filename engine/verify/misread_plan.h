#pragma once

// A verification's lying codes in a repair's plan: each reads in the copy
// as it prints, or as unread (U+FFFD) where that is not known for sure, so
// that the copy never keeps a lie it knows of.

#include "repair.h"
#include "verify.h"

namespace orvessa {

// Adds each lying code of v to the plan's font of its object (a font of its
// own when the plan has none), in FontRepair::verified and beyond. A code
// the plan already repairs as a finding keeps the plan's text. Only texts
// of one character are written: the copy's check holds each corrected
// glyph to one character.
void plan_misread(RepairPlan &plan, const Verification &v);

// A lying code of a plan that plan_misread joined v to, as a person
// reviews it: what it reads as today, what it prints, what the copy makes
// of it.
struct MisreadRow {
    int font = -1;  // into RepairPlan::fonts
    unsigned code = 0;
    int pages = 0;                    // those whose resources hold its font
    std::u32string reads;             // what the text layer reads for it
    std::u32string text;              // what the copy writes: FontRepair::beyond
    bool typed = false;               // a person's text (FontRepair::typed)
    const MisreadCode *printed = nullptr;  // into v; none when v does not hold the code
};

// Every code in the plan's FontRepair::verified, font by font in the
// plan's order, each font's by code.
std::vector<MisreadRow> misread_rows(const RepairPlan &plan, const Verification &v);

} // namespace orvessa
