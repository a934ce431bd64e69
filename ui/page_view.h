#pragma once

#include "ui/page_marks.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace orvessa {

// A page image at its own size with its findings marked lightly, so that a
// page of thousands stays readable, one of them stressed, and on request
// what the repair will read written over each.
class PageView : public QWidget {
public:
    using QWidget::QWidget;

    void set_page(const QImage &image, PageMarks marks, QRectF stressed);
    void set_stressed(QRectF stressed);
    void set_show_text(bool show);
    bool show_text() const { return show_text_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
    PageMarks marks_;
    // The marks as one shape, filled once: where they overlap they are no
    // darker.
    QPainterPath shape_;
    QRectF stressed_;
    bool show_text_ = false;
};

} // namespace orvessa
