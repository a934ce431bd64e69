#pragma once

// Which Chinese writing each font is set in, told by its glyphs (han_forms.h),
// and what that leaves of its readings.

#include "recognise.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvessa::glyphs {

// At most this many of a font's readings are matched with their forms: the
// ones of most votes.
inline constexpr std::size_t kMaxFormSamples = 48;
// Glyphs are drawn for it at this height of their boxes, in pixels.
inline constexpr double kFormBoxPixels = 96;

using Readings = std::vector<std::optional<Recognition>>;
// The glyphs read again with the model of the other writing, where it is
// installed; those not asked of are context_only.
using ReadOtherWriting = std::function<std::optional<Readings>(const std::vector<UnknownGlyph> &)>;

// A font whose glyphs show the other writing is read again with that one's
// model and takes those readings if its glyphs then show them; a font whose
// writing stays unsure keeps no reading that the other writing writes
// otherwise.
void settle_han_writing(const std::string &pdf_path, const std::vector<UnknownGlyph> &glyphs, Readings &readings,
                        const Limits &limits, const ReadOtherWriting &read_other);

} // namespace orvessa::glyphs
