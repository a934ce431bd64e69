#pragma once

// A drawn part of a page (render.h) as a PNG file, encoded by MuPDF.

#include "render.h"

#include <string>

namespace orvessa {

// The image as PNG bytes: 8-bit RGB, no alpha. Throws orvessa::Error for an
// image without pixels or one whose samples do not fit its size.
std::string png_of(const PageImage &image);

// Writes png_of(image) to path as the copies are written (save.h): to a
// hidden temporary file beside it, synced, and renamed over path only when
// complete. Throws orvessa::Error on any failure, leaving path as it was.
void save_png(const PageImage &image, const std::string &path);

} // namespace orvessa
