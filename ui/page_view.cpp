#include "ui/page_view.h"

#include <QPaintEvent>
#include <QPainter>

namespace orvessa {

namespace {

// On the paper, so alike in both appearances: the table's code red, light,
// for the page's findings; the accent for the current one and for the
// texts written over them.
const QColor kMark(0xC0, 0x39, 0x2B);
constexpr double kMarkOpacity = 52 / 255.0;
const QColor kStress(0x3B, 0x8E, 0xD0);
// Text that lies: the amber of its line under the stat cards.
const QColor kMisread(0xE0, 0x8A, 0x00);
const QColor kLabelFill(0xFF, 0xFF, 0xFF, 232);
const QColor kLabelText(0x1B, 0x4F, 0x7A);

} // namespace

void PageView::set_page(const QImage &image, PageMarks marks, QRectF stressed)
{
    image_ = image;
    marks_ = std::move(marks);
    stressed_ = stressed;
    setFixedSize(image_.size());
    _compose();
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
    _compose();
}

void PageView::_compose()
{
    // Drawn once a page, not at every paint: a page of thousands of marks
    // would take tens of milliseconds each time it scrolls.
    composed_ = image_.convertToFormat(QImage::Format_RGB32);
    if (composed_.isNull())
        return update();
    {
        // The marks in one layer, laid on at once: where they overlap they
        // are no darker.
        QImage layer(composed_.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter l(&layer);
        for (const PageMark &m : marks_.marks)
            l.fillRect(m.rect.adjusted(-1, -1, 1, 1), kMark);
        for (const QRectF &r : marks_.misread)
            l.fillRect(r.adjusted(-1, -1, 1, 1), kMisread);
        l.end();
        QPainter p(&composed_);
        p.setOpacity(kMarkOpacity);
        p.drawImage(0, 0, layer);
        // And underlined, so that they read apart from the findings' red.
        p.setOpacity(1);
        for (const QRectF &r : marks_.misread)
            p.fillRect(QRectF(r.left(), r.bottom() + 1, r.width(), 2), kMisread);
    }
    if (show_text_) {
        QPainter p(&composed_);
        p.setRenderHint(QPainter::Antialiasing);
        QFont font = p.font();
        font.setPixelSize(marks_.text_pixels);
        p.setFont(font);
        const QFontMetricsF metrics(font);
        for (const PageMark &m : marks_.marks) {
            if (m.text.isEmpty())
                continue;
            // Over the glyph, as wide as the text needs, so the page reads
            // as the repaired copy's text layer will; no edge, which on
            // small print would be all one sees.
            const double w = std::max(metrics.horizontalAdvance(m.text) + 4, m.rect.width());
            const double h = metrics.height();
            const QRectF label(m.rect.center().x() - w / 2, m.rect.center().y() - h / 2, w, h);
            p.setPen(Qt::NoPen);
            p.setBrush(kLabelFill);
            p.drawRoundedRect(label, 2, 2);
            p.setPen(kLabelText);
            p.drawText(label, Qt::AlignCenter, m.text);
        }
    }
    update();
}

void PageView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.drawImage(event->rect(), composed_, event->rect());
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = kStress;
    fill.setAlpha(50);
    p.setPen(QPen(kStress, 2.5));
    p.setBrush(fill);
    p.drawRoundedRect(stressed_.adjusted(-3, -3, 3, 3), 3, 3);
}

} // namespace orvessa
