#include "render.h"

#include "mupdf.h"

#include <cstring>

namespace orvessa {

namespace {

using Pixmap = mu::Handle<fz_pixmap, fz_drop_pixmap>;

} // namespace

PageImage render_page(const std::string &path, int page, double zoom, const Limits &limits)
{
    const mu::Context ctx(limits);
    const mu::Document doc = mu::open_pdf(ctx, path.c_str());
    const int pages = mu::call(ctx, pdf_count_pages, doc.get());
    if (page < 1 || page > pages)
        throw Error("la página " + std::to_string(page) + " no existe");
    const mu::Page p = mu::load_page(ctx, doc.get(), page - 1);
    const fz_matrix ctm = fz_scale(static_cast<float>(zoom), static_cast<float>(zoom));
    fz_page *const fp = &p.get()->super;

    // What fz_new_pixmap_from_page does, with a cookie to stop it. The
    // annotations are drawn too: the page as a reader sees it.
    const fz_irect area = fz_round_rect(fz_transform_rect(mu::call(ctx, fz_bound_page, fp), ctm));
    const auto pix = mu::own<Pixmap>(ctx, fz_new_pixmap_with_bbox, fz_device_rgb(ctx), area,
                                     static_cast<fz_separations *>(nullptr), 0);
    mu::call(ctx, fz_clear_pixmap_with_value, pix.get(), 0xFF);
    const auto dev = mu::own<mu::Device>(ctx, fz_new_draw_device, ctm, pix.get());
    {
        mu::PageRun run(ctx);
        mu::call(ctx, fz_run_page, fp, dev.get(), fz_identity, run.cookie());
    }
    mu::call(ctx, fz_close_device, dev.get());

    PageImage out;
    out.width = pix->w;
    out.height = pix->h;
    out.zoom = zoom;
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    const std::size_t row = static_cast<std::size_t>(out.width) * 3;
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.rgb.data() + y * row, pix->samples + static_cast<std::ptrdiff_t>(y) * pix->stride, row);
    return out;
}

} // namespace orvessa
