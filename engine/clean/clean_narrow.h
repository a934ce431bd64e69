#pragma once

// A page whose filtered copy fails the check need not lose every removal:
// most of its glyphs can go, and a few cannot (one whose removal moves the
// text after it, say, where MuPDF's filter writes the gap anew).

#include "clean.h"
#include "clean_filter.h"
#include "mupdf.h"

#include <optional>
#include <string>
#include <vector>

namespace orvessa {

// Of the findings of page_number (1-based) of path, the glyphs to keep, so
// that the page filtered without the others reads and draws as the
// original does, apart from them: found by halving, each try the page
// filtered in memory and checked as the copy's check does. A set that the
// tries did not clear in time is kept; the ActualTexts that start marks go
// as one, or stay. Nothing when the page fails with every glyph kept: the
// filter cannot write it faithfully.
std::optional<PageKeep> glyphs_to_keep(const std::string &path, int page_number,
                                       const std::vector<const Finding *> &findings,
                                       const std::vector<fz_point> &origins, const PageKeep &start,
                                       const CleanOptions &options);

} // namespace orvessa
