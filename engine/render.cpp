/*
 * Renders one page of a PDF into a tightly packed RGB image. Each call opens its own context under
 * the given limits and its own document. It checks the 1-based page number, draws the page scaled
 * by zoom, and copies the pixmap into PageImage.
 */
#include "render.h"

#include "mupdf.h"

#include <cstring>

namespace orvessa {

namespace {

using Pixmap = mu::Handle<fz_pixmap, fz_drop_pixmap>;

fz_pixmap *draw_page(fz_context *ctx, pdf_page *page, const fz_matrix *ctm)
{
    // Annotations are drawn too: the page as a reader sees it.
    return fz_new_pixmap_from_page(ctx, &page->super, *ctm, fz_device_rgb(ctx), 0);
}

} // namespace

PageImage render_page(const std::string &path, int page, double zoom, const Limits &limits)
{
    const mu::Context ctx(limits);
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    const int pages = mu::call(ctx, pdf_count_pages, doc.get());
    // Pages are counted from 1 here and from 0 by MuPDF, so with 5 pages both 0 and 6 throw.
    if (page < 1 || page > pages)
        throw Error("la página " + std::to_string(page) + " no existe");
    const mu::Page p = mu::load_page(ctx, doc.get(), page - 1);
    const fz_matrix ctm = fz_scale(static_cast<float>(zoom), static_cast<float>(zoom));
    const fz_matrix *m = &ctm;
    const Pixmap pix(ctx, mu::call(ctx, draw_page, p.get(), m));

    PageImage out;
    out.width = pix->w;
    out.height = pix->h;
    out.zoom = zoom;
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    const std::size_t row = static_cast<std::size_t>(out.width) * 3;
    // The rows are copied one at a time because the pixmap's stride may be wider than width × 3.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.rgb.data() + y * row, pix->samples + static_cast<std::ptrdiff_t>(y) * pix->stride, row);
    return out;
}

} // namespace orvessa
