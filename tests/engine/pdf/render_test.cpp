/*
 * Checks page rendering to RGB pixels against the coordinates the scan reports. A page renders at
 * zoom times its size in points, and a finding's box scaled by the zoom covers ink of its glyph.
 * Each area from render_areas equals, byte for byte, the same rectangle cut from render_page of
 * its page, clipped to the page or empty outside it. A page outside the document, or a missing
 * file, throws Error.
 */
#include "render.h"
#include "scan.h"

#include "pdf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvessa {
namespace {

using testing::PdfWriter;
using testing::TempDir;

TEST(Render, FindingBoxesMapToPixelsByTheZoom)
{
    TempDir dir;
    PdfWriter w;
    // At zoom 2.0 a 300×200 page gives the 600×400 image checked below.
    w.add_page(300, 200).text.push_back({40, 100, 24, U"MM\uE001MM"});
    w.save(dir.file("a.pdf"));
    const Findings f = analyze_pdf(dir.file("a.pdf"));
    ASSERT_EQ(f.size(), 1u);

    const PageImage img = render_page(dir.file("a.pdf"), 1, 2.0);
    EXPECT_EQ(img.width, 600);
    EXPECT_EQ(img.height, 400);
    // Three bytes per pixel, rows one after another, so pixel (x, y) starts at byte (y × width +
    // x) × 3.
    ASSERT_EQ(img.rgb.size(), 600u * 400u * 3u);

    // Ink inside the scaled box of the glyph, none far above the line.
    auto dark_in = [&](double x0, double y0, double x1, double y1) {
        int dark = 0;
        // Box coordinates in points are doubled to pixel rows and columns, and only the first byte
        // of each pixel is tested against 128.
        for (int y = static_cast<int>(y0 * 2); y < static_cast<int>(y1 * 2); ++y)
            for (int x = static_cast<int>(x0 * 2); x < static_cast<int>(x1 * 2); ++x)
                dark += img.rgb[(static_cast<std::size_t>(y) * img.width + x) * 3] < 128;
        return dark;
    };
    const Box &b = f[0].bbox;
    EXPECT_GT(dark_in(b.x0, b.y0, b.x1, b.y1), 10);
    // Rows 5 to 40 points from the top lie far above a 24-point line at height 100 on a 200-point
    // page, so they must hold no ink.
    EXPECT_EQ(dark_in(b.x0, 5, b.x1, 40), 0);
}

// Each area is the page's own pixels, wherever it stands: on either page,
// given in any order, partly off the page (clipped) or wholly (empty).
TEST(Render, AreasAreThePagesOwnPixels)
{
    TempDir dir;
    PdfWriter w;
    w.add_page(300, 200).text.push_back({40, 100, 24, U"MMMM"});
    w.add_page(300, 200).text.push_back({20, 150, 30, U"WW"});
    w.save(dir.file("a.pdf"));
    const double zoom = 1.5;
    const std::vector<PageArea> areas = {
        {2, 10.2, 20.7, 80.1, 60.3}, {1, 35, 70, 90, 110}, {1, 280, 180, 320, 230}, {2, 400, 10, 420, 20}};
    const std::vector<PageImage> got = render_areas(dir.file("a.pdf"), areas, zoom);
    ASSERT_EQ(got.size(), areas.size());
    for (std::size_t i = 0; i < areas.size(); ++i) {
        SCOPED_TRACE(i);
        const PageArea &a = areas[i];
        const PageImage page = render_page(dir.file("a.pdf"), a.page, zoom);
        // Edges are floored and ceiled outward at the zoom, then clipped to the page. For area 0:
        // x0 = floor(15.3) = 15, x1 = ceil(120.15) = 121. For area 3: x0 = 600, past x1 = 450, so
        // the area is empty.
        const int x0 = std::max(0, static_cast<int>(std::floor(a.x0 * zoom)));
        const int y0 = std::max(0, static_cast<int>(std::floor(a.y0 * zoom)));
        const int x1 = std::min(page.width, static_cast<int>(std::ceil(a.x1 * zoom)));
        const int y1 = std::min(page.height, static_cast<int>(std::ceil(a.y1 * zoom)));
        const bool empty = x1 <= x0 || y1 <= y0;
        ASSERT_EQ(got[i].width, empty ? 0 : x1 - x0);
        ASSERT_EQ(got[i].height, empty ? 0 : y1 - y0);
        int dark = 0, differ = 0;
        for (int y = 0; y < got[i].height; ++y)
            for (int x = 0; x < got[i].width * 3; ++x) {
                const unsigned char v = got[i].rgb[static_cast<std::size_t>(y * got[i].width * 3 + x)];
                // Each byte of the area is compared with the byte at the same spot of the whole
                // page, offset by the area's top-left corner.
                differ += v != page.rgb[static_cast<std::size_t>(((y0 + y) * page.width + x0) * 3 + x)];
                dark += v < 128;
            }
        EXPECT_EQ(differ, 0);
        // Only areas 0 and 1 must show ink; the clipped area and the empty one are only compared.
        if (i < 2) {
            EXPECT_GT(dark, 30);
        }
    }
    // A page missing from the document throws, where an area lying off an existing page only comes
    // back empty.
    EXPECT_THROW(render_areas(dir.file("a.pdf"), {{3, 0, 0, 10, 10}}, zoom), Error);
}

TEST(Render, MissingPageOrFileIsAnError)
{
    TempDir dir;
    PdfWriter w;
    w.add_text_page(U"x");
    w.save(dir.file("a.pdf"));
    // Pages count from 1, so both 0 and one past the last page throw.
    EXPECT_THROW(render_page(dir.file("a.pdf"), 2, 1.0), Error);
    EXPECT_THROW(render_page(dir.file("a.pdf"), 0, 1.0), Error);
    EXPECT_THROW(render_page(dir.file("missing.pdf"), 1, 1.0), Error);
}

} // namespace
} // namespace orvessa
