#pragma once

#include "render.h"

#include <QImage>

namespace orvessa {

// The engine's packed RGB rows as an image of Qt's. Throws orvessa::Error
// when there is no memory for it.
QImage to_qimage(const PageImage &page);

} // namespace orvessa
