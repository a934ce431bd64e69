/*
 * Draws pages, or parts of pages, into packed RGB PageImages, each call in a MuPDF context and
 * document of its own under the given limits. load_checked turns the caller's 1-based page into
 * MuPDF's 0-based one, canvas gives a white pixmap with a draw device on it, and image_of copies
 * the pixmap out row by row. render_areas groups the areas by page, records each page once into a
 * display list and draws every area of that page from the list, clipped to the page.
 */
#include "render.h"

#include "mupdf.h"

#include <cmath>
#include <cstring>
#include <map>

namespace orvessa {

namespace {

using Pixmap = mu::Handle<fz_pixmap, fz_drop_pixmap>;
using DisplayList = mu::Handle<fz_display_list, fz_drop_display_list>;

mu::Page load_checked(const mu::Context &ctx, const mu::Document &doc, int page)
{
    // A page of 3 in a 5-page file loads index 2; 0 or 6 throws.
    const int pages = mu::call(ctx, pdf_count_pages, doc.get());
    if (page < 1 || page > pages)
        throw Error("la página " + std::to_string(page) + " no existe");
    return mu::load_page(ctx, doc.get(), page - 1);
}

PageImage image_of(const fz_pixmap &pix, double zoom)
{
    PageImage out;
    out.width = pix.w;
    out.height = pix.h;
    out.zoom = zoom;
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    const std::size_t row = static_cast<std::size_t>(out.width) * 3;
    // A pixmap row may be longer than width * 3 (its stride), so each row is copied alone and the
    // result has no gaps between rows.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.rgb.data() + y * row, pix.samples + static_cast<std::ptrdiff_t>(y) * pix.stride, row);
    return out;
}

// A white pixmap over area (device pixels), and a draw device on it.
struct Canvas {
    Pixmap pix;
    mu::Device dev;
};

// The pixmap covers area exactly, so its origin is area's top-left in device pixels; the draw
// device takes page space there through ctm.
Canvas canvas(const mu::Context &ctx, fz_irect area, fz_matrix ctm)
{
    auto pix = mu::own<Pixmap>(ctx, fz_new_pixmap_with_bbox, fz_device_rgb(ctx), area,
                               static_cast<fz_separations *>(nullptr), 0);
    // 0xFF in every sample leaves white wherever the page paints nothing.
    mu::call(ctx, fz_clear_pixmap_with_value, pix.get(), 0xFF);
    auto dev = mu::own<mu::Device>(ctx, fz_new_draw_device, ctm, pix.get());
    return Canvas{std::move(pix), std::move(dev)};
}

fz_matrix zoom_matrix(double zoom)
{
    return fz_scale(static_cast<float>(zoom), static_cast<float>(zoom));
}

// Rounds outward so that every pixel the box touches is kept: x0 = 10.3 and x1 = 20.1 at zoom 2
// give pixels 20 to 41.
fz_irect pixels_of(const PageArea &a, double zoom)
{
    return fz_irect{static_cast<int>(std::floor(a.x0 * zoom)), static_cast<int>(std::floor(a.y0 * zoom)),
                    static_cast<int>(std::ceil(a.x1 * zoom)), static_cast<int>(std::ceil(a.y1 * zoom))};
}

} // namespace

PageImage render_page(const std::string &path, int page, double zoom, const Limits &limits)
{
    const mu::Context ctx(limits);
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    const mu::Page p = load_checked(ctx, doc, page);
    fz_page *const fp = &p.get()->super;
    // What fz_new_pixmap_from_page does, with a cookie to stop it. The
    // annotations are drawn too: the page as a reader sees it.
    const fz_matrix ctm = zoom_matrix(zoom);
    // The page's bounds scaled by zoom size the canvas: a 612 x 792 page at zoom 2 gives 1224 x
    // 1584 pixels.
    const fz_irect area = fz_round_rect(fz_transform_rect(mu::call(ctx, fz_bound_page, fp), ctm));
    const Canvas c = canvas(ctx, area, ctm);
    {
        // PageRun's cookie lets the run stop midway; its scope ends before the device is closed.
        mu::PageRun run(ctx);
        mu::call(ctx, fz_run_page, fp, c.dev.get(), fz_identity, run.cookie());
    }
    // The device is closed so that its drawing is finished before the pixmap is read.
    mu::call(ctx, fz_close_device, c.dev.get());
    return image_of(*c.pix.get(), zoom);
}

std::vector<PageImage> render_areas(const std::string &path, const std::vector<PageArea> &areas, double zoom,
                                    const Limits &limits)
{
    // Indexes kept by page so that results land in the caller's order; a page named by several
    // areas is loaded once, pages in ascending order.
    std::map<int, std::vector<std::size_t>> by_page;
    for (std::size_t i = 0; i < areas.size(); ++i)
        by_page[areas[i].page].push_back(i);
    const mu::Context ctx(limits);
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    const fz_matrix ctm = zoom_matrix(zoom);
    // Every slot starts as an empty image at zoom, which is what an area lying off its page keeps.
    std::vector<PageImage> out(areas.size(), PageImage{0, 0, zoom, {}});
    for (const auto &[page, list] : by_page) {
        const mu::Page p = load_checked(ctx, doc, page);
        fz_page *const fp = &p.get()->super;
        const fz_rect bounds = mu::call(ctx, fz_bound_page, fp);
        // The page in device pixels; each area is clipped to it.
        const fz_irect whole = fz_round_rect(fz_transform_rect(bounds, ctm));
        // The page is read once into a list, and each area drawn from it.
        const auto dl = mu::own<DisplayList>(ctx, fz_new_display_list, bounds);
        {
            // The list device records the page and is closed in its own scope, before any area is
            // drawn from the list.
            const auto dev = mu::own<mu::Device>(ctx, fz_new_list_device, dl.get());
            {
                mu::PageRun run(ctx);
                mu::call(ctx, fz_run_page, fp, dev.get(), fz_identity, run.cookie());
            }
            mu::call(ctx, fz_close_device, dev.get());
        }
        for (std::size_t i : list) {
            const fz_irect area = fz_intersect_irect(pixels_of(areas[i], zoom), whole);
            // An area wholly off the page intersects to empty and is skipped, leaving its empty
            // slot.
            if (fz_is_empty_irect(area))
                continue;
            const Canvas c = canvas(ctx, area, ctm);
            {
                mu::PageRun run(ctx);
                // The device scales; the list runs in page space, where only
                // what meets the area is drawn.
                const fz_rect scissor = fz_transform_rect(fz_rect_from_irect(area), fz_invert_matrix(ctm));
                mu::call(ctx, fz_run_display_list, dl.get(), c.dev.get(), fz_identity, scissor, run.cookie());
            }
            mu::call(ctx, fz_close_device, c.dev.get());
            out[i] = image_of(*c.pix.get(), zoom);
        }
    }
    return out;
}

} // namespace orvessa
