// The window and its layout: eight rows in one column, and the three
// operations through which the workflows change what is visible.

#include "ui/app_window.h"

#include "ui/drop_zone.h"
#include "ui/glyph_window.h"
#include "ui/system_scheme.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace orvessa {

namespace {

template <class W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel *label(QWidget *parent, const QString &text, const QFont &font, const char *role = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    if (role)
        l->setProperty("role", QLatin1String(role));
    return l;
}

QGridLayout *bare_grid(QWidget *w)
{
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(0);
    return g;
}

template <class Box>
Box *bare_box(QWidget *w)
{
    auto *b = new Box(w);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(0);
    return b;
}

} // namespace

App::App(SystemScheme *scheme, Hidden hidden) : scheme_(scheme ? scheme : new SystemScheme)
{
    scheme_->setParent(this);
    setObjectName(QStringLiteral("app"));
    setAttribute(Qt::WA_StyledBackground);
    setWindowTitle(QStringLiteral("Orvessa"));
    resize(560, 680);
    setMinimumSize(460, 520);
    // The style sheet first, so that each widget is polished once, when it
    // is first shown, instead of again when the sheet comes.
    _apply_appearance();
    _build();
    if (hidden == Hidden::now)
        _build_hidden();
    connect(scheme_, &SystemScheme::changed, this, &App::_apply_appearance);
}

bool App::event(QEvent *event)
{
    // Built while the event loop is back from the first paint, before the
    // person can reach anything that shows them.
    if (event->type() == QEvent::Paint && !info_bar)
        QTimer::singleShot(0, this, &App::_build_hidden);
    return QWidget::event(event);
}

App::~App() = default;

void App::_build()
{
    grid_ = bare_grid(this);
    grid_->setColumnStretch(0, 1);
    for (int row = 0; row < 8; ++row)
        grid_->setRowStretch(row, row == 5 ? 1 : 0);
    // Row 5 takes the spare height even while the table is not placed.
    grid_->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 0);

    _build_header();
    _build_drop_zone();
    progress = named(new QProgressBar(this), "progress");
    progress->setFixedHeight(5);
    progress->setTextVisible(false);
    progress->setRange(0, 1);
    progress->setValue(0);
    progress->hide();
    _build_action_area();
    _build_status_line();
}

void App::_build_hidden()
{
    // Placed in the grid only when shown, so the order they come in is free.
    if (info_bar)
        return;
    _build_info_bar();
    _build_stats();
    _build_table();
    // Tab goes through the window top to bottom, as when built with it.
    QWidget *scroll = table->findChild<QWidget *>(QStringLiteral("table_scroll"));
    QWidget::setTabOrder(drop_zone->findChild<QWidget *>(QStringLiteral("pick_btn")), review_btn);
    QWidget::setTabOrder(review_btn, scroll);
    QWidget::setTabOrder(scroll, repair_btn);
}

void App::_build_header()
{
    auto *header = named(new QWidget(this), "header");
    auto *box = bare_box<QHBoxLayout>(header);
    box->addWidget(named(label(header, QStringLiteral("Orvessa"), ui_font(20, true)), "title"));
    box->addStretch(1);
    appearance_menu = named(new QComboBox(header), "appearance_menu");
    // The font before the items, which it would lay out at once, fonts and all.
    appearance_menu->setFont(ui_font(13));
    appearance_menu->addItems({QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")});
    appearance_menu->setFixedSize(100, 28);
    appearance_menu->setCursor(Qt::PointingHandCursor);
    // Fusion's own popup delegate paints the items in the button's text
    // colour, white on the popup's light fill; a styled delegate follows
    // the style sheet's rules for the items.
    appearance_menu->setItemDelegate(new QStyledItemDelegate(appearance_menu));
    box->addWidget(appearance_menu);
    connect(appearance_menu, &QComboBox::currentTextChanged, this, &App::set_appearance_mode);
    _show(header, 0, Sticky::EW, 20, {20, 0});
}

void App::_build_drop_zone()
{
    drop_zone = named(new DropZone(_DND, this), "drop_zone");
    drop_zone->setFixedHeight(130);
    auto *g = bare_grid(drop_zone);
    g->setColumnStretch(0, 1);
    g->setAlignment(Qt::AlignVCenter);
    grid_place(g, named(label(drop_zone, QStringLiteral("📄"), emoji_font(30)), "drop_icon"), 0, 0,
               Sticky::None, 0, {12, 0});
    grid_place(g, named(label(drop_zone, QStringLiteral("Arrastra tu PDF aquí"), ui_font(13), "hint"), "drop_hint"),
               1, 0, Sticky::None, 0, 0);
    auto *pick = named(new QPushButton(QStringLiteral("Seleccionar archivo"), drop_zone), "pick_btn");
    pick->setFixedSize(160, 30);
    pick->setFont(ui_font(13));
    pick->setCursor(Qt::PointingHandCursor);
    connect(pick, &QPushButton::clicked, this, &App::pick_file);
    grid_place(g, pick, 2, 0, Sticky::None, 0, {4, 14});
    connect(drop_zone, &DropZone::dropped, this, &App::_on_drop);
    _show(drop_zone, 1, Sticky::EW, 20, 16);
}

void App::_build_info_bar()
{
    info_bar = named(new QFrame(this), "info_bar");
    info_bar->setFixedHeight(44);
    auto *box = bare_box<QHBoxLayout>(info_bar);
    pack(box, label(info_bar, QStringLiteral("📋"), emoji_font(14)), {12, 4}, 0);
    info_name = named(label(info_bar, QString(), ui_font(13, true)), "info_name");
    info_name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A long name is cut at the bar's end instead of widening the window.
    info_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pack(box, info_name, 0, 0, 1);
    info_meta = named(label(info_bar, QString(), ui_font(11), "meta"), "info_meta");
    pack(box, info_meta, 12, 0);
    info_bar->hide();
}

void App::_build_stats()
{
    stats_frame = named(new QFrame(this), "stats_frame");
    auto *g = bare_grid(stats_frame);
    for (int col = 0; col < 3; ++col)
        g->setColumnStretch(col, 1);
    stat_count = named(_stat_card(stats_frame, 0, QStringLiteral("símbolos")), "stat_count");
    stat_pages = named(_stat_card(stats_frame, 1, QStringLiteral("páginas afectadas")), "stat_pages");
    stat_type = named(_stat_card(stats_frame, 2, QStringLiteral("tipo frecuente")), "stat_type");
    // The plan's line, and beside it the way to its glyphs, centred together.
    auto *line = bare_box<QHBoxLayout>(nullptr);
    line->setContentsMargins(0, 8, 0, 0);
    line->addStretch(1);
    plan_lbl = named(label(stats_frame, QString(), ui_font(11), "meta"), "plan_lbl");
    plan_lbl->setAlignment(Qt::AlignCenter);
    plan_lbl->setWordWrap(true);
    line->addWidget(plan_lbl);
    review_btn = named(new QPushButton(QStringLiteral("Revisar glifos"), stats_frame), "review_btn");
    review_btn->setFont(ui_font(11));
    review_btn->setCursor(Qt::PointingHandCursor);
    review_btn->setFlat(true);
    connect(review_btn, &QPushButton::clicked, this, &App::do_review);
    line->addSpacing(10);
    line->addWidget(review_btn);
    line->addStretch(1);
    g->addLayout(line, 1, 0, 1, 3);
    // Under it, what the verification of the fonts found.
    verify_lbl = named(label(stats_frame, QString(), ui_font(11), "meta"), "verify_lbl");
    verify_lbl->setAlignment(Qt::AlignCenter);
    verify_lbl->setWordWrap(true);
    verify_lbl->setContentsMargins(0, 4, 0, 0);
    g->addWidget(verify_lbl, 2, 0, 1, 3);
    verify_lbl->hide();
    plan_lbl->hide();
    review_btn->hide();
    stats_frame->hide();
}

void App::_restyle(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QLabel *App::_stat_card(QWidget *parent, int col, const QString &caption)
{
    auto *card = new QFrame(parent);
    card->setProperty("role", QStringLiteral("card"));
    auto *box = bare_box<QVBoxLayout>(card);
    auto *value = label(card, QStringLiteral("—"), ui_font(22, true));
    pack(box, value, 0, {14, 2}, 0, Qt::AlignHCenter);
    pack(box, label(card, caption, ui_font(10), "meta"), 0, {0, 14}, 0, Qt::AlignHCenter);
    auto *grid = qobject_cast<QGridLayout *>(parent->layout());
    grid_place(grid, card, 0, col, Sticky::NSEW, col < 2 ? Pad(0, 6) : Pad(0, 0), 0);
    return value;
}

void App::_build_table()
{
    table = named(new QFrame(this), "table");
    auto *outer = bare_box<QVBoxLayout>(table);
    outer->setContentsMargins(6, 6, 6, 6);
    auto *caption = named(label(table, QStringLiteral("Detalle de símbolos"), ui_font(13)), "table_caption");
    caption->setAlignment(Qt::AlignCenter);
    pack(outer, caption, 0, {0, 6});

    auto *scroll = named(new QScrollArea(table), "table_scroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Given to the scroll area empty: given full, it would measure its rows
    // while the table is still hidden.
    auto *content = new QWidget;
    scroll->setWidget(content);
    auto *box = bare_box<QVBoxLayout>(content);

    auto *head = named(new QWidget(content), "table_head");
    auto *head_box = bare_box<QHBoxLayout>(head);
    const struct {
        const char *text;
        int width;
    } columns[] = {{"Pág.", 42}, {"Código", 80}, {"Posición (bbox)", 0}};
    for (const auto &c : columns) {
        auto *l = label(head, QString::fromUtf8(c.text), ui_font(11, true), "head");
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (c.width > 0)
            l->setFixedWidth(c.width);
        pack(head_box, l, 4, 0);
    }
    head_box->addStretch(1);
    pack(box, head, 4, {0, 2});

    auto *separator = new QFrame(content);
    separator->setProperty("role", QStringLiteral("separator"));
    separator->setFixedHeight(1);
    pack(box, separator, 4, {0, 4});

    table_body = named(new QWidget(content), "table_body");
    bare_box<QVBoxLayout>(table_body)->setAlignment(Qt::AlignTop);
    pack(box, table_body, 0, 0, 1);

    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    pack(outer, scroll, 0, 0, 1);
    table->hide();
}

void App::_build_action_area()
{
    action_frame = named(new QFrame(this), "action_frame");
    auto *g = bare_grid(action_frame);
    // The repair first: it keeps every glyph, the clean takes some away.
    repair_btn = named(new QPushButton(QStringLiteral("✦  Reparar texto"), action_frame), "repair_btn");
    clean_btn = named(new QPushButton(QStringLiteral("✦  Limpiar PDF"), action_frame), "clean_btn");
    for (QPushButton *b : {repair_btn, clean_btn}) {
        b->setFixedHeight(44);
        b->setFont(ui_font(15, true));
        b->setEnabled(false);
        b->setCursor(Qt::PointingHandCursor);
        // Shared evenly, unless a narrow window would cut a text: the
        // button then takes what its text needs.
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    connect(repair_btn, &QPushButton::clicked, this, &App::do_repair);
    connect(clean_btn, &QPushButton::clicked, this, [this] { (this->*clean_action_)(); });
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    grid_place(g, repair_btn, 0, 0, Sticky::EW, {0, 4}, 0);
    grid_place(g, clean_btn, 0, 1, Sticky::EW, {4, 0}, 0);
    _show(action_frame, 6, Sticky::EW, 20, {0, 8});
}

void App::_build_status_line()
{
    status_bar = named(new QFrame(this), "status_bar");
    status_grid_ = bare_grid(status_bar);
    status_grid_->setColumnStretch(1, 1);
    // As tall as "Abrir", so the rows above do not jump when it comes and goes.
    status_bar->setMinimumHeight(28);
    status_icon_lbl = named(label(status_bar, QString(), emoji_font(14)), "status_icon_lbl");
    status_icon_lbl->setFixedWidth(22);
    grid_place(status_grid_, status_icon_lbl, 0, 0, Sticky::None, {0, 6}, 0);
    status_lbl = named(label(status_bar, QStringLiteral("Selecciona un PDF para comenzar"), ui_font(12), "head"),
                       "status_lbl");
    status_lbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Long error texts wrap rather than widen the window.
    status_lbl->setWordWrap(true);
    status_lbl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid_place(status_grid_, status_lbl, 0, 1, Sticky::EW, 0, 0);
    open_btn = named(new QPushButton(QStringLiteral("Abrir"), status_bar), "open_btn");
    open_btn->setFixedSize(64, 28);
    open_btn->setFont(ui_font(12));
    open_btn->setCursor(Qt::PointingHandCursor);
    connect(open_btn, &QPushButton::clicked, this, &App::_open_output);
    open_btn->hide();
    _show(status_bar, 7, Sticky::EW, 20, {0, 18});
}

void App::_show(QWidget *widget, int row, Sticky sticky, Pad padx, Pad pady)
{
    grid_->removeWidget(widget);
    grid_place(grid_, widget, row, 0, sticky, padx, pady);
}

void App::_hide(std::initializer_list<QWidget *> widgets)
{
    for (QWidget *w : widgets) {
        grid_->removeWidget(w);
        w->hide();
    }
}

void App::_set_status(const QString &icon, const QString &msg, bool show_open)
{
    status_icon_lbl->setText(icon);
    status_lbl->setText(msg);
    status_grid_->removeWidget(open_btn);
    if (show_open)
        grid_place(status_grid_, open_btn, 0, 2, Sticky::None, {8, 0}, 0);
    else
        open_btn->hide();
}

void App::set_appearance_mode(const QString &mode)
{
    mode_ = mode;
    if (appearance_menu->currentText() != mode)
        appearance_menu->setCurrentText(mode);
    _apply_appearance();
}

bool App::dark_mode() const
{
    if (mode_ == QLatin1String("Dark"))
        return true;
    if (mode_ == QLatin1String("Light"))
        return false;
    return scheme_->dark();
}

void App::_apply_appearance()
{
    const bool dark = dark_mode();
    if (applied_dark_ == dark)
        return;
    applied_dark_ = dark;
    setPalette(window_palette(dark));
    setStyleSheet(window_style_sheet(dark));
    if (glyph_window)
        glyph_window->set_dark(dark);
}

void App::_start_progress()
{
    progress->setRange(0, 0);
    progress_running_ = true;
}

void App::_stop_progress()
{
    progress->setRange(0, 1);
    progress->setValue(0);
    progress_running_ = false;
}

void App::_set_clean_action(void (App::*action)())
{
    clean_action_ = action;
}

} // namespace orvessa
