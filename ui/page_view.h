#pragma once

#include "ui/page_marks.h"

#include <QImage>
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
    void _compose();

    QImage image_;
    PageMarks marks_;
    QImage composed_;  // image_ with the marks, and the texts when shown
    QRectF stressed_;
    bool show_text_ = false;
};

} // namespace orvessa
