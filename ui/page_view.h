#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace orvessa {

// A page image at its own size, the boxes of its findings outlined and one
// of them stressed. Boxes are in the image's pixels.
class PageView : public QWidget {
public:
    using QWidget::QWidget;

    void set_page(const QImage &image, std::vector<QRectF> boxes, QRectF stressed);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
    std::vector<QRectF> boxes_;
    QRectF stressed_;
};

} // namespace orvessa
