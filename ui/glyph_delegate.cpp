/*
 * Paints each cell of the glyph review from its model row. The glyph column draws the row's image,
 * centred on a tile of its own page's paper. Every other column only restyles the option that
 * initStyleOption filled from the model, then hands it to the style to draw. Images come from
 * GlyphImages, which returns a null image until one is drawn, so such a cell stays bare until it
 * is painted again. dark_ picks which set of ink colours is used.
 */
#include "ui/glyph_delegate.h"

#include "ui/glyph_images.h"
#include "ui/glyph_model.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

namespace orvessa {

GlyphDelegate::GlyphDelegate(GlyphModel *model, GlyphImages *images, QObject *parent)
    : QStyledItemDelegate(parent), model_(model), images_(images)
{
}

void GlyphDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // initStyleOption copies the model's text, font and palette into opt, so each change below
    // overrides what the model's data gave.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const GlyphRow &row = model_->row_at(index.row());
    // A selected cell keeps the style's highlight colours: each ink below is set only when the row
    // is not selected.
    const bool selected = opt.state & QStyle::State_Selected;
    switch (index.column()) {
    case GlyphModel::kGlyph:
        // The glyph cell does all its own drawing and never reaches the drawControl at the end.
        return _paint_glyph(painter, opt, index);
    case GlyphModel::kFindings:
        // A guessed code has none to show.
        if (row.glyph.guessed || row.misread)
            break;
        opt.font.setUnderline(true);
        if (!selected)
            opt.palette.setColor(QPalette::Text, ink_color(Ink::link, dark_));
        break;
    case GlyphModel::kReads:
        opt.font = code_font(12);
        // The lie, in its own colour.
        if (row.misread && !selected)
            opt.palette.setColor(QPalette::Text, ink_color(Ink::misread, dark_));
        break;
    case GlyphModel::kWhy:
        if (!row.refusal.isEmpty() && !selected)
            opt.palette.setColor(QPalette::Text, ink_color(Ink::refused, dark_));
        else if (row.glyph.text.empty() && !selected)
            opt.palette.setColor(QPalette::Text, ink_color(Ink::meta, dark_));
        break;
    case GlyphModel::kText:
        if (row.misread && row.glyph.text == U"\uFFFD" && !row.refused) {
            // Unread in the copy until the person says what it prints.
            opt.text = QStringLiteral("sin leer");
            opt.font.setItalic(true);
            if (!selected)
                opt.palette.setColor(QPalette::Text, ink_color(Ink::misread, dark_));
        } else if (row.refused) {
            if (!selected)
                opt.palette.setColor(QPalette::Text, ink_color(Ink::refused, dark_));
        } else if (row.glyph.text.empty() && (index.flags() & Qt::ItemIsEditable)) {
            // A guessed code not typed reads in the copy as it reads today.
            opt.text = row.glyph.guessed || row.misread ? QStringLiteral("como hoy") : QStringLiteral("escribe su texto");
            opt.font.setItalic(true);
            if (!selected)
                opt.palette.setColor(QPalette::Text, ink_color(Ink::meta, dark_));
        }
        break;
    }
    const QWidget *widget = opt.widget;
    // Without a widget in the option, as when painting outside a view, the application's style
    // draws the cell.
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

void GlyphDelegate::_paint_glyph(QPainter *painter, const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    // Background, selection and focus are drawn with no text or icon, so the image lands on the
    // cell's own highlight.
    QStyleOptionViewItem bare(opt);
    bare.text.clear();
    bare.icon = QIcon();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &bare, painter, widget);

    const GlyphRow &row = model_->row_at(index.row());
    if (!row.area) {
        // No ink to show: a blank that stands for a space, or nothing drawn.
        painter->save();
        painter->setPen(ink_color(Ink::meta, dark_));
        painter->drawText(opt.rect, Qt::AlignCenter,
                          row.glyph.use == GlyphUse::space ? QStringLiteral("␣") : QStringLiteral("—"));
        painter->restore();
        return;
    }
    // The image is asked for in device pixels: on a screen with a ratio of 2, kImage 36 asks for a
    // 72-pixel square, which is then drawn back into 36 logical pixels.
    const qreal dpr = widget ? widget->devicePixelRatioF() : 1.0;
    const int side = static_cast<int>(kImage * dpr);
    const QImage image = images_->image(row.key(), {*row.area, row.extent, QSize(side, side)});
    // Null while the worker has not drawn it yet, or when it cannot be drawn: the cell keeps only
    // its background.
    if (image.isNull())
        return;
    const QSizeF size(image.width() / dpr, image.height() / dpr);
    const QPointF centre = QRectF(opt.rect).center();
    const QRectF at(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Every glyph on a tile of the same size, of its page's paper (its
    // corner is above the ink): a narrow glyph beside a wide one still reads
    // as the same kind of thing.
    const double tile = kImage + 4;
    painter->setPen(Qt::NoPen);
    // For kImage 36 the tile is 40 logical pixels across, 2 pixels of paper beyond a full-size
    // image on each side.
    painter->setBrush(QColor(image.pixel(0, 0)));
    painter->drawRoundedRect(QRectF(centre.x() - tile / 2, centre.y() - tile / 2, tile, tile), 4, 4);
    painter->drawImage(at, image);
    painter->restore();
}

QWidget *GlyphDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The placeholder shows once the field is emptied, since an empty text leaves the glyph with
    // none.
    editor->setObjectName(QStringLiteral("glyph_text_edit"));
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setPlaceholderText(QStringLiteral("sin texto"));
    return editor;
}

} // namespace orvessa
