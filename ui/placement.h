#pragma once

// Grid and box placement with Tk-style padding: a region keeps blank space
// outside itself, which Qt layouts only offer per layout, not per item.

#include <QRect>
#include <QSize>
#include <Qt>

class QBoxLayout;
class QGridLayout;
class QWidget;

namespace orvessa {

// (before, after): (top, bottom) for pady, (left, right) for padx.
struct Pad {
    int before = 0;
    int after = 0;
    constexpr Pad(int both = 0) : before(both), after(both) {}
    constexpr Pad(int b, int a) : before(b), after(a) {}
};

// Which sides of its cell a widget is stretched to.
enum class Sticky {
    None,  // natural size, centred
    EW,    // full width, natural height
    NSEW,  // the whole cell
};

void grid_place(QGridLayout *grid, QWidget *widget, int row, int col, Sticky sticky, Pad padx,
                Pad pady);

// Appends widget to box; alignment 0 fills the box's cross direction.
// Both show the widget: placing is what makes a region visible (one whose
// parent is not on screen yet comes with its parent).
void pack(QBoxLayout *box, QWidget *widget, Pad padx, Pad pady, int stretch = 0,
          Qt::Alignment alignment = {});

// Moves a window of its own to the right of anchor's, so that both stay in
// sight, where the screen has room; elsewhere the window manager decides.
void place_beside(QWidget *window, const QWidget *anchor);

// Where two windows go in region so that neither covers the other: side by
// side where region is wide enough for both at their smallest, else one
// above the other; each as near its wanted size as region leaves it, and
// never below its smallest unless region is smaller than that. Sizes are of
// the windows' frames.
struct PairPlace {
    QRect first, second;
};
PairPlace share_region(const QRect &region, QSize first, QSize first_min, QSize second, QSize second_min);

// Two windows of their own that are both shown and cover each other are
// moved and sized apart: to the right of anchor where the screen has room
// for both there, else anywhere on anchor's screen. Windows apart stay where
// the person put them.
void keep_apart(QWidget *first, QWidget *second, const QWidget *anchor);

} // namespace orvessa
