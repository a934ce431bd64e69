/*
 * Places widgets in Qt grid and box layouts with padding per item, and positions free-standing
 * windows on screen. Each placed widget is wrapped in a layout item that adds its margins to every
 * size it reports and removes them from the geometry it is given. Placing also shows the widget,
 * unless a hidden parent will show it later. For windows, one is moved beside an anchor when the
 * screen holds it there. Two overlapping windows are split across a region, side by side or
 * stacked, each shrunk towards its minimum in proportion to what it can give. All window sizes are
 * frame sizes, converted to and from client geometry.
 */
#include "ui/placement.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QScreen>
#include <QWidget>
#include <QWidgetItem>

#include <algorithm>
#include <utility>

namespace orvessa {

namespace {

// Adds margins without passing QWIDGETSIZE_MAX: an unbounded maximum plus 8 of padding stays
// QWIDGETSIZE_MAX instead of overflowing.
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
        // The widget is asked about the width inside the horizontal margins, so w = 100 with 8 on
        // each side asks for 84; a negative answer means no height-for-width and is passed on
        // unchanged.
        const int inner = QWidgetItem::heightForWidth(w - margins_.left() - margins_.right());
        return inner < 0 ? inner : inner + margins_.top() + margins_.bottom();
    }
    // These two are inverses: the layout hands out the padded cell, the widget gets it less the
    // margins, and geometry reports it padded again, so the layout sees what it gave.
    void setGeometry(const QRect &r) override { QWidgetItem::setGeometry(r.marginsRemoved(margins_)); }
    QRect geometry() const override { return QWidgetItem::geometry().marginsAdded(margins_); }

private:
    QMargins margins_;
};

QMargins margins(Pad padx, Pad pady)
{
    // QMargins takes left, top, right, bottom, so padx fills the sides and pady the top and
    // bottom.
    return {padx.before, pady.before, padx.after, pady.after};
}

// A widget that its parent, not on screen yet, shows with itself is left to
// it: shown now, it would lay itself out, fonts and all, long before it is
// seen, and most of the window waits hidden for a document.
void reveal(QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    // Returns early only when the parent is hidden and the widget has had no explicit show or hide
    // of its own. A widget that was hidden on purpose is shown here all the same.
    if (parent && !parent->isVisible() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
        return;
    widget->show();
}

} // namespace

void grid_place(QGridLayout *grid, QWidget *widget, int row, int col, Sticky sticky, Pad padx,
                Pad pady)
{
    Qt::Alignment align;
    // An empty alignment makes the item fill the whole cell (NSEW); AlignVCenter alone gives full
    // width at natural height.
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
    // The stretch goes to the item just appended, at index count() - 1.
    box->setStretch(box->count() - 1, stretch);
    reveal(widget);
}

void place_beside(QWidget *window, const QWidget *anchor)
{
    const QRect main = anchor->frameGeometry();
    const QRect screen = anchor->screen()->availableGeometry();
    // The window goes 12 pixels right of the anchor's frame, at the same top, and moves only if
    // its whole frame fits the available screen.
    const QPoint at(main.right() + 12, main.top());
    if (screen.contains(QRect(at, window->frameGeometry().size())))
        window->move(at);
}

namespace {

// The space kept between the two windows, and between the anchor and the region to its right.
constexpr int kGap = 12;

// Lengths along one direction: each wanted, shrunk towards its smallest in
// proportion to what it can give when both do not fit.
std::pair<int, int> share(int room, int a, int a_min, int b, int b_min)
{
    // A wanted length below its minimum is raised to that minimum first.
    a = std::max(a, a_min);
    b = std::max(b, b_min);
    if (a + b <= room)
        return {a, b};
    // Smaller than both at their smallest: halves, which cannot be helped.
    if (a_min + b_min >= room)
        return {room / 2, room - room / 2};
    // Here a + b > room > a_min + b_min, so give > over > 0 and a_gives lies within [0, a -
    // a_min]. Example: room 500, a 400 (min 200), b 300 (min 100): over 200, give 400, a_gives
    // 100, result {300, 200}.
    const int give = (a - a_min) + (b - b_min);  // more than over, here
    const int over = a + b - room;
    const int a_gives = static_cast<int>(static_cast<long long>(over) * (a - a_min) / give);
    return {a - a_gives, b - (over - a_gives)};
}

bool fits_beside(const QRect &region, QSize a_min, QSize b_min)
{
    return a_min.width() + kGap + b_min.width() <= region.width() &&
           std::max(a_min.height(), b_min.height()) <= region.height();
}

bool fits_above(const QRect &region, QSize a_min, QSize b_min)
{
    return a_min.height() + kGap + b_min.height() <= region.height() &&
           std::max(a_min.width(), b_min.width()) <= region.width();
}

QSize frame_of(const QWidget *w, QSize inner)
{
    const QRect frame = w->frameGeometry(), plain = w->geometry();
    // Adds the window decoration (frame minus client geometry) to a client size.
    return inner + QSize(frame.width() - plain.width(), frame.height() - plain.height());
}

void set_frame(QWidget *w, const QRect &frame)
{
    const QRect outer = w->frameGeometry(), plain = w->geometry();
    // setGeometry takes client geometry, so the wanted frame is shrunk by the decoration on each
    // side.
    const QMargins m(plain.left() - outer.left(), plain.top() - outer.top(), outer.right() - plain.right(),
                     outer.bottom() - plain.bottom());
    w->setGeometry(frame.marginsRemoved(m));
}

} // namespace

PairPlace share_region(const QRect &region, QSize first, QSize first_min, QSize second, QSize second_min)
{
    // Side by side when the minimums fit beside each other, and also when they fit neither way;
    // stacked only when they fit above each other but not beside.
    if (fits_beside(region, first_min, second_min) || !fits_above(region, first_min, second_min)) {
        const auto [wa, wb] = share(region.width() - kGap, first.width(), first_min.width(), second.width(),
                                    second_min.width());
        // In the cross direction each window gets its wanted length, at least its minimum, cut to
        // the region.
        const int ha = std::min(std::max(first.height(), first_min.height()), region.height());
        const int hb = std::min(std::max(second.height(), second_min.height()), region.height());
        return {QRect(region.left(), region.top(), wa, ha), QRect(region.left() + wa + kGap, region.top(), wb, hb)};
    }
    const auto [ha, hb] = share(region.height() - kGap, first.height(), first_min.height(), second.height(),
                                second_min.height());
    const int wa = std::min(std::max(first.width(), first_min.width()), region.width());
    const int wb = std::min(std::max(second.width(), second_min.width()), region.width());
    return {QRect(region.left(), region.top(), wa, ha), QRect(region.left(), region.top() + ha + kGap, wb, hb)};
}

void keep_apart(QWidget *first, QWidget *second, const QWidget *anchor)
{
    // Windows that are hidden, or that do not overlap, are left where they are.
    if (!first->isVisible() || !second->isVisible() || !first->frameGeometry().intersects(second->frameGeometry()))
        return;
    const QRect screen = anchor->screen()->availableGeometry();
    const QSize a = first->frameGeometry().size(), b = second->frameGeometry().size();
    const QSize a_min = frame_of(first, first->minimumSize()), b_min = frame_of(second, second->minimumSize());
    QRect region = screen;
    // Runs from the anchor's right edge plus the gap to the screen's bottom-right; it is invalid
    // when the anchor reaches the screen's right edge.
    const QRect right(QPoint(anchor->frameGeometry().right() + kGap, screen.top()), screen.bottomRight());
    if (right.isValid() && (fits_beside(right, a_min, b_min) || fits_above(right, a_min, b_min)))
        region = right;
    const PairPlace at = share_region(region, a, a_min, b, b_min);
    set_frame(first, at.first);
    set_frame(second, at.second);
}

} // namespace orvessa
