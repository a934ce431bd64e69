#include "ui/page_view.h"

#include <QPaintEvent>
#include <QPainter>

namespace orvessa {

namespace {

// On the paper, so alike in both appearances: the table's code red, light,
// for the page's findings; the accent for the current one and for the
// texts written over them.
const QColor kMark(0xC0, 0x39, 0x2B, 52);
const QColor kStress(0x3B, 0x8E, 0xD0);
const QColor kLabelFill(0xFF, 0xFF, 0xFF, 232);
const QColor kLabelText(0x1B, 0x4F, 0x7A);

} // namespace

void PageView::set_page(const QImage &image, PageMarks marks, QRectF stressed)
{
    image_ = image;
    marks_ = std::move(marks);
    stressed_ = stressed;
    shape_ = QPainterPath();
    shape_.setFillRule(Qt::WindingFill);
    for (const PageMark &m : marks_.marks)
        shape_.addRect(m.rect.adjusted(-1, -1, 1, 1));
    setFixedSize(image_.size());
    update();
}

void PageView::set_stressed(QRectF stressed)
{
    update(stressed_.adjusted(-6, -6, 6, 6).toAlignedRect());
    stressed_ = stressed;
    update(stressed_.adjusted(-6, -6, 6, 6).toAlignedRect());
}

void PageView::set_show_text(bool show)
{
    if (show_text_ == show)
        return;
    show_text_ = show;
    update();
}

void PageView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.drawImage(0, 0, image_);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(shape_, kMark);

    if (show_text_) {
        QFont font = p.font();
        font.setPixelSize(marks_.text_pixels);
        p.setFont(font);
        const QFontMetricsF metrics(font);
        const QRectF exposed = event->rect();
        for (const PageMark &m : marks_.marks) {
            if (m.text.isEmpty())
                continue;
            // Over the glyph, as wide as the text needs, so the page reads
            // as the repaired copy's text layer will.
            const double w = std::max(metrics.horizontalAdvance(m.text) + 4, m.rect.width());
            const double h = metrics.height();
            const QRectF label(m.rect.center().x() - w / 2, m.rect.center().y() - h / 2, w, h);
            if (!label.intersects(exposed))
                continue;
            // No edge: on small print the edges of neighbours would be all
            // one sees.
            p.setPen(Qt::NoPen);
            p.setBrush(kLabelFill);
            p.drawRoundedRect(label, 2, 2);
            p.setPen(kLabelText);
            p.drawText(label, Qt::AlignCenter, m.text);
        }
    }

    QColor fill = kStress;
    fill.setAlpha(50);
    p.setPen(QPen(kStress, 2.5));
    p.setBrush(fill);
    p.drawRoundedRect(stressed_.adjusted(-3, -3, 3, 3), 3, 3);
}

} // namespace orvessa
