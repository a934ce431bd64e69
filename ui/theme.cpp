/*
 * Holds the window's colours as light and dark name pairs and turns them into Qt objects for one
 * appearance: a QPalette, a style sheet string, colours for custom painting, and fonts. Every
 * colour passes through ColorPair::pick and x11_color. These resolve X11 gray names and two X11
 * colour names through a fixed table before falling back to QColor's own parsing. window_palette
 * serves widgets that read the palette, and window_style_sheet repeats the same pairs as rules
 * keyed by class, objectName or a role property. A colour changed in one pair therefore reaches
 * both.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QPalette>

#include <cstring>

namespace orvessa {

namespace {

// The colours of the regions, (light, dark).
constexpr ColorPair kDropBorder{"gray75", "gray35"};
constexpr ColorPair kDropFill{"gray96", "gray15"};
constexpr ColorPair kHintText{"gray50", "gray60"};
constexpr ColorPair kInfoFill{"gray92", "gray20"};
constexpr ColorPair kMetaText{"gray50", "gray55"};
constexpr ColorPair kHeadText{"gray45", "gray55"};
constexpr ColorPair kTableFill{"gray94", "gray18"};
constexpr ColorPair kSeparator{"gray80", "gray30"};
constexpr ColorPair kCardFill{"gray93", "gray20"};
// The rows band against the table's gray94 and gray18 fill: white and gray95 in light, gray17 and
// gray19 in dark.
constexpr ColorPair kRowEven{"white", "gray17"};
constexpr ColorPair kRowOdd{"gray95", "gray19"};
constexpr ColorPair kCodeText{"#C0392B", "#FF6B6B"};
constexpr ColorPair kCleanText{"green", "#5CB85C"};
constexpr ColorPair kLinkText{"#2A74B5", "#6CB4EE"};
// Text that reads valid characters other than the page prints: neither a
// corrupt symbol's red nor the clean's green.
constexpr ColorPair kMisreadText{"#B05A00", "#F2A64A"};

// Our blue accent theme.
constexpr ColorPair kWindow{"#FBFBFC", "#1C1D1F"};
constexpr ColorPair kText{"#1A1A1A", "#DCE4EE"};
constexpr ColorPair kAccent{"#3B8ED0", "#1F6AA5"};
constexpr ColorPair kAccentHover{"#36719F", "#2A7BBB"};
constexpr ColorPair kAccentPressed{"#2C5F86", "#185684"};
constexpr ColorPair kAccentText{"#FFFFFF", "#F2F6FA"};
constexpr ColorPair kAccentDisabled{"#BCD4EA", "#223447"};
constexpr ColorPair kAccentDisabledText{"#F3F7FB", "#6F8396"};
// Fill of the drop-down strip behind the chevron of the two option menus; its light value is the
// same as kAccentHover's.
constexpr ColorPair kMenuArrowPart{"#36719F", "#144870"};
// The progress bar's groove, under the accent-coloured chunk.
constexpr ColorPair kTrack{"#D3D9DF", "#3A3D40"};
constexpr ColorPair kCaptionFill{"gray88", "gray23"};
// Also the palette's Base and the fill of line edits and lists in dialogs.
constexpr ColorPair kPopupFill{"white", "gray16"};
constexpr ColorPair kPopupBorder{"gray80", "gray30"};
constexpr ColorPair kScrollHandle{"gray75", "gray35"};

// One row of the gray table: level is the NN of "grayNN", and value is the 0–255 channel used for
// red, green and blue alike. Every gray name in the pairs above must have a row here.
struct Gray {
    int level;
    int value;
};
// rgb.txt does not round its grays by one rule (gray50 is 127, gray30 77).
constexpr Gray kGrays[] = {
    {10, 26}, {15, 38}, {16, 41}, {17, 43}, {18, 46}, {19, 48}, {20, 51}, {23, 59},
    {30, 77}, {35, 89}, {45, 115}, {50, 127}, {55, 140}, {60, 153},
    {75, 191}, {80, 204}, {88, 224}, {92, 235}, {93, 237}, {94, 240}, {95, 242}, {96, 245},
};

} // namespace

// Resolves a name in three steps. First come two X11 names that CSS reads differently, then gray
// levels from kGrays, and anything else (a #RRGGBB or another name) goes through QColor's own name
// parsing.
QColor x11_color(const char *name)
{
    if (std::strcmp(name, "white") == 0)
        return QColor(255, 255, 255);
    // Under CSS rules QColor would read "green" as (0,128,0); X11 makes it full green, 255.
    if (std::strcmp(name, "green") == 0)
        return QColor(0, 255, 0);
    if (std::strncmp(name, "gray", 4) == 0) {
        // atoi reads the digits after "gray", so "gray75" gives 75. A suffix with no leading
        // digits gives 0, which no row has.
        const int level = std::atoi(name + 4);
        for (const Gray &g : kGrays)
            if (g.level == level)
                return QColor(g.value, g.value, g.value);
        // A level missing from the table stops a build with assertions. Without them, the name
        // falls through to QColor's parsing below.
        Q_ASSERT_X(false, "x11_color", name);
    }
    return QColor(QString::fromLatin1(name));
}

QColor ColorPair::pick(bool dark_mode) const
{
    // Both names are resolved again on each call; nothing is cached.
    return x11_color(dark_mode ? dark : light);
}

QFont ui_font(int pixel_size, bool bold)
{
    // Starts from the application font so its family and other attributes stay; only size and
    // weight change.
    QFont f = QApplication::font();
    f.setPixelSize(pixel_size);
    f.setBold(bold);
    return f;
}

QFont emoji_font(int pixel_size)
{
    QFont f = ui_font(pixel_size);
    // Characters the emoji font lacks fall back to the application's family, listed second.
    f.setFamilies({QStringLiteral("Noto Color Emoji"), QApplication::font().family()});
    return f;
}

QFont code_font(int pixel_size)
{
    // Unlike ui_font, this does not start from the application font. The style hint lets font
    // matching choose a monospace family when no Courier is installed.
    QFont f(QStringLiteral("Courier"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixel_size);
    return f;
}

QColor ink_color(Ink ink, bool dark_mode)
{
    // Each ink takes a pair that the style sheet also uses: refused uses the code role's red, and
    // meta the captions' gray. Painted text therefore matches labels of the same role.
    switch (ink) {
    case Ink::link: return kLinkText.pick(dark_mode);
    case Ink::refused: return kCodeText.pick(dark_mode);
    case Ink::meta: return kMetaText.pick(dark_mode);
    case Ink::misread: return kMisreadText.pick(dark_mode);
    }
    // Reached only for a value outside the four enumerators; gives an invalid QColor.
    return {};
}

QPalette window_palette(bool dark_mode)
{
    const auto c = [dark_mode](const ColorPair &p) { return p.pick(dark_mode); };
    QPalette pal;
    pal.setColor(QPalette::Window, c(kWindow));
    pal.setColor(QPalette::WindowText, c(kText));
    pal.setColor(QPalette::Base, c(kPopupFill));
    pal.setColor(QPalette::AlternateBase, c(kRowOdd));
    pal.setColor(QPalette::Text, c(kText));
    // Button is the accent, not a neutral gray, so anything that reads the Button role gets the
    // blue fill the QPushButton rule also draws.
    pal.setColor(QPalette::Button, c(kAccent));
    pal.setColor(QPalette::ButtonText, c(kAccentText));
    pal.setColor(QPalette::Highlight, c(kAccent));
    pal.setColor(QPalette::HighlightedText, c(kAccentText));
    pal.setColor(QPalette::PlaceholderText, c(kMetaText));
    // These must come after the calls without a group. Those calls set every colour group,
    // Disabled included, and would overwrite these disabled colours if run later.
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, c(kAccentDisabledText));
    pal.setColor(QPalette::Disabled, QPalette::Button, c(kAccentDisabled));
    return pal;
}

QString window_style_sheet(bool dark_mode)
{
    // Colours enter the sheet as QColor::name(), in #rrggbb form, so gray names are already hex
    // with X11 values before the style sheet parser sees them.
    const auto c = [dark_mode](const ColorPair &p) { return p.pick(dark_mode).name(); };
    QString s;
    // The newline only separates rules for reading; style sheet syntax ignores it.
    const auto rule = [&s](const QString &text) { s += text + QLatin1Char('\n'); };

    // A Qt style sheet names the class orvessa::App this way: the type selector takes the
    // qualified name with :: written as --.
    rule(QStringLiteral("orvessa--App { background-color: %1; }").arg(c(kWindow)));
    rule(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(c(kText)));

    // #name selectors match objectName. These regions get their colour only through that name, so
    // renaming a widget drops its styling.
    rule(QStringLiteral("#drop_zone { border: 2px solid %1; border-radius: 12px; background-color: %2; }")
             .arg(c(kDropBorder), c(kDropFill)));
    rule(QStringLiteral("#info_bar { border-radius: 10px; background-color: %1; }").arg(c(kInfoFill)));
    // Role selectors match the dynamic "role" property. It is read when the style is applied, so a
    // widget whose role changes later keeps its old look until it is styled again.
    rule(QStringLiteral("QFrame[role=\"card\"] { border-radius: 10px; background-color: %1; }")
             .arg(c(kCardFill)));
    rule(QStringLiteral("#table { border-radius: 10px; background-color: %1; }").arg(c(kTableFill)));
    rule(QStringLiteral("#table_caption { border-radius: 6px; background-color: %1; padding: 3px 10px; }")
             .arg(c(kCaptionFill)));
    rule(QStringLiteral("QFrame[role=\"separator\"] { background-color: %1; border: none; }")
             .arg(c(kSeparator)));
    rule(QStringLiteral("QFrame[role=\"row-even\"] { border-radius: 5px; background-color: %1; }")
             .arg(c(kRowEven)));
    rule(QStringLiteral("QFrame[role=\"row-odd\"] { border-radius: 5px; background-color: %1; }")
             .arg(c(kRowOdd)));

    // The code and misread label colours use the same pairs as ink_color's refused and misread,
    // and the meta label's colour is the same pair as ink_color's meta.
    rule(QStringLiteral("QLabel[role=\"hint\"] { color: %1; }").arg(c(kHintText)));
    rule(QStringLiteral("QLabel[role=\"meta\"] { color: %1; }").arg(c(kMetaText)));
    rule(QStringLiteral("QLabel[role=\"head\"] { color: %1; }").arg(c(kHeadText)));
    rule(QStringLiteral("QLabel[role=\"code\"] { color: %1; }").arg(c(kCodeText)));
    rule(QStringLiteral("QLabel[role=\"clean\"] { color: %1; }").arg(c(kCleanText)));
    rule(QStringLiteral("QLabel[role=\"misread\"] { color: %1; }").arg(c(kMisreadText)));

    // The blue accent: buttons, the option menu and the progress bar.
    rule(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: 6px; padding: 0 12px; }")
             .arg(c(kAccent), c(kAccentText)));
    // Hover comes before pressed. With equal specificity the later rule wins, so a pressed button
    // under the mouse shows the pressed colour.
    rule(QStringLiteral("QPushButton:hover { background-color: %1; }").arg(c(kAccentHover)));
    rule(QStringLiteral("QPushButton:pressed { background-color: %1; }").arg(c(kAccentPressed)));
    rule(QStringLiteral("QPushButton:disabled { background-color: %1; color: %2; }")
             .arg(c(kAccentDisabled), c(kAccentDisabledText)));
    rule(QStringLiteral("QPushButton:focus { outline: none; }"));
    // Only radius and padding are overridden here; these buttons keep the colours of the general
    // QPushButton rules.
    rule(QStringLiteral("#clean_btn, #repair_btn { border-radius: 10px; padding: 0 8px; }"));
    rule(QStringLiteral("#open_btn { border-radius: 7px; padding: 0; }"));
    // A link beside the plan's line, not a button of the action area.
    rule(QStringLiteral("#review_btn, #review_btn:hover, #review_btn:pressed { background: transparent; color: %1; border: none; padding: 0; text-decoration: underline; }")
             .arg(c(kLinkText)));

    // The two option menus share every rule, so a third menu needs its objectName added to each
    // selector.
    rule(QStringLiteral("QComboBox#appearance_menu, QComboBox#filter_menu { background-color: %1; color: %2; border: none; border-radius: 6px; padding: 0 8px 0 10px; }")
             .arg(c(kAccent), c(kAccentText)));
    rule(QStringLiteral("QComboBox#appearance_menu:hover, QComboBox#filter_menu:hover { background-color: %1; }").arg(c(kAccentHover)));
    // subcontrol-origin: border places the strip in the combo's border box. Its right corners
    // repeat the 6px radius so the strip's fill does not square off the rounded menu.
    rule(QStringLiteral("QComboBox#appearance_menu::drop-down, QComboBox#filter_menu::drop-down { subcontrol-origin: border; subcontrol-position: center right; width: 24px; border: none; border-top-right-radius: 6px; border-bottom-right-radius: 6px; background-color: %1; }")
             .arg(c(kMenuArrowPart)));
    // The chevron is a resource image, the menus' first image, which is why start_up loads Qt's
    // image plugins early.
    rule(QStringLiteral("QComboBox#appearance_menu::down-arrow, QComboBox#filter_menu::down-arrow { image: url(:/orvessa/chevron.png); width: 10px; height: 10px; }"));
    // The popup list takes the popup colours in both appearances, with selection in the accent.
    rule(QStringLiteral("QComboBox#appearance_menu QAbstractItemView, QComboBox#filter_menu QAbstractItemView { background-color: %1; color: %2; border: 1px solid %3; border-radius: 6px; padding: 4px; outline: none; selection-background-color: %4; selection-color: %5; }")
             .arg(c(kPopupFill), c(kText), c(kPopupBorder), c(kAccent), c(kAccentText)));
    rule(QStringLiteral("QComboBox#appearance_menu QAbstractItemView::item, QComboBox#filter_menu QAbstractItemView::item { color: %1; min-height: 22px; padding: 0 6px; border-radius: 4px; }")
             .arg(c(kText)));
    rule(QStringLiteral("QComboBox#appearance_menu QAbstractItemView::item:selected, QComboBox#filter_menu QAbstractItemView::item:selected { background-color: %1; color: %2; }")
             .arg(c(kAccent), c(kAccentText)));

    // The groove and the chunk share the 2px radius, so the filled part stays inside the rounded
    // track.
    rule(QStringLiteral("QProgressBar#progress { background-color: %1; border: none; border-radius: 2px; }")
             .arg(c(kTrack)));
    rule(QStringLiteral("QProgressBar#progress::chunk { background-color: %1; border-radius: 2px; }")
             .arg(c(kAccent)));

    // The viewport and its content widget, the two QWidget levels below a scroll area, are made
    // transparent so the window's colour shows through.
    rule(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }"));
    rule(QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"));
    rule(QStringLiteral("QScrollBar::handle:vertical { background-color: %1; border-radius: 3px; min-height: 28px; }")
             .arg(c(kScrollHandle)));
    // Zero-size step buttons and an unpainted page leave only the handle visible on the bar.
    rule(QStringLiteral("QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"));
    rule(QStringLiteral("QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));

    // The preview is a window of its own and takes this sheet as a child.
    rule(QStringLiteral("orvessa--FindingPreview, QLabel#preview_message { background-color: %1; }").arg(c(kWindow)));
    // Horizontal bars are styled only inside the preview and the glyph window, the two places that
    // scroll sideways.
    rule(QStringLiteral("orvessa--FindingPreview QScrollBar:horizontal { background: transparent; height: 10px; margin: 0 2px 2px 2px; }"));
    rule(QStringLiteral("orvessa--FindingPreview QScrollBar::handle:horizontal { background-color: %1; border-radius: 3px; min-width: 28px; }")
             .arg(c(kScrollHandle)));
    rule(QStringLiteral("orvessa--FindingPreview QScrollBar::add-line:horizontal, orvessa--FindingPreview QScrollBar::sub-line:horizontal { width: 0; }"));
    rule(QStringLiteral("orvessa--FindingPreview QScrollBar::add-page:horizontal, orvessa--FindingPreview QScrollBar::sub-page:horizontal { background: none; }"));
    rule(QStringLiteral("orvessa--FindingPreview QAbstractScrollArea::corner { background: transparent; border: none; }"));

    // The glyph review, a window of its own too.
    rule(QStringLiteral("orvessa--GlyphWindow { background-color: %1; }").arg(c(kWindow)));
    // The glyph table alternates kRowEven and kRowOdd, the same pair the frame rows use.
    rule(QStringLiteral("QTableView#glyph_table { background-color: %1; alternate-background-color: %2; color: %3; border: none; border-radius: 8px; selection-background-color: %4; selection-color: %5; outline: 0; }")
             .arg(c(kRowEven), c(kRowOdd), c(kText), c(kAccent), c(kAccentText)));
    rule(QStringLiteral("QTableView#glyph_table QHeaderView { background: transparent; border: none; }"));
    rule(QStringLiteral("QTableView#glyph_table QHeaderView::section { background-color: %1; color: %2; border: none; padding: 4px 6px; font-weight: bold; }")
             .arg(c(kCaptionFill), c(kHeadText)));
    // The border and the selection share the accent, so selected text in the edit sits on the same
    // blue.
    rule(QStringLiteral("QLineEdit#glyph_text_edit { background-color: %1; color: %2; border: 1px solid %3; border-radius: 4px; padding: 0 4px; selection-background-color: %3; selection-color: %4; }")
             .arg(c(kPopupFill), c(kText), c(kAccent), c(kAccentText)));
    rule(QStringLiteral("orvessa--GlyphWindow QScrollBar:horizontal { background: transparent; height: 10px; margin: 0 2px 2px 2px; }"));
    rule(QStringLiteral("orvessa--GlyphWindow QScrollBar::handle:horizontal { background-color: %1; border-radius: 3px; min-width: 28px; }")
             .arg(c(kScrollHandle)));
    rule(QStringLiteral("orvessa--GlyphWindow QScrollBar::add-line:horizontal, orvessa--GlyphWindow QScrollBar::sub-line:horizontal { width: 0; }"));
    rule(QStringLiteral("QCheckBox#repaired_text_check { color: %1; spacing: 6px; }").arg(c(kText)));

    // Qt's own dialogs opened from the window (the picker where no native
    // one is offered) take this sheet but not the window's palette.
    rule(QStringLiteral("QDialog { background-color: %1; color: %2; }").arg(c(kWindow), c(kText)));
    // Dialog buttons keep the accent rules above and gain only a minimum height.
    rule(QStringLiteral("QDialog QPushButton { min-height: 26px; }"));
    rule(QStringLiteral("QDialog QAbstractItemView, QDialog QLineEdit, QDialog QComboBox { background-color: %1; color: %2; border: 1px solid %3; selection-background-color: %4; selection-color: %5; }")
             .arg(c(kPopupFill), c(kText), c(kPopupBorder), c(kAccent), c(kAccentText)));
    rule(QStringLiteral("QDialog QHeaderView::section { background-color: %1; color: %2; border: none; border-right: 1px solid %3; padding: 2px 6px; }")
             .arg(c(kCaptionFill), c(kText), c(kPopupBorder)));
    rule(QStringLiteral("QDialog QToolButton { background: transparent; border: none; }"));
    // The sheet covers both windows and dialogs, so one string applied for an appearance styles
    // all of them.
    return s;
}

} // namespace orvessa
