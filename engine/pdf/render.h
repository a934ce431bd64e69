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

// A part of a page, in the page space of render_page's boxes.
struct PageArea {
    int page = 1;  // 1-based
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Each area drawn as printed at zoom, on the page's background, in the order
// given: its pixels from floor(x0 * zoom) to ceil(x1 * zoom), and so on,
// clipped to the page. Each page is drawn once for all of its areas, and
// only as far as they reach. Throws orvessa::Error on any failure.
std::vector<PageImage> render_areas(const std::string &path, const std::vector<PageArea> &areas, double zoom,
                                    const Limits &limits = {});

} // namespace orvessa
