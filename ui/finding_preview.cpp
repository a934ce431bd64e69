// The page preview of a finding: the page drawn on a worker, the findings
// of that page marked on it, and the finding's figures beside it.

#include "ui/finding_preview.h"

#include "misread_places.h"
#include "render.h"
#include "ui/finding_text.h"
#include "ui/page_image.h"
#include "ui/page_view.h"
#include "ui/placement.h"
#include "ui/repair_text.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace orvessa {

namespace {

// Width in pixels of the figures card; the scroll area around it is widened by the scroll bar's
// extent, so the card keeps this width when the bar appears.
constexpr int kInfoWidth = 264;

// Maps a box in page units to pixels of the drawn page by scaling every coordinate by kZoom, the
// zoom the page is rendered at; if kZoom were 2, a box x 10..20, y 30..35 would become a 20 by 10
// rect at (20, 60).
QRectF pixel_rect(const Box &b)
{
    const double z = FindingPreview::kZoom;
    return QRectF(b.x0 * z, b.y0 * z, (b.x1 - b.x0) * z, (b.y1 - b.y0) * z);
}

// A null name leaves the object name unset; a role becomes the "role" property, which style rules
// can match.
QLabel *label(QWidget *parent, const char *name, const QFont &font, const char *role = nullptr)
{
    auto *l = new QLabel(parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    l->setFont(font);
    if (role)
        l->setProperty("role", QLatin1String(role));
    return l;
}

// Adds 10 pixels of space, a small bold caption, and the value label under it; returns the value
// label for the caller to fill.
QLabel *field(QVBoxLayout *box, QWidget *parent, const QString &caption, const char *name, const QFont &font,
              const char *role = nullptr)
{
    auto *head = label(parent, nullptr, ui_font(11, true), "head");
    head->setText(caption);
    box->addSpacing(10);
    box->addWidget(head);
    auto *value = label(parent, name, font, role);
    // Selectable to copy, but never the focus: the arrow keys are the window's.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setFocusPolicy(Qt::NoFocus);
    box->addWidget(value);
    return value;
}

// Whether the window's font has a glyph of its own for the character; a
// control character or a non-character never shows as one.
bool drawable(int codepoint, const QFont &font)
{
    if (codepoint < 0x20 || codepoint == 0xFFFE || codepoint == 0xFFFF)
        return false;
    return QFontMetrics(font).inFontUcs4(static_cast<uint>(codepoint));
}

} // namespace

// A top-level window with the main window as its Qt parent, so it is destroyed with it; the layout
// is built once here, and later calls only change texts and the page.
FindingPreview::FindingPreview(QWidget *main_window) : QWidget(main_window, Qt::Window)
{
    setObjectName(QStringLiteral("finding_preview"));
    // The main window's style sheet reaches this window too, and with it
    // the light or dark colours whenever they switch.
    setAttribute(Qt::WA_StyledBackground);
    // The window itself takes focus so that keyPressEvent gets the arrows and Escape; each child
    // below is given NoFocus for the same reason.
    setFocusPolicy(Qt::StrongFocus);
    resize(900, 700);
    setMinimumSize(kMinimum);
    _build();
}

// Lays out the page area on the left, taking the spare width, and the fixed-width figures column
// on the right.
void FindingPreview::_build()
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(14);

    auto *area = new QGridLayout;
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("preview_scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setAlignment(Qt::AlignCenter);
    // The arrow keys step through the findings; the wheel still scrolls.
    scroll_->setFocusPolicy(Qt::NoFocus);
    page_view_ = new PageView;
    page_view_->setObjectName(QStringLiteral("preview_page"));
    scroll_->setWidget(page_view_);
    area->addWidget(scroll_, 0, 0);
    // Shares the page's cell and covers it; both always have a geometry,
    // so the scroll to a finding never works on a stale one.
    message_lbl_ = label(this, "preview_message", ui_font(13), "head");
    message_lbl_->setAlignment(Qt::AlignCenter);
    message_lbl_->setWordWrap(true);
    message_lbl_->setMargin(24);
    area->addWidget(message_lbl_, 0, 0);
    outer->addLayout(area, 1);

    // The figures scroll when the window is short, as it is on a small
    // screen that it shares with the review.
    auto *info_scroll = new QScrollArea(this);
    info_scroll->setObjectName(QStringLiteral("preview_info_scroll"));
    info_scroll->setFrameShape(QFrame::NoFrame);
    info_scroll->setFocusPolicy(Qt::NoFocus);
    info_scroll->setWidgetResizable(true);
    info_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    info_scroll->setFixedWidth(kInfoWidth + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    auto *info = new QFrame;
    info->setObjectName(QStringLiteral("preview_info"));
    info->setProperty("role", QStringLiteral("card"));
    info->setMinimumWidth(kInfoWidth);
    info_scroll->setWidget(info);
    auto *box = new QVBoxLayout(info);
    box->setContentsMargins(16, 16, 16, 16);
    box->setSpacing(2);
    position_lbl_ = label(info, "preview_position", ui_font(15, true));
    box->addWidget(position_lbl_);
    page_lbl_ = field(box, info, QStringLiteral("Página"), "preview_page_no", ui_font(13));
    code_lbl_ = field(box, info, QStringLiteral("Código"), "preview_code", code_font(13), "code");
    box_lbl_ = field(box, info, QStringLiteral("Posición (bbox)"), "preview_box", ui_font(12));
    glyph_lbl_ = field(box, info, QStringLiteral("Carácter en el texto"), "preview_glyph", ui_font(40));
    kind_lbl_ = label(info, "preview_kind", ui_font(12), "meta");
    kind_lbl_->setWordWrap(true);
    box->addWidget(kind_lbl_);
    repair_lbl_ = label(info, "preview_repair", ui_font(13));
    repair_source_lbl_ = label(info, "preview_repair_source", ui_font(11), "meta");
    box->addSpacing(10);
    // Both repair lines wrap within the fixed column and can be selected, but never take focus.
    for (QLabel *l : {repair_lbl_, repair_source_lbl_}) {
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setFocusPolicy(Qt::NoFocus);
        box->addWidget(l);
    }
    box->addSpacing(10);
    repaired_text_check = new QCheckBox(QStringLiteral("Mostrar texto reparado"), info);
    repaired_text_check->setObjectName(QStringLiteral("repaired_text_check"));
    repaired_text_check->setFont(ui_font(12));
    repaired_text_check->setFocusPolicy(Qt::NoFocus);
    repaired_text_check->setCursor(Qt::PointingHandCursor);
    // Stays disabled until set_plan brings a plan, as there is no repaired text to show before it;
    // clear disables it again.
    repaired_text_check->setEnabled(false);
    connect(repaired_text_check, &QCheckBox::toggled, page_view_, &PageView::set_show_text);
    box->addWidget(repaired_text_check);
    box->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    prev_btn_ = new QPushButton(QStringLiteral("◀ Anterior"), info);
    next_btn_ = new QPushButton(QStringLiteral("Siguiente ▶"), info);
    prev_btn_->setObjectName(QStringLiteral("preview_prev_btn"));
    next_btn_->setObjectName(QStringLiteral("preview_next_btn"));
    for (QPushButton *b : {prev_btn_, next_btn_}) {
        b->setFixedHeight(30);
        b->setFont(ui_font(13));
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(b);
    }
    // The buttons go through step, as the arrow keys do, so both keep its bounds.
    connect(prev_btn_, &QPushButton::clicked, this, [this] { step(-1); });
    connect(next_btn_, &QPushButton::clicked, this, [this] { step(1); });
    box->addLayout(buttons);
    auto *hint = label(info, "preview_hint", ui_font(11), "meta");
    hint->setText(QStringLiteral("Flechas: otro símbolo · Esc: cerrar"));
    hint->setAlignment(Qt::AlignCenter);
    box->addSpacing(6);
    box->addWidget(hint);
    outer->addWidget(info_scroll);
}

// Steps through every finding in order. The index is clamped against the findings kept for this
// path and load, so 7 with 5 findings shows the last one. An empty list changes nothing, not even
// whether the window shows.
void FindingPreview::show_finding(const QString &path, quint64 load, const Findings &findings, int index)
{
    if (findings.empty())
        return;
    _open(path, load, findings, parentWidget());
    // With no walk, the position counts over all findings and equals the index.
    walk_.clear();
    index_ = std::clamp(index, 0, static_cast<int>(findings_.size()) - 1);
    pos_ = index_;
    _show_current();
}

// Steps only through the given indices, in their order, after dropping those out of range; with 5
// findings, a walk {3, -1, 9} becomes {3}. Nothing shows when none remain.
void FindingPreview::show_occurrences(const QString &path, quint64 load, const Findings &findings,
                                      std::vector<int> walk, const QWidget *beside)
{
    std::erase_if(walk, [&](int i) { return i < 0 || i >= static_cast<int>(findings.size()); });
    if (walk.empty())
        return;
    _open(path, load, findings, beside);
    walk_ = std::move(walk);
    pos_ = 0;
    index_ = walk_.front();
    _show_current();
}

// A different path or load discards everything kept, plan, verification and drawn page included,
// and copies the findings; the same pair keeps the earlier copy and any render under way. The
// window is placed beside only once, and clear keeps placed_, so later it reopens where it was
// left.
void FindingPreview::_open(const QString &path, quint64 load, const Findings &findings, const QWidget *beside)
{
    if (path != path_ || load != load_) {
        clear();
        path_ = path;
        load_ = load;
        findings_ = findings;
        setWindowTitle(QStringLiteral("Símbolo en la página — %1").arg(QFileInfo(path).fileName()));
    }
    if (!isVisible() && !placed_) {
        placed_ = true;
        place_beside(this, beside);
    }
    // Raised only when already open, so a second request brings it in front of other windows.
    if (isVisible())
        raise();
    show();
    // The arrow keys are for this window once a row was clicked.
    activateWindow();
}

// Moves the position by delta within 0..count-1, counting over the walk when there is one and over
// all findings otherwise; at position 0, step(-1) clamps to 0 and returns without redrawing.
// Before any finding was shown index_ is -1 and nothing happens.
void FindingPreview::step(int delta)
{
    if (index_ < 0)
        return;
    const int count = walk_.empty() ? static_cast<int>(findings_.size()) : static_cast<int>(walk_.size());
    const int next = std::clamp(pos_ + delta, 0, count - 1);
    if (next == pos_)
        return;
    pos_ = next;
    index_ = walk_.empty() ? pos_ : walk_[static_cast<std::size_t>(pos_)];
    _show_current();
}

// Back to the empty state, index -1, and hidden. The render under way is cancelled and its late
// result is ignored by id.
void FindingPreview::clear()
{
    _drop_render();
    path_.clear();
    load_ = 0;
    findings_.clear();
    plan_.reset();
    plan_error_.reset();
    plan_revision_ = 0;
    repaired_text_check->setEnabled(false);
    index_ = -1;
    walk_.clear();
    pos_ = -1;
    marks_ = {};
    marked_.reset();
    image_ = QImage();
    image_page_ = 0;
    misread_.clear();
    verification_.reset();
    hide();
}

// A plan of another load is ignored; the first plan of this load is always taken. A plan replaces
// any plan error and enables the repaired-text check.
void FindingPreview::set_plan(quint64 load, const RepairPlan &plan, int revision)
{
    // Copied once a revision, not at every click.
    if (load != load_ || (plan_ && revision == plan_revision_))
        return;
    plan_ = plan;
    plan_revision_ = revision;
    plan_error_.reset();
    repaired_text_check->setEnabled(true);
    // _show_repair reads the plan at index_, so it waits until a finding is shown.
    if (index_ >= 0)
        _show_repair();
    // The marks follow the ink the plan knows and the texts it gives.
    if (image_page_ != 0 && index_ >= 0)
        _mark_page();
}

// Kept once per load: a second verification of the same load, or one with no fonts, is ignored.
void FindingPreview::set_verification(quint64 load, const Verification &verification)
{
    if (load != load_ || verification_)
        return;
    if (verification.fonts.empty())
        return;
    verification_ = verification;
    // The page shown or being drawn is drawn again, its lying glyphs found with it.
    if (const int page = pending_page_ ? pending_page_ : image_page_; page > 0)
        _request_render(page);
}

// Dropped once a plan of this load is held, so a late failure never hides a plan already shown.
void FindingPreview::set_plan_error(quint64 load, const QString &msg)
{
    if (load != load_ || plan_)
        return;
    plan_error_ = msg;
    if (index_ >= 0)
        _show_repair();
}

// Reads the plan's entry at index_ when the plan has one; otherwise shows the error, or a
// still-computing text while neither has come. The source line hides while empty. Needs index_ >=
// 0.
void FindingPreview::_show_repair()
{
    const auto i = static_cast<std::size_t>(index_);
    if (plan_ && i < plan_->findings.size()) {
        repair_lbl_->setText(repair_reading_text(plan_->findings[i]));
        repair_source_lbl_->setText(repair_source_text(plan_->findings[i]));
    } else {
        repair_lbl_->setText(plan_error_ ? plan_error_text(*plan_error_) : QStringLiteral("Reparación: calculando…"));
        repair_source_lbl_->clear();
    }
    repair_source_lbl_->setVisible(!repair_source_lbl_->text().isEmpty());
}

// Prefers the mark that page_marks made for the current finding over the finding's own bbox scaled
// to pixels; an empty rect while nothing is shown.
QRect FindingPreview::stressed_rect() const
{
    if (index_ < 0)
        return {};
    for (const PageMark &m : marks_.marks)
        if (m.finding == static_cast<std::size_t>(index_))
            return m.rect.toAlignedRect();
    return pixel_rect(findings_[static_cast<std::size_t>(index_)].bbox).toAlignedRect();
}

// Left and Up step back, Right and Down forward, Escape closes; any other key goes on to QWidget.
void FindingPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        step(-1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step(1);
        break;
    case Qt::Key_Escape:
        close();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Fills the figures for findings_[index_], then picks the page: the page already drawn is marked
// again at once, a page already being drawn is left to finish, and any other page starts a new
// render. With no walk the position counts findings; with one it counts places in the walk.
void FindingPreview::_show_current()
{
    const Finding &f = findings_[static_cast<std::size_t>(index_)];
    const int count = walk_.empty() ? static_cast<int>(findings_.size()) : static_cast<int>(walk_.size());
    position_lbl_->setText(walk_.empty() ? QStringLiteral("Símbolo %1 de %2").arg(index_ + 1).arg(count)
                                         : QStringLiteral("Aparición %1 de %2").arg(pos_ + 1).arg(count));
    page_lbl_->setText(QString::number(f.page));
    code_lbl_->setText(QString::fromStdString(code_label(f.codepoint)));
    box_lbl_->setText(box_text(f.bbox));
    // A code point the label's font cannot draw hides the glyph field, and the kind text says so
    // instead.
    const bool glyph = drawable(f.codepoint, glyph_lbl_->font());
    const auto c = static_cast<char32_t>(f.codepoint);
    glyph_lbl_->setText(glyph ? QString::fromUcs4(&c, 1) : QString());
    glyph_lbl_->setVisible(glyph);
    kind_lbl_->setText(kind_text(f.codepoint) + (glyph ? QString() : QStringLiteral(" (no se puede dibujar)")));
    _show_repair();
    prev_btn_->setEnabled(pos_ > 0);
    next_btn_->setEnabled(pos_ + 1 < count);

    if (f.page == image_page_) {
        // Back on the page already drawn: another one under way is of no use.
        if (pending_page_ != 0)
            _drop_render();
        _update_page_view();
    } else if (f.page != pending_page_) {
        _request_render(f.page);
    }
}

// Cancels the render under way, if any, through its stop flag, and forgets its page.
void FindingPreview::_drop_render()
{
    // Whenever it comes back, its id is no longer the current one.
    ++render_id_;
    if (render_cancel_)
        render_cancel_->store(true);
    render_cancel_.reset();
    pending_page_ = 0;
}

// The worker gets path, page and the verification by value, so while it runs it reads no member of
// the window; the id sent back lets _done_render tell a current result from a dropped one.
void FindingPreview::_request_render(int page)
{
    _drop_render();
    render_cancel_ = std::make_shared<std::atomic<bool>>(false);
    const quint64 id = render_id_;
    pending_page_ = page;
    // The message covers the old page until the new one arrives or fails.
    _show_message(QStringLiteral("Cargando la página %1…").arg(page));
    worker::start(
        this, render_cancel_,
        [path = QFile::encodeName(path_).toStdString(), page, verification = verification_](
            const std::atomic<bool> *cancel) {
            return worker::guarded<Rendered>([&] {
                Limits limits;
                limits.cancel = cancel;
                // Misread places are looked for only when a verification was held at the request;
                // one set of limits, with its cancel flag, bounds both steps.
                Rendered r{to_qimage(render_page(path, page, kZoom, limits)), {}};
                if (verification)
                    for (const MisreadPlace &m : misread_places(path, page, *verification, limits))
                        r.misread.push_back(m.box);
                return r;
            });
        },
        [id, page](FindingPreview &preview, const Outcome<Rendered> &outcome) {
            preview._done_render(id, page, outcome);
        });
}

// The outcome holds either the drawn page or an error text. A result of a dropped render is
// ignored by id; failure clears the page so the next visit draws it again.
void FindingPreview::_done_render(quint64 id, int page, const Outcome<Rendered> &outcome)
{
    if (id != render_id_)
        return;
    pending_page_ = 0;
    render_cancel_.reset();
    if (const auto *rendered = std::get_if<Rendered>(&outcome)) {
        image_ = rendered->image;
        misread_ = rendered->misread;
        // Forces _mark_page to rebuild the marks even when page and revision match, as the misread
        // boxes may have changed.
        marked_.reset();
        image_page_ = page;
        _update_page_view();
    } else {
        image_ = QImage();
        image_page_ = 0;
        _show_message(QStringLiteral("No se puede mostrar la página: %1")
                          .arg(QString::fromStdString(std::get<std::string>(outcome))));
    }
}

void FindingPreview::_show_message(const QString &text)
{
    message_lbl_->setText(text);
    message_lbl_->show();
    message_lbl_->raise();
}

void FindingPreview::_update_page_view()
{
    _mark_page();
    message_lbl_->hide();
    _scroll_to_current();
}

// Marks are rebuilt only when the page or the plan revision changes, -1 standing for no plan;
// stepping between two findings of page 3 under revision 2 keeps the pair (3, 2), so only the
// stress is set.
void FindingPreview::_mark_page()
{
    // Within a page only the stress moves.
    const std::pair marking(image_page_, plan_ ? plan_revision_ : -1);
    if (marked_ == marking)
        return page_view_->set_stressed(stressed_rect());
    marked_ = marking;
    marks_ = page_marks(findings_, plan_ ? &*plan_ : nullptr, image_page_, kZoom);
    // The misread boxes are in page units, so they are scaled like the findings' boxes.
    for (const Box &b : misread_)
        marks_.misread.push_back(pixel_rect(b));
    page_view_->set_page(image_, marks_, stressed_rect());
}

void FindingPreview::_scroll_to_current()
{
    // In the middle half of the view, with the text around it to read.
    const QRect r = stressed_rect();
    const QSize view = scroll_->viewport()->size();
    // Each margin is at least a quarter of the viewport: a 10 by 12 mark in an 800 by 600 view
    // asks for 200 and 150 pixels around its centre.
    scroll_->ensureVisible(r.center().x(), r.center().y(), std::max(r.width(), view.width() / 4),
                           std::max(r.height(), view.height() / 4));
}

} // namespace orvessa
