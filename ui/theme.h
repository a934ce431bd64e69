#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QPalette;

namespace orvessa {

// A colour for the light and one for the dark appearance. Names are X11
// colour names ("gray75", "white", "green") or #RRGGBB.
struct ColorPair {
    const char *light;
    const char *dark;
    QColor pick(bool dark_mode) const;
};

// X11 semantics where they differ from CSS: "green" is #00FF00 and
// "grayNN" follows rgb.txt.
QColor x11_color(const char *name);

// The default family at a pixel size.
QFont ui_font(int pixel_size, bool bold = false);
// Emoji first from the colour emoji font, so they never fall to a
// monochrome glyph of the text font.
QFont emoji_font(int pixel_size);
// The table's code column: "Courier", or whatever monospace stands in.
QFont code_font(int pixel_size);

// Colours that the window's own painting takes, for one appearance: a
// link's text, a refused text's, the captions', and that of text that lies
// (what the text layer reads is not what the page prints).
enum class Ink { link, refused, meta, misread };
QColor ink_color(Ink ink, bool dark_mode);

// Every colour of the window for one appearance: the regions' colour
// pairs and our drawing of the blue accent theme. Widgets pick their rules
// by objectName or by a "role" property, so rows made later match too.
QString window_style_sheet(bool dark_mode);
QPalette window_palette(bool dark_mode);

} // namespace orvessa
