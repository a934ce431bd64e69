#pragma once

#include "clean.h"
#include "glyph_review.h"
#include "repair.h"
#include "scan.h"
#include "misread_places.h"
#include "verify.h"
#include "ui/placement.h"
#include "ui/worker.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace orvessa {

// A verification, and where each of its lying codes can be seen.
struct VerifiedFonts {
    Verification verification;
    FirstPlaces places;
};

class DropZone;
class FindingPreview;
class GlyphWindow;
class SystemScheme;

// The one main window. Members that the window alone calls begin with an
// underscore; they are public so that tests can drive each step.
class App : public QWidget {
    Q_OBJECT
public:
    // Whether the platform delivers file drops. Start-up decides it before
    // the window is made; without it the window has no drop target.
    static inline bool _DND = QT_CONFIG(draganddrop);
    // Whether every scan is followed by the verification of its fonts; the
    // tests of what the verification does not touch may go without it.
    static inline bool _VERIFY = true;

    // While the appearance is "System" the window follows scheme, or the
    // desktop's portal on the session bus when none is given; App owns it.
    // The parts hidden until a document comes (its name, its figures, the
    // table) are built with the window, or, as the program starts it, once
    // it has painted or a file is opened, whichever comes first.
    enum class Hidden { now, after_first_paint };
    explicit App(SystemScheme *scheme = nullptr, Hidden hidden = Hidden::now);
    ~App() override;

    // Document state, written on the GUI thread only.
    std::optional<QString> pdf_path;
    Findings findings;
    // What the repair would make of findings, once planned, with the texts
    // the person gave in the glyph review.
    std::optional<RepairPlan> plan;
    // Which fonts' text is not what they print, once verified.
    std::optional<Verification> verification;
    FirstPlaces misread_places;
    std::optional<QString> output_path;

    QComboBox *appearance_menu = nullptr;
    DropZone *drop_zone = nullptr;
    QFrame *info_bar = nullptr;
    QLabel *info_name = nullptr;
    QLabel *info_meta = nullptr;
    QProgressBar *progress = nullptr;
    QFrame *stats_frame = nullptr;
    QLabel *stat_count = nullptr;
    QLabel *stat_pages = nullptr;
    QLabel *stat_type = nullptr;
    QLabel *plan_lbl = nullptr;
    QPushButton *review_btn = nullptr;
    QLabel *verify_lbl = nullptr;
    QFrame *table = nullptr;
    QWidget *table_body = nullptr;
    QFrame *action_frame = nullptr;
    QPushButton *repair_btn = nullptr;
    QPushButton *clean_btn = nullptr;
    QFrame *status_bar = nullptr;
    QLabel *status_icon_lbl = nullptr;
    QLabel *status_lbl = nullptr;
    QPushButton *open_btn = nullptr;
    // Windows of their own, each made at its first use and reused.
    FindingPreview *preview = nullptr;
    GlyphWindow *glyph_window = nullptr;

    void pick_file();
    // A file given from outside the window: the command line, a desktop's
    // "Abrir con". Whatever the window is doing, it replaces the file shown,
    // as a drop does.
    void open_file(const QString &path) { _load_pdf(path); }
    void do_clean();
    void do_repair();
    // "Revisar glifos": the plan's glyphs, in their own window.
    void do_review();

    // Places one region in column 0 of row of the window's grid.
    void _show(QWidget *widget, int row, Sticky sticky = Sticky::EW, Pad padx = 20,
               Pad pady = {0, 8});
    // Takes regions out of the layout; they keep their contents.
    void _hide(std::initializer_list<QWidget *> widgets);
    // Every status set without show_open hides "Abrir".
    void _set_status(const QString &icon = {}, const QString &msg = {}, bool show_open = false);
    QLabel *_stat_card(QWidget *parent, int col, const QString &label);

    void _on_drop(const QString &text);
    void _load_pdf(const QString &path);
    // Worker bodies: static, so they see only the values they are given.
    // cancel is the worker's own flag: a new load sets the one of the scan
    // it replaces, and closing the window sets every one.
    static Outcome<ScanResult> _run_analysis(const std::string &path, const std::atomic<bool> *cancel = nullptr);
    // pens: where the scan found each finding's glyph; empty, the clean reads
    // the pages again.
    static Outcome<CleanReport> _run_clean(const std::string &in, const std::string &out,
                                           const Findings &findings, const std::atomic<bool> *cancel = nullptr,
                                           const std::vector<PenPosition> &pens = {});
    // progress is called on the worker's thread.
    static Outcome<RepairPlan> _run_plan(const std::string &path, const Findings &findings,
                                         const std::atomic<bool> *cancel = nullptr,
                                         std::function<void(const RepairProgress &)> progress = {});
    static Outcome<VerifiedFonts> _run_verify(const std::string &path, const std::atomic<bool> *cancel = nullptr,
                                             std::function<void(const VerifyProgress &)> progress = {});
    static Outcome<RepairReport> _run_repair(const std::string &in, const std::string &out,
                                             const RepairPlan &plan, const std::atomic<bool> *cancel = nullptr,
                                             std::function<void(const RepairProgress &)> progress = {});
    // Completions carry the load they belong to; one of an earlier load
    // changes nothing.
    void _done_analysis(const Findings &result, quint64 load);
    void _done_clean(const CleanReport &report, const QString &out, quint64 load);
    void _plan_progress(const RepairProgress &progress, quint64 load);
    void _repair_progress(const RepairProgress &progress, quint64 load);
    void _done_plan(const RepairPlan &result, quint64 load);
    // A plan that fails says so under the stat cards; the clean stays.
    void _fail_plan(const QString &msg, quint64 load);
    void _done_repair(const RepairReport &report, const QString &out, quint64 load);
    void _verify_progress(const VerifyProgress &progress, quint64 load);
    void _done_verify(const Verification &result, quint64 load, const FirstPlaces &places = {});
    void _fail_verify(const QString &msg, quint64 load);
    void _show_error(const QString &msg, quint64 load);
    void _open_output();
    // index into findings; a click on a row, or a test, asks for it.
    void _show_preview(int index);
    // The findings of one glyph, one by one: indices into findings.
    void _show_occurrences(const std::vector<std::size_t> &occurrences);
    // A person's text for a glyph, given to every one of its findings; why
    // not, when the plan cannot take it.
    std::optional<QString> _edit_glyph(const GlyphEdit &edit);

    // "System", "Light" or "Dark"; the option menu shows the same.
    void set_appearance_mode(const QString &mode);
    bool dark_mode() const;

    quint64 load_id() const { return load_id_; }
    bool progress_running() const { return progress_running_; }
    // Worker threads of the whole process (scans, plans, cleans, repairs, the
    // preview's page drawing) that have not finished.
    static int workers_running();
    // Asks every running worker to stop and waits up to timeout for them;
    // true when none runs any more. Cancelled, a worker ends within moments
    // and leaves no file behind.
    static bool stop_workers(std::chrono::milliseconds timeout);
    // The cancel flag of the current load's scan, for tests.
    std::shared_ptr<const std::atomic<bool>> scan_cancel_flag() const { return scan_cancel_; }
    // Whether the current load's plan is being made, and its cancel flag.
    bool planning() const { return planning_; }
    std::shared_ptr<const std::atomic<bool>> plan_cancel_flag() const { return plan_cancel_; }
    // Whether the current load's fonts are being verified, and its cancel flag.
    bool verifying() const { return verifying_; }
    std::shared_ptr<const std::atomic<bool>> verify_cancel_flag() const { return verify_cancel_; }

protected:
    bool event(QEvent *event) override;

private:
    void _build();
    void _build_hidden();
    void _build_header();
    void _build_drop_zone();
    void _build_info_bar();
    void _build_stats();
    void _build_table();
    void _build_action_area();
    void _build_status_line();

    void _apply_appearance();
    void _start_progress();
    void _stop_progress();
    void _set_clean_action(void (App::*action)());
    void _start_plan(quint64 load);
    void _start_verify(quint64 load);
    // The verification's lying codes into the plan, once both are made.
    void _plan_misread();
    // Rules that match a property see it change.
    void _restyle(QWidget *widget);
    void _update_repair_btn();
    void _show_plan_line();
    FindingPreview *_open_preview();
    void _hand_plan_to_preview();
    // The review and the preview, both shown, never cover each other.
    void _keep_review_apart();
    void _begin_writing(const QString &out, const QString &status);
    void _end_writing();
    void _clear_table();
    void _show_results(const FindingsSummary &summary);
    void _add_row(int index, const Finding &finding);

    QGridLayout *grid_ = nullptr;
    QGridLayout *status_grid_ = nullptr;
    SystemScheme *scheme_ = nullptr;
    QString mode_ = QStringLiteral("System");
    std::optional<bool> applied_dark_;
    void (App::*clean_action_)() = &App::do_clean;
    bool progress_running_ = false;
    quint64 load_id_ = 0;
    std::shared_ptr<std::atomic<bool>> scan_cancel_;
    std::shared_ptr<std::atomic<bool>> plan_cancel_;
    bool planning_ = false;
    std::shared_ptr<std::atomic<bool>> verify_cancel_;
    bool verifying_ = false;
    bool misread_planned_ = false;
    std::optional<QString> plan_error_;
    // Counts the plan's changes, so that the preview copies it only when
    // it changed.
    int plan_revision_ = 0;
    // Where the scan of this load found each of findings' glyphs; empty for
    // findings handed over otherwise.
    std::vector<PenPosition> pens_;
    // A clean or repair of this load is writing its copy.
    bool writing_ = false;
    // After a failure or a finished repair, this load repairs no more.
    bool repair_closed_ = false;
};

} // namespace orvessa
