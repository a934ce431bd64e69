#include "render.h"
#include "scan.h"

#include "pdf_writer.h"

#include <gtest/gtest.h>

namespace orvessa {
namespace {

using testing::PdfWriter;
using testing::TempDir;

TEST(Render, FindingBoxesMapToPixelsByTheZoom)
{
    TempDir dir;
    PdfWriter w;
    w.add_page(300, 200).text.push_back({40, 100, 24, U"MM\uE001MM"});
    w.save(dir.file("a.pdf"));
    const Findings f = analyze_pdf(dir.file("a.pdf"));
    ASSERT_EQ(f.size(), 1u);

    const PageImage img = render_page(dir.file("a.pdf"), 1, 2.0);
    EXPECT_EQ(img.width, 600);
    EXPECT_EQ(img.height, 400);
    ASSERT_EQ(img.rgb.size(), 600u * 400u * 3u);

    // Ink inside the scaled box of the glyph, none far above the line.
    auto dark_in = [&](double x0, double y0, double x1, double y1) {
        int dark = 0;
        for (int y = static_cast<int>(y0 * 2); y < static_cast<int>(y1 * 2); ++y)
            for (int x = static_cast<int>(x0 * 2); x < static_cast<int>(x1 * 2); ++x)
                dark += img.rgb[(static_cast<std::size_t>(y) * img.width + x) * 3] < 128;
        return dark;
    };
    const Box &b = f[0].bbox;
    EXPECT_GT(dark_in(b.x0, b.y0, b.x1, b.y1), 10);
    EXPECT_EQ(dark_in(b.x0, 5, b.x1, 40), 0);
}

TEST(Render, MissingPageOrFileIsAnError)
{
    TempDir dir;
    PdfWriter w;
    w.add_text_page(U"x");
    w.save(dir.file("a.pdf"));
    EXPECT_THROW(render_page(dir.file("a.pdf"), 2, 1.0), Error);
    EXPECT_THROW(render_page(dir.file("a.pdf"), 0, 1.0), Error);
    EXPECT_THROW(render_page(dir.file("missing.pdf"), 1, 1.0), Error);
}

} // namespace
} // namespace orvessa
