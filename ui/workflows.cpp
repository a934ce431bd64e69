// Loading, scanning and cleaning: the GUI-thread steps and their workers.
// The repair's are in repair_workflow.cpp.

#include "ui/app_window.h"

#include "ui/file_picker.h"
#include "ui/finding_preview.h"
#include "ui/glyph_window.h"
#include "ui/misread_text.h"
#include "ui/size_text.h"
#include "ui/worker.h"
#include "ui/workflow_util.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

#include <atomic>
#include <filesystem>
#include <memory>

namespace orvessa {

namespace {

using namespace flow;

// Why a file's size cannot be read, or nothing when it can.
std::optional<QString> unreadable_size(const QString &path, const QString &name,
                                       std::uintmax_t &size)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path p(native(path));
    const fs::file_status st = fs::status(p, ec);
    if (st.type() == fs::file_type::not_found)
        return QStringLiteral("no se encuentra el archivo %1").arg(name);
    if (!ec && st.type() != fs::file_type::regular)
        return QStringLiteral("%1 no es un archivo").arg(name);
    size = ec ? 0 : fs::file_size(p, ec);
    if (ec)
        return QStringLiteral("no se puede leer el tamaño de %1").arg(name);
    return std::nullopt;
}

} // namespace

int App::workers_running()
{
    return worker::running();
}

bool App::stop_workers(std::chrono::milliseconds timeout)
{
    // Plain waiting, no event loop: the window is gone and nothing is shown.
    return worker::stop_all(timeout);
}

void App::pick_file()
{
    const QString path = file_picker::get_open_file_name(
        this, QStringLiteral("Seleccionar PDF"),
        // Qt matches patterns by case on Linux, and "*.*" would hide names
        // without a dot.
        QStringLiteral("PDF files (*.pdf *.PDF);;All files (*)"));
    if (path.isEmpty())
        return;
    _load_pdf(path);
}

void App::_on_drop(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype begin = 0;
    qsizetype end = trimmed.size();
    const auto brace = [](QChar c) { return c == u'{' || c == u'}'; };
    while (begin < end && brace(trimmed[begin]))
        ++begin;
    while (end > begin && brace(trimmed[end - 1]))
        --end;
    const QString path = trimmed.mid(begin, end - begin);
    if (path.toLower().endsWith(QLatin1String(".pdf")))
        _load_pdf(path);
    else
        _set_status(kWarning, QStringLiteral("Solo se admiten archivos .pdf"));
}

void App::_load_pdf(const QString &path)
{
    _build_hidden();
    const quint64 load = ++load_id_;
    pdf_path = path;
    findings.clear();
    pens_.clear();
    plan.reset();
    plan_error_.reset();
    output_path.reset();
    writing_ = false;
    repair_closed_ = false;
    // The plan of the file this load replaces is of no use any more.
    planning_ = false;
    if (plan_cancel_)
        plan_cancel_->store(true);
    plan_cancel_.reset();
    // So is the verification of its fonts.
    verifying_ = false;
    verification.reset();
    misread_places.clear();
    misread_planned_ = false;
    if (verify_cancel_)
        verify_cancel_->store(true);
    verify_cancel_.reset();

    const QString name = QFileInfo(path).fileName();
    std::uintmax_t size = 0;
    const std::optional<QString> problem = unreadable_size(path, name, size);

    info_name->setText(name);
    info_meta->setText(problem ? QString() : size_text(size));
    for (QLabel *value : {stat_count, stat_pages, stat_type})
        value->setText(QStringLiteral("…"));
    _clear_table();
    // Their findings and glyphs are the old file's.
    if (preview)
        preview->clear();
    if (glyph_window)
        glyph_window->clear();
    plan_lbl->clear();
    plan_lbl->hide();
    verify_lbl->clear();
    verify_lbl->hide();
    review_btn->hide();
    repair_btn->setEnabled(false);
    clean_btn->setEnabled(false);
    clean_btn->setText(kCleanLabel);
    _set_clean_action(&App::do_clean);
    status_grid_->removeWidget(open_btn);
    open_btn->hide();
    _show(info_bar, 2, Sticky::EW, 20, {0, 4});
    _show(progress, 3, Sticky::EW, 20, {0, 6});
    _hide({stats_frame, table});

    if (problem) {
        _show_error(*problem, load);
        return;
    }
    _start_progress();
    _set_status(kBusy, QStringLiteral("Analizando PDF…"));
    // The scan this load replaces is of no use any more.
    if (scan_cancel_)
        scan_cancel_->store(true);
    scan_cancel_ = std::make_shared<std::atomic<bool>>(false);
    worker::start(
        this, scan_cancel_, [path = native(path)](const std::atomic<bool> *cancel) { return _run_analysis(path, cancel); },
        [load](App &app, const Outcome<ScanResult> &outcome) {
            if (const auto *result = std::get_if<ScanResult>(&outcome)) {
                app._done_analysis(result->findings, load);
                if (load == app.load_id_)
                    app.pens_ = result->pens;
            } else
                app._show_error(QString::fromStdString(std::get<std::string>(outcome)), load);
        });
}

Outcome<ScanResult> App::_run_analysis(const std::string &path, const std::atomic<bool> *cancel)
{
    return worker::guarded<ScanResult>([&] { return scan_pdf(path, limits_with(cancel)); });
}

void App::_done_analysis(const Findings &result, quint64 load)
{
    if (load != load_id_)
        return;
    findings = result;
    pens_.clear();
    _stop_progress();
    _hide({progress});
    const FindingsSummary summary = summarize_findings(findings);
    _show_results(summary);
    // Every scan's fonts are verified; findings handed over without a file
    // (as tests do) have none to verify.
    if (pdf_path && _VERIFY)
        _start_verify(load);
    if (findings.empty()) {
        // Clean of symbols, but its text may still lie: said once verified.
        if (verifying_)
            _set_status(kBusy, QStringLiteral("Sin símbolos corruptos · comprobando las fuentes…"));
        else
            _set_status(kDone, QStringLiteral("El PDF ya está limpio, no hay nada que corregir"));
        clean_btn->setEnabled(false);
        clean_btn->setText(QStringLiteral("Sin símbolos que eliminar"));
    } else {
        _set_status(kFound, QStringLiteral("%1 símbolo(s) detectados en %2 página(s)")
                                .arg(QString::number(summary.count), QString::number(summary.pages_affected)));
        clean_btn->setEnabled(true);
        // Findings handed over without a file (as tests do) have nothing to plan.
        if (pdf_path)
            _start_plan(load);
    }
}

void App::_show_error(const QString &msg, quint64 load)
{
    if (load != load_id_)
        return;
    _stop_progress();
    _hide({progress});
    writing_ = false;
    repair_closed_ = true;
    _update_repair_btn();
    _set_status(kFailed, QStringLiteral("Error: ") + msg);
}

// A copy is being written: neither action can start another until it ends.
void App::_begin_writing(const QString &out, const QString &status)
{
    output_path = out;
    clean_btn->setEnabled(false);
    writing_ = true;
    _update_repair_btn();
    _show(progress, 3, Sticky::EW, 20, {0, 6});
    _start_progress();
    _set_status(kBusy, status);
}

// The copy is written: the clean's button offers another file.
void App::_end_writing()
{
    _stop_progress();
    _hide({progress});
    writing_ = false;
    _update_repair_btn();
    clean_btn->setEnabled(true);
    clean_btn->setText(kPickAnother);
    _set_clean_action(&App::pick_file);
}

void App::do_clean()
{
    if (!pdf_path)
        return;
    const QString out = from_native(clean_output_path(native(*pdf_path)));
    _begin_writing(out, QStringLiteral("Aplicando correcciones…"));
    const quint64 load = load_id_;
    // A clean the user asked for runs to its end even if another file is
    // loaded meanwhile; only closing the window stops it.
    worker::start(
        this, std::make_shared<std::atomic<bool>>(false),
        [in = native(*pdf_path), out_native = native(out), list = findings, pens = pens_](const std::atomic<bool> *cancel) {
            return _run_clean(in, out_native, list, cancel, pens);
        },
        [load, out](App &app, const Outcome<CleanReport> &outcome) {
            if (const auto *report = std::get_if<CleanReport>(&outcome))
                app._done_clean(*report, out, load);
            else
                app._show_error(QString::fromStdString(std::get<std::string>(outcome)), load);
        });
}

Outcome<CleanReport> App::_run_clean(const std::string &in, const std::string &out,
                                     const Findings &list, const std::atomic<bool> *cancel,
                                     const std::vector<PenPosition> &pens)
{
    CleanOptions options;
    options.limits = limits_with(cancel);
    options.pens = pens;
    return worker::guarded<CleanReport>([&] { return clean_pdf_checked(in, out, list, options); });
}

void App::_done_clean(const CleanReport &report, const QString &out, quint64 load)
{
    if (load != load_id_)
        return;
    _end_writing();
    QString msg = QStringLiteral("%1 símbolo(s) eliminados  →  %2")
                      .arg(QString::number(report.removed), QFileInfo(out).fileName());
    // The copy was read back: what is still in it is not called removed.
    if (report.remaining > 0)
        msg += QStringLiteral("  ·  %1 sin eliminar").arg(report.remaining);
    // The clean removes symbols; text that lies stays as it was.
    if (verification && verification->misread_characters() > 0)
        msg += QStringLiteral("  ·  ") + misread_characters_text(verification->misread_characters());
    const bool lies = verification && verification->misread_characters() > 0;
    _set_status(report.remaining > 0 || lies ? kWarning : kDone, msg, true);
}

void App::_open_output()
{
    if (!output_path || !QFileInfo(*output_path).isFile())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(*output_path));
}

} // namespace orvessa
