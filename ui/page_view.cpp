#include "ui/page_view.h"

#include <QPainter>

namespace orvessa {

namespace {

// On the paper, so alike in both appearances: the table's code red for
// the page's findings, the accent for the current one.
const QColor kOutline(0xC0, 0x39, 0x2B);
const QColor kStress(0x3B, 0x8E, 0xD0);

} // namespace

void PageView::set_page(const QImage &image, std::vector<QRectF> boxes, QRectF stressed)
{
    image_ = image;
    boxes_ = std::move(boxes);
    stressed_ = stressed;
    setFixedSize(image_.size());
    update();
}

void PageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, image_);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn a little outside the box, so the glyph itself stays clear.
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(Qt::NoBrush);
    for (const QRectF &r : boxes_)
        p.drawRect(r.adjusted(-2, -2, 2, 2));
    QColor fill = kStress;
    fill.setAlpha(60);
    p.setPen(QPen(kStress, 3));
    p.setBrush(fill);
    p.drawRoundedRect(stressed_.adjusted(-4, -4, 4, 4), 3, 3);
}

} // namespace orvessa
