#pragma once

// Grid and box placement with Tk-style padding: a region keeps blank space
// outside itself, which Qt layouts only offer per layout, not per item.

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

} // namespace orvessa
