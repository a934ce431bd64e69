#include "ui/page_image.h"

#include "error.h"

#include <cstring>

namespace orvessa {

QImage to_qimage(const PageImage &page)
{
    QImage image(page.width, page.height, QImage::Format_RGB888);
    if (image.isNull())
        throw Error("no hay memoria para la imagen de la página");
    // QImage pads its rows to four bytes; the engine's rows are packed.
    const std::size_t row = static_cast<std::size_t>(page.width) * 3;
    for (int y = 0; y < page.height; ++y)
        std::memcpy(image.scanLine(y), page.rgb.data() + row * static_cast<std::size_t>(y), row);
    return image;
}

} // namespace orvessa
