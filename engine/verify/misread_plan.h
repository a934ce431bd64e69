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

} // namespace orvessa
