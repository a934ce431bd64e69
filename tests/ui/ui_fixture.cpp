/*
 * Shared helpers for the UI tests. They write small fixture PDFs into a temporary folder, drive an
 * App into any State and wait for its workers to settle, then read its widgets back as text. enter
 * builds each later state on an earlier one: Cleaning starts from Findings, Cleaned from Cleaning.
 * It stops as soon as the running test has failed, so a failed wait is not followed by clicks on a
 * window in the wrong state. synthetic_findings and synthetic_plan give lists whose sizes and
 * contents the tests can predict.
 */
#include "ui_fixture.h"

#include "reader.h"
#include "ui/file_picker.h"

#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <fstream>

namespace orvessa::uitest {

namespace {

// Writes the PDF under name in dir and returns its path for the App.
QString save(const testing::PdfWriter &w, const testing::TempDir &dir, const std::string &name)
{
    const std::string path = dir.file(name);
    w.save(path);
    return QString::fromStdString(path);
}

void wait_status_icon(App &app, const QString &icon)
{
    // Waits up to 10 seconds. On timeout the test is marked failed and only this helper returns,
    // which is why enter checks QTest::currentTestFailed afterwards.
    QTRY_COMPARE_WITH_TIMEOUT(app.status_icon_lbl->text(), icon, 10000);
}

} // namespace

QString state_name(State s)
{
    switch (s) {
    case State::Idle: return QStringLiteral("Idle");
    case State::Scanning: return QStringLiteral("Scanning");
    case State::NothingFound: return QStringLiteral("Nothing found");
    case State::Findings: return QStringLiteral("Findings");
    case State::ScanFailed: return QStringLiteral("Scan failed");
    case State::Cleaning: return QStringLiteral("Cleaning");
    case State::Cleaned: return QStringLiteral("Cleaned");
    case State::CleanFailed: return QStringLiteral("Clean failed");
    }
    // Reached only for a value outside the eight named states.
    return {};
}

const std::vector<State> &all_states()
{
    // Built once, in the order the states are declared.
    static const std::vector<State> states = {State::Idle,     State::Scanning,   State::NothingFound,
                                              State::Findings, State::ScanFailed, State::Cleaning,
                                              State::Cleaned,  State::CleanFailed};
    return states;
}

QString write_report(const testing::TempDir &dir, const std::string &name)
{
    testing::PdfWriter w;
    // The four pages hold 4, 0, 4 and 4 of the private-use and replacement code points, 12 in all
    // on three pages. The second page is plain text.
    w.add_text_page(U"Uno \uE001\uE001 dos \uFFFD tres \uE001");
    w.add_text_page(U"Sin nada raro");
    w.add_text_page(U"Cuatro \uF0B7\uF0B7\uF0B7\uF0B7");
    w.add_text_page(U"Cinco \uFFFD\uFFFD\uFFFD\uFFFD");
    return save(w, dir, name);
}

QString write_clean(const testing::TempDir &dir, const std::string &name)
{
    testing::PdfWriter w;
    w.add_text_page(U"Hola mundo");
    return save(w, dir, name);
}

QString write_broken(const testing::TempDir &dir, const std::string &name)
{
    // Plain text under a .pdf name, so the file opens but does not read as a PDF.
    std::ofstream(dir.file(name)) << "esto no es un PDF\n";
    return QString::fromStdString(dir.file(name));
}

void enter(App &app, State s, const testing::TempDir &dir)
{
    switch (s) {
    case State::Idle:
        return;
    case State::Scanning:
        // The path is dropped wrapped in braces and a trailing newline. No wait follows, so the
        // window is caught mid-scan.
        app._on_drop(QStringLiteral("{%1}\n").arg(write_report(dir)));
        return;
    case State::NothingFound:
        // The picker hands back the preset file instead of asking, which exercises the pick path
        // rather than a drop.
        file_picker::set_next_file_name(write_clean(dir));
        app.pick_file();
        // Each waiting state returns once its status icon appears.
        return wait_status_icon(app, QStringLiteral("✅"));
    case State::Findings:
        app._on_drop(write_report(dir));
        wait_status_icon(app, QStringLiteral("🔍"));
        // Its plan follows the scan.
        if (!QTest::currentTestFailed())
            QTRY_VERIFY_WITH_TIMEOUT(!app.planning(), 10000);
        return;
    case State::ScanFailed:
        app._on_drop(write_broken(dir));
        return wait_status_icon(app, QStringLiteral("❌"));
    case State::Cleaning:
        enter(app, State::Findings, dir);
        if (!QTest::currentTestFailed())
            app.clean_btn->click();
        return;
    case State::Cleaned:
        enter(app, State::Cleaning, dir);
        if (!QTest::currentTestFailed())
            wait_status_icon(app, QStringLiteral("✅"));
        return;
    case State::CleanFailed:
        enter(app, State::Findings, dir);
        if (QTest::currentTestFailed())
            return;
        // The input is gone by the time the clean opens it.
        QFile::remove(*app.pdf_path);
        // The clean is clicked only after the file is removed, so it fails to open its input.
        app.clean_btn->click();
        return wait_status_icon(app, QStringLiteral("❌"));
    }
}

void settle()
{
    // Every scan is followed by the plan and the verification of its fonts,
    // which read glyphs with Tesseract: slow on a loaded machine.
    // The last worker posted before it counted itself out, and what it
    // posted may start the next worker: settled is none running after that.
    for (int round = 0; round < 8; ++round) {
        // Up to eight rounds of up to a minute each. After the eighth round the loop ends without
        // failing, even if workers are still running.
        QTRY_COMPARE_WITH_TIMEOUT(App::workers_running(), 0, 60000);
        QCoreApplication::processEvents();
        if (App::workers_running() == 0)
            return;
    }
}

namespace {

// Searches nested layouts as well, because a widget may sit in a sub-layout of its parent's
// layout.
bool holds(const QLayout *layout, const QWidget *w)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *const item = layout->itemAt(i);
        if (item->widget() == w || (item->layout() && holds(item->layout(), w)))
            return true;
    }
    return false;
}

} // namespace

QString document_text(const std::string &path)
{
    std::string error;
    // Reads every page through MuPDF, as the reader's code points.
    const auto pages = reader::chars_with_mupdf(path, error);
    if (!pages)
        return QStringLiteral("<%1>").arg(QString::fromStdString(error));
    QString text;
    for (const auto &page : *pages)
        for (const reader::Char &c : page) {
            const auto cp = static_cast<char32_t>(c.cp);
            text += QString::fromUcs4(&cp, 1);
        }
    return text;
}

bool placed(const QWidget *w)
{
    // Uses isHidden rather than isVisible, so the check works even when the window was never
    // shown. The widget must also be held by its parent's layout, not just be a child of the
    // parent.
    return !w->isHidden() && w->parentWidget() && w->parentWidget()->layout() && holds(w->parentWidget()->layout(), w);
}

QStringList snapshot(const App &app)
{
    // One line per part of the window, with yes/no for flags, so a failing comparison of two
    // snapshots shows which part differs.
    const auto yes = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
    return {
        QStringLiteral("pdf_path=") + app.pdf_path.value_or(QStringLiteral("<none>")),
        QStringLiteral("findings=%1").arg(app.findings.size()),
        QStringLiteral("output_path=") + app.output_path.value_or(QStringLiteral("<none>")),
        QStringLiteral("info=") + yes(placed(app.info_bar)) + QLatin1Char(' ') + app.info_name->text() +
            QLatin1Char(' ') + app.info_meta->text(),
        QStringLiteral("progress=") + yes(placed(app.progress)) + QLatin1Char(' ') + yes(app.progress_running()),
        QStringLiteral("stats=") + yes(placed(app.stats_frame)) + QLatin1Char(' ') + app.stat_count->text() +
            QLatin1Char(' ') + app.stat_pages->text() + QLatin1Char(' ') + app.stat_type->text(),
        QStringLiteral("table=") + yes(placed(app.table)) +
            QStringLiteral(" %1").arg(app.table_body->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size()),
        QStringLiteral("clean_btn=") + app.clean_btn->text() + QLatin1Char(' ') + yes(app.clean_btn->isEnabled()),
        QStringLiteral("plan=") + (app.plan ? QStringLiteral("%1").arg(app.plan->findings.size()) : QStringLiteral("<none>")) +
            QLatin1Char(' ') + yes(placed(app.plan_lbl)) + QLatin1Char(' ') + app.plan_lbl->text(),
        QStringLiteral("repair_btn=") + app.repair_btn->text() + QLatin1Char(' ') + yes(app.repair_btn->isEnabled()),
    };
}

Findings synthetic_findings(int count)
{
    Findings out;
    for (int i = 0; i < count; ++i)
        out.push_back({1 + i / 10, 0xE000 + i % 7, {72.0 + i, 100.5, 78.3 + i, 112.1}});
    return out;
}

RepairPlan synthetic_plan(int count, int repairable)
{
    RepairPlan plan;
    for (int i = 0; i < count; ++i) {
        PlannedFinding f;
        // Only the first repairable findings get a text and a source; the rest stay
        // default-constructed.
        if (i < repairable) {
            f.text = U"•";
            f.source = RepairSource::symbol_table;
        }
        plan.findings.push_back(f);
    }
    return plan;
}

} // namespace orvessa::uitest
