#include "ui/placement.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QScreen>
#include <QWidget>
#include <QWidgetItem>

namespace orvessa {

namespace {

QSize grown(QSize s, const QMargins &m)
{
    const auto add = [](int v, int by) { return v >= QWIDGETSIZE_MAX - by ? QWIDGETSIZE_MAX : v + by; };
    return {add(s.width(), m.left() + m.right()), add(s.height(), m.top() + m.bottom())};
}

// A widget item with blank margins of its own around the widget.
class PaddedItem : public QWidgetItem {
public:
    PaddedItem(QWidget *w, const QMargins &margins) : QWidgetItem(w), margins_(margins) {}

    QSize sizeHint() const override { return grown(QWidgetItem::sizeHint(), margins_); }
    QSize minimumSize() const override { return grown(QWidgetItem::minimumSize(), margins_); }
    QSize maximumSize() const override { return grown(QWidgetItem::maximumSize(), margins_); }
    int heightForWidth(int w) const override
    {
        const int inner = QWidgetItem::heightForWidth(w - margins_.left() - margins_.right());
        return inner < 0 ? inner : inner + margins_.top() + margins_.bottom();
    }
    void setGeometry(const QRect &r) override { QWidgetItem::setGeometry(r.marginsRemoved(margins_)); }
    QRect geometry() const override { return QWidgetItem::geometry().marginsAdded(margins_); }

private:
    QMargins margins_;
};

QMargins margins(Pad padx, Pad pady)
{
    return {padx.before, pady.before, padx.after, pady.after};
}

// A widget that its parent, not on screen yet, shows with itself is left to
// it: shown now, it would lay itself out, fonts and all, long before it is
// seen, and most of the window waits hidden for a document.
void reveal(QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    if (parent && !parent->isVisible() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
        return;
    widget->show();
}

} // namespace

void grid_place(QGridLayout *grid, QWidget *widget, int row, int col, Sticky sticky, Pad padx,
                Pad pady)
{
    Qt::Alignment align;
    if (sticky == Sticky::None)
        align = Qt::AlignCenter;
    else if (sticky == Sticky::EW)
        align = Qt::AlignVCenter;
    grid->addItem(new PaddedItem(widget, margins(padx, pady)), row, col, 1, 1, align);
    reveal(widget);
}

void pack(QBoxLayout *box, QWidget *widget, Pad padx, Pad pady, int stretch, Qt::Alignment alignment)
{
    auto *item = new PaddedItem(widget, margins(padx, pady));
    item->setAlignment(alignment);
    box->addItem(item);
    box->setStretch(box->count() - 1, stretch);
    reveal(widget);
}

void place_beside(QWidget *window, const QWidget *anchor)
{
    const QRect main = anchor->frameGeometry();
    const QRect screen = anchor->screen()->availableGeometry();
    const QPoint at(main.right() + 12, main.top());
    if (screen.contains(QRect(at, window->frameGeometry().size())))
        window->move(at);
}

} // namespace orvessa
