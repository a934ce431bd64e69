#pragma once

#include <QStyledItemDelegate>

namespace orvessa {

class GlyphImages;
class GlyphModel;

// Paints the review's rows: the glyph's image, asked for when its cell is
// painted; the findings as a link to them; a refused text in red; and a
// hint in an empty text that can be typed.
class GlyphDelegate : public QStyledItemDelegate {
public:
    // The images' side, in the view's pixels.
    static constexpr int kImage = 36;

    GlyphDelegate(GlyphModel *model, GlyphImages *images, QObject *parent);

    void set_dark(bool dark) { dark_ = dark; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void _paint_glyph(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    GlyphModel *model_;
    GlyphImages *images_;
    bool dark_ = false;
};

} // namespace orvessa
