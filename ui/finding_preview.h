#pragma once

#include "repair.h"
#include "scan.h"
#include "verify.h"
#include "ui/page_marks.h"
#include "ui/worker.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace orvessa {

class PageView;

// One finding where it is printed: its page drawn by MuPDF, every finding
// of that page marked by its ink and the current one stressed, and beside
// it what the text layer says. A window of its own above the main window,
// which owns it and reuses it from click to click; the arrow keys or its two
// buttons walk the whole findings list, or the occurrences of one glyph.
class FindingPreview : public QWidget {
    Q_OBJECT
public:
    // 144 dpi: 10 pt text comes out 20 pixels tall.
    static constexpr double kZoom = 2.0;
    // Small enough to share a small screen with the review.
    static constexpr QSize kMinimum{460, 260};

    explicit FindingPreview(QWidget *main_window);

    // Shows findings[index] of the document at path. load tells one scan's
    // list from the next, so that it is copied once, not at every click.
    void show_finding(const QString &path, quint64 load, const Findings &findings, int index);
    // The same, walking only the findings at walk (indices into findings,
    // in their order: one glyph's occurrences), from the first. Opened the
    // first time, the window goes beside the window given.
    void show_occurrences(const QString &path, quint64 load, const Findings &findings, std::vector<int> walk,
                          const QWidget *beside);
    // To the previous (-1) or next (+1) finding of the walk; the page is
    // drawn again only when it changes.
    void step(int delta);
    // Forgets the document, drops the page being drawn and closes.
    void clear();
    // What the repair makes of the findings of load, once planned, or why
    // it cannot say; until then each finding's repair reads as being
    // worked out. Another load's plan is ignored; revision tells a plan the
    // person changed from the one the preview holds.
    void set_plan(quint64 load, const RepairPlan &plan, int revision = 0);
    void set_plan_error(quint64 load, const QString &msg);
    // The fonts of load whose text lies: their glyphs are marked on each
    // page in their own colour.
    void set_verification(quint64 load, const Verification &verification);

    // What a test needs to see. current() is -1 while no finding shows;
    // image_page() is 0 while no page is drawn.
    int current() const { return index_; }
    int image_page() const { return image_page_; }
    const QImage &page_image() const { return image_; }
    // The current finding's mark in the page image's pixels.
    QRect stressed_rect() const;
    QScrollArea *scroll_area() const { return scroll_; }
    const PageMarks &page_marks_shown() const { return marks_; }

    // "Mostrar texto reparado": what the repair will read, over each glyph.
    QCheckBox *repaired_text_check = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _build();
    void _open(const QString &path, quint64 load, const Findings &findings, const QWidget *beside);
    void _show_current();
    void _show_repair();
    void _request_render(int page);
    // The render under way, if any, is cancelled and its outcome ignored.
    void _drop_render();
    struct Rendered {
        QImage image;
        std::vector<Box> misread;  // in page space
    };
    void _done_render(quint64 id, int page, const Outcome<Rendered> &outcome);
    // Over the page while it is drawn, or instead of it when it cannot be.
    void _show_message(const QString &text);
    void _update_page_view();
    void _mark_page();
    void _scroll_to_current();

    bool placed_ = false;
    QString path_;
    quint64 load_ = 0;
    Findings findings_;
    std::optional<RepairPlan> plan_;
    std::optional<QString> plan_error_;
    int plan_revision_ = 0;
    int index_ = -1;
    // Into findings_, when the arrows walk only these; empty, they walk all.
    std::vector<int> walk_;
    int pos_ = -1;  // where index_ is in the walk
    PageMarks marks_;  // of image_page_
    std::optional<std::pair<int, int>> marked_;  // the page and plan revision of marks_
    int image_page_ = 0;    // the page of image_
    int pending_page_ = 0;  // the page being drawn, 0 when none
    QImage image_;
    std::vector<Box> misread_;  // of image_page_
    std::optional<Verification> verification_;
    // Every request has its id; a render that comes back under an older id
    // belongs to a finding the user has left.
    quint64 render_id_ = 0;
    CancelFlag render_cancel_;

    QScrollArea *scroll_ = nullptr;
    PageView *page_view_ = nullptr;
    QLabel *message_lbl_ = nullptr;
    QLabel *position_lbl_ = nullptr;
    QLabel *page_lbl_ = nullptr;
    QLabel *code_lbl_ = nullptr;
    QLabel *box_lbl_ = nullptr;
    QLabel *glyph_lbl_ = nullptr;
    QLabel *kind_lbl_ = nullptr;
    QLabel *repair_lbl_ = nullptr;
    QLabel *repair_source_lbl_ = nullptr;
    QPushButton *prev_btn_ = nullptr;
    QPushButton *next_btn_ = nullptr;
};

} // namespace orvessa
