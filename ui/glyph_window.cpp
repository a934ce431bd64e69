/*
 * Builds and drives the glyph review window: a table over a GlyphModel, painted by a GlyphDelegate
 * whose images come from GlyphImages, with a filter menu above it and a count line. show_review
 * rebuilds the rows only when the load number changes, so reopening the window for the same load
 * keeps the person's texts and the row order. clear sets the load back to zero, so the next
 * show_review with any other number rebuilds. GlyphImages asks _in_sight whether a glyph's key is
 * on screen before drawing it, and each drawn image repaints the viewport. Clicks and the hand
 * cursor both go through opens_occurrences, and a click emits occurrences_clicked with the view's
 * row.
 */
#include "ui/glyph_window.h"

#include "ui/glyph_delegate.h"
#include "ui/glyph_images.h"
#include "ui/glyph_model.h"
#include "ui/placement.h"
#include "ui/theme.h"

#include <QComboBox>

#include <algorithm>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace orvessa {

namespace {

// Every row gets this one height through the vertical header, so the table never measures a row.
constexpr int kRowHeight = 44;

// Guessed and lying codes never open occurrences, and for the other rows only the glyph, findings
// and pages columns do. The validity test comes first, so row_at is never asked for the row of an
// invalid index.
bool opens_occurrences(const GlyphModel &model, const QModelIndex &index)
{
    const int column = index.column();
    return index.isValid() && !model.row_at(index.row()).glyph.guessed && !model.row_at(index.row()).misread &&
           (column == GlyphModel::kGlyph || column == GlyphModel::kFindings || column == GlyphModel::kPages);
}

// Sets the Qt object name and hands the widget back, so a member can be created and named in one
// expression.
template <class W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// Qt::Window makes it a top-level window while main_window stays its parent, which owns and
// deletes it.
GlyphWindow::GlyphWindow(QWidget *main_window) : QWidget(main_window, Qt::Window)
{
    setObjectName(QStringLiteral("glyph_window"));
    // The main window's style sheet reaches it, as it does the preview.
    setAttribute(Qt::WA_StyledBackground);
    resize(900, 620);
    setMinimumSize(kMinimum);
    model_ = new GlyphModel(this);
    images_ = new GlyphImages(this);
    // The lambda asks about the visible rows of this window, which images_ belongs to.
    images_->set_wanted([this](quint64 key) { return _in_sight(key); });
    delegate_ = new GlyphDelegate(model_, images_, this);
    // _build needs model_ and delegate_ to exist, and the connection below needs glyph_table,
    // which _build creates.
    _build();
    connect(images_, &GlyphImages::drawn, glyph_table->viewport(), qOverload<>(&QWidget::update));
    // Edits and resets both change the counts, so each one refreshes the count label.
    connect(model_, &GlyphModel::dataChanged, this, &GlyphWindow::_update_count);
    connect(model_, &GlyphModel::modelReset, this, &GlyphWindow::_update_count);
}

void GlyphWindow::_build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 14, 16, 12);
    outer->setSpacing(8);

    // The title and its count one above the other, so that the window can
    // be narrow beside the preview.
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    title_lbl = named(new QLabel(QStringLiteral("Glifos del documento"), this), "title_lbl");
    title_lbl->setFont(ui_font(15, true));
    titles->addWidget(title_lbl);
    count_lbl = named(new QLabel(this), "count_lbl");
    count_lbl->setFont(ui_font(12));
    count_lbl->setProperty("role", QStringLiteral("meta"));
    count_lbl->setWordWrap(true);
    titles->addWidget(count_lbl);
    head->addLayout(titles, 1);
    filter_menu = named(new QComboBox(this), "filter_menu");
    // In GlyphModel::Filter's order.
    filter_menu->addItems({QStringLiteral("Todos"), QStringLiteral("Sin texto"), QStringLiteral("Reconocidos"),
                           QStringLiteral("Adivinados por MuPDF"), QStringLiteral("No dicen lo que imprimen")});
    filter_menu->setFont(ui_font(13));
    filter_menu->setFixedHeight(28);
    filter_menu->setCursor(Qt::PointingHandCursor);
    // As the appearance menu: a styled delegate follows the sheet's item rules.
    filter_menu->setItemDelegate(new QStyledItemDelegate(filter_menu));
    // The menu's index is cast straight to GlyphModel::Filter, so the items above must stay in the
    // enum's order.
    connect(filter_menu, &QComboBox::currentIndexChanged, this,
            [this](int i) { model_->set_filter(static_cast<GlyphModel::Filter>(i)); });
    head->addWidget(filter_menu, 0, Qt::AlignTop);
    outer->addLayout(head);

    glyph_table = named(new QTableView(this), "glyph_table");
    glyph_table->setModel(model_);
    glyph_table->setItemDelegate(delegate_);
    glyph_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    glyph_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts as soon as the current cell changes or any key is pressed, so a text can be
    // typed without a double click.
    glyph_table->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                                 QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    glyph_table->setShowGrid(false);
    glyph_table->setWordWrap(false);
    glyph_table->setAlternatingRowColors(true);
    glyph_table->setFont(ui_font(13));
    glyph_table->setMouseTracking(true);
    // eventFilter sees the viewport's mouse moves; with mouse tracking they arrive even when no
    // button is held.
    glyph_table->viewport()->installEventFilter(this);
    // Fixed heights and widths: nothing is measured row by row, so that
    // thousands of rows cost no more than those in sight.
    QHeaderView *rows = glyph_table->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(kRowHeight);
    QHeaderView *columns = glyph_table->horizontalHeader();
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(true);
    // Six widths for columns kGlyph to kText (0 to 5); kWhy, the last, is not sized here and
    // stretches to fill the rest.
    const int widths[] = {64, 180, 82, 52, 86, 124};
    for (int c = 0; c < GlyphModel::kWhy; ++c)
        columns->resizeSection(c, widths[c]);
    // The glyph column cannot be dragged wider or narrower, so it keeps the width given above.
    columns->setSectionResizeMode(GlyphModel::kGlyph, QHeaderView::Fixed);
    connect(glyph_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (opens_occurrences(*model_, index))
            Q_EMIT occurrences_clicked(index.row());
    });
    outer->addWidget(glyph_table, 1);

    hint_lbl = named(new QLabel(this), "hint_lbl");
    hint_lbl->setFont(ui_font(11));
    hint_lbl->setProperty("role", QStringLiteral("meta"));
    hint_lbl->setWordWrap(true);
    hint_lbl->setText(QStringLiteral("El texto de un glifo vale para todas sus apariciones; vacío, el glifo queda sin "
                                     "reparar · Clic en los hallazgos: verlos en la página · Esc: cerrar"));
    outer->addWidget(hint_lbl);
}

void GlyphWindow::show_review(const QString &path, quint64 load, const RepairPlan &plan,
                              const Verification *verification, const FirstPlaces *places)
{
    // Only a new load number rebuilds the rows; the same load shows the window with its edits as
    // they were.
    if (load != load_) {
        load_ = load;
        images_->set_document(path);
        // A document whose only wrong text lies opens on its lying codes.
        const bool only_lies = std::none_of(plan.findings.begin(), plan.findings.end(),
                                            [](const PlannedFinding &f) { return f.font >= 0; });
        filter_menu->setCurrentIndex(only_lies && verification ? static_cast<int>(GlyphModel::Filter::misread) : 0);
        model_->reset(plan, verification, places);
        glyph_table->scrollToTop();
        setWindowTitle(QStringLiteral("Glifos del documento — %1").arg(QFileInfo(path).fileName()));
    }
    // Placed beside the main window only the first time it appears; after that it reopens wherever
    // the person left it.
    if (!isVisible() && !placed_) {
        placed_ = true;
        place_beside(this, parentWidget());
    }
    // An already visible window is raised; show and activateWindow then bring it forward in both
    // cases.
    if (isVisible())
        raise();
    show();
    activateWindow();
}

void GlyphWindow::clear()
{
    // Zero marks that no document is loaded, so the next show_review rebuilds for any load number
    // other than zero.
    load_ = 0;
    images_->set_document(QString());
    // An empty plan leaves the model with no rows.
    model_->reset(RepairPlan{});
    hide();
}

void GlyphWindow::set_editable(bool editable)
{
    model_->set_editable(editable);
}

void GlyphWindow::set_dark(bool dark)
{
    delegate_->set_dark(dark);
    glyph_table->viewport()->update();
}

void GlyphWindow::_update_count()
{
    // For example, 120 glyphs, 30 without text, none guessed and 4 lying give "120 glifos
    // distintos · 30 sin texto · 4 que no dicen lo que imprimen"; the last two parts appear only
    // when above zero.
    const int all = model_->glyphs();
    const int without = model_->glyphs_without_text();
    const int guessed = model_->guessed();
    const int misread = model_->misread();
    count_lbl->setText(QStringLiteral("%1 glifos distintos · %2 sin texto").arg(all).arg(without) +
                       (guessed > 0 ? QStringLiteral(" · %1 adivinados").arg(guessed) : QString()) +
                       (misread > 0 ? QStringLiteral(" · %1 que no dicen lo que imprimen").arg(misread) : QString()));
}

// Only the rows on screen are scanned: rowAt(0) is the top row and rowAt of the viewport's last
// pixel the bottom one. When the table ends above that pixel rowAt gives -1 and the model's last
// row is used instead. A hidden window or an empty table has nothing in sight.
bool GlyphWindow::_in_sight(quint64 key) const
{
    if (!isVisible())
        return false;
    const int first = glyph_table->rowAt(0);
    if (first < 0)
        return false;
    int last = glyph_table->rowAt(glyph_table->viewport()->height() - 1);
    if (last < 0)
        last = model_->rowCount() - 1;
    // View rows under the filter, the same numbering row_at takes.
    for (int row = first; row <= last; ++row)
        if (model_->row_at(row).key() == key)
            return true;
    return false;
}

void GlyphWindow::keyPressEvent(QKeyEvent *event)
{
    // close hides the window, and show_review can show it again with its rows kept.
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

bool GlyphWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The findings are a link: the hand over them.
    if (watched == glyph_table->viewport() && event->type() == QEvent::MouseMove) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex at = glyph_table->indexAt(mouse->position().toPoint());
        glyph_table->viewport()->setCursor(opens_occurrences(*model_, at) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // The base class's answer is returned, so the mouse move still reaches the viewport.
    return QWidget::eventFilter(watched, event);
}

} // namespace orvessa
