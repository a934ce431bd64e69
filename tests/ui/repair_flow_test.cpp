// The repair through the real engine: the plan that follows a scan, its
// cancel, and a repaired copy made by a click.

#include "repair_fixture.h"
#include "ui_fixture.h"

#include "reader.h"
#include "ui/finding_preview.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace orvessa;
using namespace orvessa::uitest;

namespace {

// The default name makes the repaired copy "acento_fixed.pdf", which the later tests look for.
QString write_broken_text(const testing::TempDir &dir, const std::string &name = "acento.pdf")
{
    const std::string path = dir.file(name);
    bullet_and_accent().save(path);
    return QString::fromStdString(path);
}

// Until the repair planner lands the engine plans nothing: every glyph
// "prints" and none is found in a font. The tests of what the planner
// knows wait for it.
bool planner_ready(const QString &path)
{
    const std::string p = path.toStdString();
    // Scans and plans the file synchronously, with no window or worker involved.
    const RepairPlan plan = plan_repair(p, analyze_pdf(p));
    // True once any planned finding carries a font index of 0 or more. The tests that check what
    // the plan says from the fonts skip otherwise.
    return std::any_of(plan.findings.begin(), plan.findings.end(), [](const PlannedFinding &f) { return f.font >= 0; });
}

QString preview_text(const App &app, const char *name)
{
    // Looks the label up by object name. An absent or hidden label gives an empty string, so a
    // hidden source line compares equal to QString().
    const auto *l = app.preview->findChild<QLabel *>(QLatin1String(name));
    return l && !l->isHidden() ? l->text() : QString();
}

} // namespace

class RepairFlowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plan_follows_the_scan();
    void nothing_found_plans_nothing();
    void new_load_cancels_the_plan();
    void findings_again_replace_the_plan();
    void cancelled_workers_end_without_a_file();
    void window_gone_mid_plan();
    void planned_from_the_fonts();
    void repaired_by_a_click();
    void opened_mid_repair();
    // settle runs after each test, so workers and events left by one test do not reach the next.
    void cleanup() { settle(); }
};

void RepairFlowTest::plan_follows_the_scan()
{
    testing::TempDir dir;
    App app;
    app._on_drop(write_broken_text(dir));
    // Real workers run here, so each stage is polled with a timeout rather than settled in one
    // step.
    QTRY_COMPARE_WITH_TIMEOUT(app.status_icon_lbl->text(), QStringLiteral("🔍"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!app.planning(), 10000);
    QVERIFY(app.plan);
    // The plan holds one entry per finding of the scan.
    QCOMPARE(app.plan->findings.size(), app.findings.size());
    QVERIFY(!app.plan_cancel_flag());
    QVERIFY(placed(app.plan_lbl));
    // The counts depend on the planner, so only the shape of the plan line is checked.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+ se ven impresos · \\d+ reparables$"))
                 .match(app.plan_lbl->text())
                 .hasMatch(),
             qPrintable(app.plan_lbl->text()));
    // Three findings on the fixture's one page: the ó, the bullet and the invisible í.
    QCOMPARE(app.status_lbl->text(), QStringLiteral("3 símbolo(s) detectados en 1 página(s)"));
    // The repair button is enabled exactly when the plan has something repairable.
    QCOMPARE(app.repair_btn->isEnabled(), app.plan->repairable() > 0);
    QVERIFY(app.clean_btn->isEnabled());
}

void RepairFlowTest::nothing_found_plans_nothing()
{
    testing::TempDir dir;
    App app;
    enter(app, State::NothingFound, dir);
    // enter can fail a check itself; stopping here keeps later checks from reporting on a window
    // in the wrong state.
    if (QTest::currentTestFailed())
        return;
    // Finding nothing starts no plan, so no worker is left running.
    QCOMPARE(App::workers_running(), 0);
    QVERIFY(!app.planning() && !app.plan);
    QVERIFY(!placed(app.plan_lbl));
    QVERIFY(!app.repair_btn->isEnabled());
}

void RepairFlowTest::new_load_cancels_the_plan()
{
    testing::TempDir dir;
    App app;
    enter(app, State::Scanning, dir);
    const quint64 a = app.load_id();
    // The scan's own result is not waited for: its plan starts here.
    app._done_analysis(synthetic_findings(4), a);
    const auto a_plan = app.plan_cancel_flag();
    // The cancel flag stays unset while its plan runs.
    QVERIFY(app.planning() && a_plan && !a_plan->load());

    app._on_drop(write_clean(dir, "b.pdf"));
    // The old plan's flag is set by the drop itself, before any event is handled.
    QVERIFY(a_plan->load());
    settle();
    QCOMPARE(app.info_name->text(), QStringLiteral("b.pdf"));
    QCOMPARE(app.status_lbl->text(), QStringLiteral("El PDF ya está limpio, no hay nada que corregir"));
    // Whatever a's plan hands back is not shown for b.
    QVERIFY(!app.plan && !placed(app.plan_lbl));
}

void RepairFlowTest::findings_again_replace_the_plan()
{
    testing::TempDir dir;
    App app;
    app._load_pdf(write_broken_text(dir));
    const quint64 load = app.load_id();
    app._done_analysis(synthetic_findings(3), load);
    const auto first = app.plan_cancel_flag();
    // A second delivery for the same load sets the first plan's flag and starts another plan.
    app._done_analysis(synthetic_findings(3), load);
    QVERIFY(first->load());
    QVERIFY(app.planning());
    // The cancelled plan ends first, and is no failure of this load's.
    QTRY_VERIFY_WITH_TIMEOUT(!app.planning(), 10000);
    // On failure the message shows the plan line's text.
    QVERIFY2(app.plan, qPrintable(app.plan_lbl->text()));
    QVERIFY(app.plan_lbl->text().endsWith(QStringLiteral(" reparables")));
}

void RepairFlowTest::cancelled_workers_end_without_a_file()
{
    testing::TempDir dir;
    const std::string in = write_broken_text(dir).toStdString();
    // The flag is set before either call, so both workers see cancellation from the start.
    const std::atomic<bool> cancelled{true};
    int progress_calls = 0;
    const auto plan = App::_run_plan(in, analyze_pdf(in), &cancelled, [&](const RepairProgress &) { ++progress_calls; });
    // A cancelled plan returns its error string, "cancelado", in place of a plan.
    QCOMPARE(QString::fromStdString(std::get<std::string>(plan)), QStringLiteral("cancelado"));
    const auto repair = App::_run_repair(in, dir.file("acento_fixed.pdf"), synthetic_plan(3, 3), &cancelled);
    QVERIFY(std::holds_alternative<std::string>(repair));
    // Hidden files are counted too, so the directory must hold only the input: no copy and no
    // leftover temporary file.
    QCOMPARE(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void RepairFlowTest::window_gone_mid_plan()
{
    testing::TempDir dir;
    // Held by pointer so the window can be destroyed while its plan worker still runs.
    auto app = std::make_unique<App>();
    app->_load_pdf(write_report(dir));
    app->_done_analysis(synthetic_findings(3), app->load_id());
    QVERIFY(app->planning());
    app.reset();
    const auto start = std::chrono::steady_clock::now();
    QVERIFY(App::stop_workers(std::chrono::seconds(2)));
    // The wait must end well within the deadline, not run up to it.
    QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(1));
    settle();
}

// Waits on the planner.
void RepairFlowTest::planned_from_the_fonts()
{
    testing::TempDir dir;
    const QString path = write_broken_text(dir);
    if (!planner_ready(path))
        QSKIP("waits on the repair planner");
    App app;
    app._on_drop(path);
    QTRY_VERIFY_WITH_TIMEOUT(app.plan.has_value(), 10000);
    QCOMPARE(QStringList({app.stat_count->text(), app.stat_pages->text(), app.stat_type->text()}),
             QStringList({"3", "1", "U+FFFD"}));
    // The invisible í does not print, so two of the three print, and both can be repaired.
    QCOMPARE(app.plan_lbl->text(), QStringLiteral("2 se ven impresos · 2 reparables"));
    QVERIFY(app.repair_btn->isEnabled());

    // Gestión's ó by its name in WinAnsiEncoding; the bullet of SymbolMT by
    // the symbol table (or its name in the font's own encoding); the
    // invisible í is never drawn.
    app._show_preview(0);
    QCOMPARE(preview_text(app, "preview_repair"), QStringLiteral("Se leerá como: «ó»"));
    QCOMPARE(preview_text(app, "preview_repair_source"), QStringLiteral("nombre del glifo"));
    app.preview->step(1);
    QCOMPARE(preview_text(app, "preview_repair"), QStringLiteral("Se leerá como: «•»"));
    // Either source is accepted for the bullet.
    QVERIFY2(QStringList({"tabla de símbolos", "nombre del glifo"}).contains(preview_text(app, "preview_repair_source")),
             qPrintable(preview_text(app, "preview_repair_source")));
    app.preview->step(1);
    QCOMPARE(preview_text(app, "preview_repair"), QStringLiteral("No se puede reparar: no se imprime"));
    // An unrepairable finding shows no source line.
    QCOMPARE(preview_text(app, "preview_repair_source"), QString());
}

// Waits on the planner.
void RepairFlowTest::repaired_by_a_click()
{
    testing::TempDir dir;
    const QString path = write_broken_text(dir);
    if (!planner_ready(path))
        QSKIP("waits on the repair planner");
    App app;
    app._on_drop(path);
    QTRY_VERIFY_WITH_TIMEOUT(app.repair_btn->isEnabled(), 10000);
    app.repair_btn->click();
    // The status changes on the click, before the repair worker reports anything.
    QCOMPARE(app.status_lbl->text(), QStringLiteral("Reparando texto…"));
    QTRY_VERIFY_WITH_TIMEOUT(!app.progress_running(), 20000);
    QCOMPARE(app.status_icon_lbl->text(), QStringLiteral("⚠️"));
    // Two findings repaired; the invisible í is the one left.
    QCOMPARE(app.status_lbl->text(), QStringLiteral("2 símbolo(s) reparados  →  acento_fixed.pdf  ·  1 sin reparar"));
    QVERIFY(placed(app.open_btn));
    QCOMPARE(app.clean_btn->text(), QStringLiteral("✦  Abrir otro PDF"));
    QVERIFY(app.clean_btn->isEnabled());
    QVERIFY(!app.repair_btn->isEnabled());

    // The copy reads right, keeps the never-drawn finding, and prints as
    // the original does.
    const std::string out = app.output_path->toStdString();
    QCOMPARE(QString::fromStdString(out), QString::fromStdString(dir.file("acento_fixed.pdf")));
    // Analysing the copy finds only the last finding of the original, the never-drawn í.
    QCOMPARE(analyze_pdf(out), Findings({app.findings.back()}));
    const QString text = document_text(out);
    QVERIFY2(text.contains(QStringLiteral("Gestión del año")) && text.contains(QStringLiteral("•")) &&
                 text.contains(QStringLiteral("Primer punto")),
             qPrintable(text));
    std::string error;
    const auto before = reader::draw_pages(path.toStdString(), 1, error);
    const auto after = reader::draw_pages(out, 1, error);
    QVERIFY2(before && after, error.c_str());
    // The first page's gray pixels must match exactly between the original and the copy.
    QCOMPARE(after->at(0).gray, before->at(0).gray);
}

// Waits on the planner.
void RepairFlowTest::opened_mid_repair()
{
    testing::TempDir dir;
    const QString path = write_broken_text(dir);
    if (!planner_ready(path))
        QSKIP("waits on the repair planner");
    App app;
    app._on_drop(path);
    QTRY_VERIFY_WITH_TIMEOUT(app.repair_btn->isEnabled(), 10000);
    app.repair_btn->click();
    // The repair worker's result will carry this load id.
    const quint64 repairing = app.load_id();
    // "orvessa b.pdf" or "Abrir con" while the copy is written: b replaces it.
    app.open_file(write_report(dir, "b.pdf"));
    // Opening another file gives a new load id, which makes the repair's result stale.
    QVERIFY(app.load_id() != repairing);
    settle();
    QCOMPARE(app.info_name->text(), QStringLiteral("b.pdf"));
    // The report fixture's own scan: 12 findings on 3 pages.
    QCOMPARE(app.status_lbl->text(), QStringLiteral("12 símbolo(s) detectados en 3 página(s)"));
    QVERIFY(!app.output_path && !placed(app.open_btn));
    QVERIFY(app.clean_btn->isEnabled());
    // The replaced repair still wrote its copy whole, and said nothing.
    QTRY_COMPARE_WITH_TIMEOUT(App::workers_running(), 0, 20000);
    QCOMPARE(app.info_name->text(), QStringLiteral("b.pdf"));
    // Once the repair has finished, the window still shows b: the stale result changed nothing.
    QCOMPARE(app.status_lbl->text(), QStringLiteral("12 símbolo(s) detectados en 3 página(s)"));
    const std::string copy = dir.file("acento_fixed.pdf");
    // The replaced repair's copy is complete and reads right.
    QVERIFY(document_text(copy).contains(QStringLiteral("Gestión del año")));
}

QTEST_MAIN(RepairFlowTest)
#include "repair_flow_test.moc"
