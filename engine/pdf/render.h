#pragma once

#include "run_limits.h"

#include <string>
#include <vector>

namespace orvessa {

// One page drawn as printed, in the page space of the findings' boxes scaled
// by zoom: a box (x0, y0, x1, y1) covers the pixels from x0 * zoom to
// x1 * zoom, and so on.
struct PageImage {
    int width = 0;
    int height = 0;
    double zoom = 1;
    std::vector<unsigned char> rgb;  // width * height * 3, rows top to bottom
};

// page is 1-based. Throws orvessa::Error on any failure.
PageImage render_page(const std::string &path, int page, double zoom, const Limits &limits = {});

} // namespace orvessa
