// The repair: its plan, made in the background after every scan that finds
// something, and the repaired copy the user asks for.

#include "ui/app_window.h"

#include "misread_plan.h"

#include "ui/finding_preview.h"
#include "ui/glyph_model.h"
#include "ui/glyph_window.h"
#include "ui/misread_text.h"
#include "ui/repair_text.h"
#include "ui/workflow_util.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace orvessa {

using namespace flow;


void App::_start_plan(quint64 load)
{
    // Findings handed over again (tests and benchmarks do) replace the plan under way.
    if (plan_cancel_)
        plan_cancel_->store(true);
    planning_ = true;
    // Its glyphs are the replaced plan's.
    if (glyph_window)
        glyph_window->clear();
    review_btn->hide();
    plan_lbl->setText(plan_progress_text({RepairProgress::Stage::reading_fonts, 0}));
    plan_lbl->show();
    plan_cancel_ = std::make_shared<std::atomic<bool>>(false);
    worker::start(
        this, plan_cancel_,
        [path = native(*pdf_path), list = findings, progress = progress_poster(this, load, &App::_plan_progress)](
            const std::atomic<bool> *cancel) { return _run_plan(path, list, cancel, progress); },
        [load, cancel = plan_cancel_](App &app, const Outcome<RepairPlan> &outcome) {
            // A plan replaced by another of the same load ends cancelled.
            if (cancel->load())
                return;
            if (const auto *result = std::get_if<RepairPlan>(&outcome))
                app._done_plan(*result, load);
            else
                app._fail_plan(QString::fromStdString(std::get<std::string>(outcome)), load);
        });
}

Outcome<RepairPlan> App::_run_plan(const std::string &path, const Findings &list, const std::atomic<bool> *cancel,
                                   std::function<void(const RepairProgress &)> progress)
{
    RepairOptions options;
    options.limits = limits_with(cancel);
    options.progress = std::move(progress);
    return worker::guarded<RepairPlan>([&] { return plan_repair(path, list, options); });
}

// The copy of an earlier load is still written, but says nothing of it.
void App::_repair_progress(const RepairProgress &p, quint64 load)
{
    if (load != load_id_ || !writing_)
        return;
    _set_status(kBusy, repair_progress_text(p));
}

void App::_plan_progress(const RepairProgress &p, quint64 load)
{
    if (load != load_id_ || !planning_)
        return;
    plan_lbl->setText(plan_progress_text(p));
}

void App::_done_plan(const RepairPlan &result, quint64 load)
{
    if (load != load_id_)
        return;
    planning_ = false;
    plan_cancel_.reset();
    plan = result;
    misread_planned_ = false;
    ++plan_revision_;
    _plan_misread();
    _show_plan_line();
    _update_repair_btn();
}

void App::_plan_misread()
{
    if (!verification || misread_planned_)
        return;
    // A document without symbols has no plan of its own: its lying codes are one.
    if (!plan && findings.empty() && !verification->fonts.empty())
        plan = RepairPlan{};
    if (!plan)
        return;
    plan_misread(*plan, *verification);
    misread_planned_ = true;
    ++plan_revision_;
}

void App::_show_plan_line()
{
    // One line beside the link; only an error's long text wraps. Without
    // symbols there is nothing to count: the link stands alone.
    plan_lbl->setWordWrap(false);
    plan_lbl->setText(plan_summary_text(*plan));
    plan_lbl->setVisible(!plan->findings.empty());
    // Glyphs found in a font, and lying codes, are the ones a text can be
    // typed for; the review waits for the verification, so that its rows
    // are made once, the lying codes among them.
    review_btn->setVisible(!verifying_ && (std::any_of(plan->findings.begin(), plan->findings.end(),
                                                       [](const PlannedFinding &f) { return f.font >= 0; }) ||
                                           corrects_misread(*plan)));
    if (preview)
        preview->set_plan(load_id_, *plan, plan_revision_);
}

void App::_fail_plan(const QString &msg, quint64 load)
{
    if (load != load_id_)
        return;
    planning_ = false;
    plan_cancel_.reset();
    plan_error_ = msg;
    plan_lbl->setWordWrap(true);
    plan_lbl->setText(plan_error_text(msg));
    plan_lbl->show();
    review_btn->hide();
    if (preview)
        preview->set_plan_error(load, msg);
}

void App::_update_repair_btn()
{
    repair_btn->setEnabled(plan && (plan->repairable() > 0 || corrects_misread(*plan)) && !writing_ &&
                           !repair_closed_);
    // A text typed now would reach no copy.
    if (glyph_window)
        glyph_window->set_editable(!writing_ && !repair_closed_);
}

void App::do_review()
{
    if (!pdf_path || !plan)
        return;
    if (!glyph_window) {
        glyph_window = new GlyphWindow(this);
        glyph_window->set_dark(dark_mode());
        glyph_window->model()->set_apply([this](const GlyphEdit &edit) { return _edit_glyph(edit); });
        connect(glyph_window, &GlyphWindow::occurrences_clicked, this,
                [this](int row) { _show_occurrences(glyph_window->model()->row_at(row).glyph.occurrences); });
    }
    glyph_window->show_review(*pdf_path, load_id_, *plan, verification ? &*verification : nullptr, &misread_places);
    _keep_review_apart();
    _update_repair_btn();
}

std::optional<QString> App::_edit_glyph(const GlyphEdit &edit)
{
    if (!plan || writing_ || repair_closed_)
        return QStringLiteral("la reparación ya no admite cambios");
    try {
        apply_glyph_edits(*plan, {edit});
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what());
    }
    ++plan_revision_;
    _show_plan_line();
    _update_repair_btn();
    return std::nullopt;
}

void App::do_repair()
{
    if (!pdf_path || !plan)
        return;
    const QString out = from_native(repair_output_path(native(*pdf_path)));
    _begin_writing(out, repair_progress_text({RepairProgress::Stage::reading_fonts, 0}));
    const quint64 load = load_id_;
    // As a clean: it runs to its end even if another file is loaded
    // meanwhile; only closing the window stops it.
    worker::start(
        this, std::make_shared<std::atomic<bool>>(false),
        [in = native(*pdf_path), out_native = native(out), planned = *plan,
         progress = progress_poster(this, load, &App::_repair_progress)](const std::atomic<bool> *cancel) {
            return _run_repair(in, out_native, planned, cancel, progress);
        },
        [load, out](App &app, const Outcome<RepairReport> &outcome) {
            if (const auto *report = std::get_if<RepairReport>(&outcome))
                app._done_repair(*report, out, load);
            else
                app._show_error(QString::fromStdString(std::get<std::string>(outcome)), load);
        });
}

Outcome<RepairReport> App::_run_repair(const std::string &in, const std::string &out, const RepairPlan &planned,
                                       const std::atomic<bool> *cancel,
                                       std::function<void(const RepairProgress &)> progress)
{
    RepairOptions options;
    options.limits = limits_with(cancel);
    options.progress = std::move(progress);
    return worker::guarded<RepairReport>([&] { return repair_pdf_checked(in, out, planned, options); });
}

void App::_done_repair(const RepairReport &report, const QString &out, quint64 load)
{
    if (load != load_id_)
        return;
    // Done for this file: a second repair would write the same copy.
    repair_closed_ = true;
    _end_writing();
    // A document without symbols was repaired for its lying text alone.
    QString msg = report.repaired + report.left == 0
                      ? QStringLiteral("Texto corregido  →  %1").arg(QFileInfo(out).fileName())
                      : QStringLiteral("%1 símbolo(s) reparados  →  %2")
                            .arg(QString::number(report.repaired), QFileInfo(out).fileName());
    // The texts the person typed, as the report counts them.
    if (const auto user = report.by_source.find(RepairSource::user); user != report.by_source.end() && user->second > 0)
        msg += QStringLiteral("  ·  %1 a mano").arg(user->second);
    if (report.left > 0)
        msg += QStringLiteral("  ·  %1 sin reparar").arg(report.left);
    // Characters that were no findings and read otherwise now: said apart.
    // The lying codes' characters are counted apart from the other ones.
    if (report.corrected_misread > 0)
        msg += QStringLiteral("  ·  ") + misread_corrected_text(report.corrected_misread);
    if (report.unread_misread > 0)
        msg += QStringLiteral("  ·  ") + misread_unread_text(report.unread_misread);
    const int beyond = report.corrected_beyond_findings - report.corrected_misread - report.unread_misread;
    if (beyond > 0)
        msg += QStringLiteral("  ·  ") + beyond_findings_text(beyond);
    _set_status(report.left > 0 ? kWarning : kDone, msg, true);
}

} // namespace orvessa
