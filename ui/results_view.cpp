// The stat cards and the findings table of a completed scan.

#include "ui/app_window.h"

#include "ui/finding_preview.h"
#include "ui/finding_text.h"
#include "ui/glyph_window.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace orvessa {

namespace {

// At most this many rows are built; the rest is summed up in one line.
constexpr int kMaxRows = 80;

// A width of 0 or less leaves the width free, and a null role sets no role property.
QLabel *cell(QWidget *row, const QString &text, const QFont &font, int width, const char *role)
{
    auto *l = new QLabel(text, row);
    l->setFont(font);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (width > 0)
        l->setFixedWidth(width);
    if (role)
        l->setProperty("role", QLatin1String(role));
    return l;
}

QLabel *line(QWidget *parent, const QString &text, int pixel_size, const char *role)
{
    auto *l = new QLabel(text, parent);
    l->setFont(ui_font(pixel_size));
    l->setProperty("role", QLatin1String(role));
    return l;
}

// Left press and release within the row. A filter, not a subclass, so the
// row stays the plain frame the style sheet draws; its labels ignore the
// mouse and let the events through to it.
class RowClick : public QObject {
public:
    RowClick(QWidget *row, std::function<void()> action) : QObject(row), action_(std::move(action))
    {
        row->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only left-button presses and releases are taken; every other event passes on to the row.
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            pressed_ = true;
            // The press is swallowed and remembered, so that only a release that follows it can
            // act.
            return true;
        }
        // The position is relative to the watched row, so a release dragged outside the row does
        // nothing.
        const bool inside = static_cast<QWidget *>(watched)->rect().contains(mouse->position().toPoint());
        // exchange clears pressed_ in every case, so a release with no press before it never runs
        // the action.
        if (std::exchange(pressed_, false) && inside)
            action_();
        return true;
    }

private:
    std::function<void()> action_;
    bool pressed_ = false;
};

} // namespace

void App::_clear_table()
{
    // Deleted at once, not later: a new scan's rows must not sit beside
    // the old ones for a frame.
    const auto children = table_body->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Only direct children are deleted: each row takes its labels and its RowClick with it, as
    // they are its children.
    qDeleteAll(children);
}

void App::_show_results(const FindingsSummary &summary)
{
    stat_count->setText(QString::number(summary.count));
    stat_pages->setText(QString::number(summary.pages_affected));
    stat_type->setText(summary.top_code ? QString::fromStdString(*summary.top_code) : QStringLiteral("—"));
    _show(stats_frame, 4, Sticky::EW, 20, {0, 8});
    _show(table, 5, Sticky::NSEW, 20, {0, 8});

    _clear_table();
    auto *box = qobject_cast<QVBoxLayout *>(table_body->layout());
    // With no findings, one centred line replaces the rows, and the return skips the row-building
    // loop.
    if (findings.empty()) {
        pack(box, line(table_body, QStringLiteral("✓ El PDF no tiene símbolos corruptos"), 13, "clean"), 0, 24,
             0, Qt::AlignHCenter);
        return;
    }
    const int count = static_cast<int>(findings.size());
    // For example, with 120 findings rows 0 to 79 are built, followed by "… y 40 símbolo(s) más".
    for (int i = 0; i < std::min(count, kMaxRows); ++i)
        _add_row(i, findings[static_cast<std::size_t>(i)]);
    if (count > kMaxRows) {
        const auto rest = QString::number(count - kMaxRows);
        pack(box, line(table_body, QStringLiteral("… y %1 símbolo(s) más").arg(rest), 11, "meta"), 0, 6, 0,
             Qt::AlignHCenter);
    }
}

void App::_add_row(int index, const Finding &finding)
{
    auto *row = new QFrame(table_body);
    // The role alternates with the index, which gives the rows their stripes.
    row->setProperty("role", index % 2 == 0 ? QStringLiteral("row-even") : QStringLiteral("row-odd"));
    row->setFixedHeight(26);
    row->setCursor(Qt::PointingHandCursor);
    row->setToolTip(QStringLiteral("Ver este símbolo en la página"));
    // The filter is parented to the row, so it goes with the row. Only the index is captured, and
    // _show_preview checks it again against the current findings.
    new RowClick(row, [this, index] { _show_preview(index); });
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // The page column is 42 wide after 8 pixels of left padding, and the code column is 80; the
    // box text takes its natural width, and the trailing stretch keeps the cells to the left.
    pack(box, cell(row, QString::number(finding.page), ui_font(12), 42, nullptr), {8, 0}, 0);
    pack(box, cell(row, QString::fromStdString(code_label(finding.codepoint)), code_font(12), 80, "code"), 0, 0);
    pack(box, cell(row, box_text(finding.bbox), ui_font(11), 0, "meta"), 4, 0);
    box->addStretch(1);
    // Each row gets 1 pixel above and below, and is added to the table's vertical layout.
    pack(qobject_cast<QVBoxLayout *>(table_body->layout()), row, 0, 1);
}

void App::_show_preview(int index)
{
    // The index was captured when the row was built, so it is checked against the findings as they
    // are now.
    if (!pdf_path || index < 0 || index >= static_cast<int>(findings.size()))
        return;
    _open_preview()->show_finding(*pdf_path, load_id_, findings, index);
    _hand_plan_to_preview();
    _keep_review_apart();
}

void App::_show_occurrences(const std::vector<std::size_t> &occurrences)
{
    if (!pdf_path || occurrences.empty())
        return;
    // Beside the glyphs they were asked from.
    const QWidget *beside = glyph_window && glyph_window->isVisible() ? static_cast<QWidget *>(glyph_window) : this;
    _open_preview()->show_occurrences(*pdf_path, load_id_, findings,
                                      std::vector<int>(occurrences.begin(), occurrences.end()), beside);
    _hand_plan_to_preview();
    _keep_review_apart();
}

void App::_keep_review_apart()
{
    // keep_apart itself does nothing unless both windows are visible and overlap.
    if (glyph_window && preview)
        keep_apart(glyph_window, preview, this);
}

FindingPreview *App::_open_preview()
{
    // Created once, on first use, parented to the App, and reused after that.
    if (!preview)
        preview = new FindingPreview(this);
    return preview;
}

void App::_hand_plan_to_preview()
{
    // A plan takes precedence over a plan error, and the verification is handed over whichever of
    // them is present.
    if (plan)
        preview->set_plan(load_id_, *plan, plan_revision_);
    else if (plan_error_)
        preview->set_plan_error(load_id_, *plan_error_);
    if (verification)
        preview->set_verification(load_id_, *verification);
}

} // namespace orvessa
