// The verification of the document's fonts, made in the background after
// every scan, with findings or without, beside the repair's plan.

#include "ui/app_window.h"

#include "ui/finding_preview.h"
#include "ui/misread_text.h"
#include "ui/workflow_util.h"

#include <QLabel>

#include <utility>

namespace orvessa {

using namespace flow;

void App::_start_verify(quint64 load)
{
    // A verification still running is told to stop before its flag is replaced. Its finish
    // callback then sees the flag set and drops the result.
    if (verify_cancel_)
        verify_cancel_->store(true);
    verifying_ = true;
    verification.reset();
    verify_lbl->setText(misread_progress_text({}));
    verify_lbl->setProperty("role", QStringLiteral("meta"));
    _restyle(verify_lbl);
    verify_lbl->show();
    // A fresh flag for this run. The worker and the finish callback capture this same shared_ptr,
    // so it outlives the member being reset or replaced.
    verify_cancel_ = std::make_shared<std::atomic<bool>>(false);
    worker::start(
        this, verify_cancel_,
        [path = native(*pdf_path), progress = progress_poster(this, load, &App::_verify_progress)](
            const std::atomic<bool> *cancel) {
            // Runs on the worker with only the captured path and progress poster.
            // native(*pdf_path) was evaluated on the calling thread when the lambda was made.
            return _run_verify(path, cancel, progress);
        },
        [load, cancel = verify_cancel_](App &app, const Outcome<VerifiedFonts> &outcome) {
            // One replaced by another of the same load ends cancelled.
            if (cancel->load())
                return;
            // The outcome holds either the results or an error text, which the else branch reads
            // with std::get<std::string>.
            if (const auto *result = std::get_if<VerifiedFonts>(&outcome))
                app._done_verify(result->verification, load, result->places);
            else
                app._fail_verify(QString::fromStdString(std::get<std::string>(outcome)), load);
        });
}

Outcome<VerifiedFonts> App::_run_verify(const std::string &path, const std::atomic<bool> *cancel,
                                        std::function<void(const VerifyProgress &)> progress)
{
    VerifyOptions options;
    // The cancel flag travels inside the limits, which first_places below also receives.
    options.limits = limits_with(cancel);
    options.progress = std::move(progress);
    // Wraps the work into the Outcome that the finish callback unpacks.
    return worker::guarded<VerifiedFonts>([&] {
        VerifiedFonts out{verify_text(path, options), {}};
        // Where the review shows each lying glyph from.
        out.places = first_places(path, out.verification, 3, options.limits);
        return out;
    });
}

void App::_verify_progress(const VerifyProgress &p, quint64 load)
{
    // Progress from an older load, or arriving after a result or failure cleared verifying_, is
    // dropped so it cannot overwrite the final text.
    if (load != load_id_ || !verifying_)
        return;
    verify_lbl->setText(misread_progress_text(p));
}

void App::_done_verify(const Verification &result, quint64 load, const FirstPlaces &places)
{
    // A result whose load is not the current load_id_ belongs to another file and is ignored.
    if (load != load_id_)
        return;
    verifying_ = false;
    verify_cancel_.reset();
    verification = result;
    misread_places = places;
    // A non-empty font list means some text reads as other characters than the page prints. An
    // empty list hides the label.
    const bool lies = !result.fonts.empty();
    verify_lbl->setVisible(lies);
    verify_lbl->setText(lies ? misread_summary_text(result) : QString());
    // The role moves from meta to misread, and _restyle follows because the sheet's role rules
    // apply only when the widget is styled again.
    verify_lbl->setProperty("role", QStringLiteral("misread"));
    _restyle(verify_lbl);
    _plan_misread();
    if (preview)
        preview->set_verification(load, result);
    if (plan) {
        _show_plan_line();
        _update_repair_btn();
    }
    // Without symbols the status line waited for this: now it can say.
    if (findings.empty() && !writing_ && !output_path) {
        if (lies)
            _set_status(kWarning, QStringLiteral("Sin símbolos corruptos, pero ") + misread_summary_text(result));
        else
            _set_status(kDone, QStringLiteral("El PDF ya está limpio, no hay nada que corregir"));
    }
}

void App::_fail_verify(const QString &msg, quint64 load)
{
    if (load != load_id_)
        return;
    verifying_ = false;
    verify_cancel_.reset();
    verify_lbl->setText(QStringLiteral("No se pueden comprobar las fuentes: ") + msg);
    // Back to the meta role: a failure reads as a caption, and the label stays shown with the
    // reason.
    verify_lbl->setProperty("role", QStringLiteral("meta"));
    _restyle(verify_lbl);
    verify_lbl->show();
    // The plan line is refreshed, but unlike after a result the repair button is not updated.
    if (plan)
        _show_plan_line();
    if (findings.empty() && !writing_ && !output_path)
        _set_status(kWarning, QStringLiteral("Sin símbolos corruptos; no se pueden comprobar las fuentes"));
}

} // namespace orvessa
