/*
 * Encodes a PageImage as PNG through a MuPDF pixmap laid over the image's own RGB samples, and
 * saves those bytes through PendingFile so that the target is replaced only once everything has
 * been written.
 */
#include "png.h"

#include "mupdf.h"
#include "save.h"

namespace orvessa {

namespace {

using Pixmap = mu::Handle<fz_pixmap, fz_drop_pixmap>;
using Buffer = mu::Handle<fz_buffer, fz_drop_buffer>;

} // namespace

std::string png_of(const PageImage &image)
{
    // Computed in size_t, so width times height does not overflow int: 100 x 50 needs 15000 bytes.
    const std::size_t size = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
    if (image.width <= 0 || image.height <= 0 || image.rgb.size() != size)
        throw Error("la imagen no tiene píxeles que guardar");
    const mu::Context ctx;
    // A pixmap over the image's own samples, which encoding only reads.
    unsigned char *samples = const_cast<unsigned char *>(image.rgb.data());
    const auto pix = mu::own<Pixmap>(ctx, fz_new_pixmap_with_data, fz_device_rgb(ctx), image.width, image.height,
                                     static_cast<fz_separations *>(nullptr), 0, image.width * 3, samples);
    const auto buf = mu::own<Buffer>(ctx, fz_new_buffer_from_pixmap_as_png, pix.get(), fz_default_color_params);
    return std::string(reinterpret_cast<const char *>(buf->data), buf->len);
}

void save_png(const PageImage &image, const std::string &path)
{
    // Encoding comes before the temporary file is made, so a failed encode leaves no file behind.
    const std::string bytes = png_of(image);
    PendingFile file(path);
    file.write(bytes);
    file.commit();
}

} // namespace orvessa
