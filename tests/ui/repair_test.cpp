// The repair as the window shows it, driven by hand-made plans and reports:
// the states of "✦  Reparar texto", the plan's line under the stat cards,
// the status texts, and results of an earlier load.

#include "ui_fixture.h"

#include "ui/file_picker.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace orvessa;
using namespace orvessa::uitest;

namespace {

// The clean button's text in its usual state.
const QString kClean = QStringLiteral("✦  Limpiar PDF");
// The clean button's text once a clean or a repair has produced a file.
const QString kPickAnother = QStringLiteral("✦  Abrir otro PDF");

// The steps a user, a worker or the engine takes, each on its own.
enum class Step { Load, Found, NothingFound, Recognising, PlanNone, PlanSome, PlanFails, Clean, Cleaned, Repair, Repaired, Fails };

void take(App &app, Step step, const testing::TempDir &dir)
{
    // Read before the step, so each step acts on the load current when it is taken, and results
    // after a Load belong to the new load.
    const quint64 load = app.load_id();
    switch (step) {
    case Step::Load: return app._load_pdf(write_report(dir));
    case Step::Found: return app._done_analysis(synthetic_findings(3), load);
    case Step::NothingFound: return app._done_analysis({}, load);
    // 0.425 is shown rounded down, as "42 %".
    case Step::Recognising: return app._plan_progress({RepairProgress::Stage::recognising, 0.425}, load);
    // Three printed findings and none repairable, judging by the "nothing repairable" row below.
    case Step::PlanNone: return app._done_plan(synthetic_plan(3, 0), load);
    case Step::PlanSome: return app._done_plan(synthetic_plan(3, 2), load);
    case Step::PlanFails: return app._fail_plan(QStringLiteral("boom"), load);
    case Step::Clean: return app.clean_btn->click();
    // A finished clean of the current load, with a made-up output path.
    case Step::Cleaned: return app._done_clean(CleanReport{3, 0, {}}, QStringLiteral("/x/report_clean.pdf"), load);
    case Step::Repair: return app.repair_btn->click();
    case Step::Repaired: return app._done_repair(RepairReport{2, 1, 1, 0, {}, 1}, QStringLiteral("/x/report_fixed.pdf"), load);
    // Stands for a failure at whatever stage the window is in: the scan, the clean or the repair.
    case Step::Fails: return app._show_error(QStringLiteral("boom"), load);
    }
}

} // namespace

class RepairTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void button_states_data();
    void button_states();
    void plan_summary_data();
    void plan_summary();
    void plan_progress_data();
    void plan_progress();
    void failed_plan_keeps_the_clean();
    void stale_results_ignored();
    void repair_starts();
    void repair_message_data();
    void repair_message();
    void pick_another_after_repair();
    void cleanup() { settle(); }
};

void RepairTest::button_states_data()
{
    // Each row lists the steps taken from a fresh window and the states the buttons and plan line
    // must end in.
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<bool>("repair");
    QTest::addColumn<QString>("clean");
    QTest::addColumn<bool>("clean_enabled");
    QTest::addColumn<QString>("plan");  // empty: the line is not shown

    using S = Step;
    const QString some = QStringLiteral("3 se ven impresos · 2 reparables");
    QTest::newRow("idle") << QList<S>{} << false << kClean << false << "";
    QTest::newRow("scanning") << QList<S>{S::Load} << false << kClean << false << "";
    // While the plan is prepared, clean is enabled but repair waits for the plan.
    QTest::newRow("planning") << QList<S>{S::Load, S::Found} << false << kClean << true << "Leyendo las fuentes…";
    QTest::newRow("recognising") << QList<S>{S::Load, S::Found, S::Recognising} << false << kClean << true
                                 << "Reconociendo glifos… 42 %";
    QTest::newRow("nothing repairable") << QList<S>{S::Load, S::Found, S::PlanNone} << false << kClean << true
                                        << "3 se ven impresos · 0 reparables";
    QTest::newRow("repairable") << QList<S>{S::Load, S::Found, S::PlanSome} << true << kClean << true << some;
    QTest::newRow("plan failed") << QList<S>{S::Load, S::Found, S::PlanFails} << false << kClean << true
                                 << "No se puede preparar la reparación: boom";
    // Finding nothing changes the clean button's text and disables it.
    QTest::newRow("nothing found") << QList<S>{S::Load, S::NothingFound} << false
                                   << "Sin símbolos que eliminar" << false << "";
    QTest::newRow("scan failed") << QList<S>{S::Load, S::Fails} << false << kClean << false << "";
    QTest::newRow("cleaning") << QList<S>{S::Load, S::Found, S::PlanSome, S::Clean} << false << kClean << false
                              << some;
    // A plan landing while a clean runs keeps repair disabled, just as when the clean starts after
    // the plan.
    QTest::newRow("planned while cleaning") << QList<S>{S::Load, S::Found, S::Clean, S::PlanSome} << false << kClean
                                            << false << some;
    // After a clean, repair is enabled again and the clean button offers another file.
    QTest::newRow("cleaned") << QList<S>{S::Load, S::Found, S::PlanSome, S::Clean, S::Cleaned} << true
                             << kPickAnother << true << some;
    QTest::newRow("planned after a clean") << QList<S>{S::Load, S::Found, S::Clean, S::Cleaned, S::PlanSome}
                                           << true << kPickAnother << true << some;
    // A failed clean or repair leaves both buttons disabled but keeps the plan line.
    QTest::newRow("clean failed") << QList<S>{S::Load, S::Found, S::PlanSome, S::Clean, S::Fails} << false << kClean
                                  << false << some;
    QTest::newRow("planned after a failed clean") << QList<S>{S::Load, S::Found, S::Clean, S::Fails, S::PlanSome}
                                                  << false << kClean << false << some;
    QTest::newRow("repairing") << QList<S>{S::Load, S::Found, S::PlanSome, S::Repair} << false << kClean << false
                               << some;
    // Unlike after a clean, repair stays disabled once the copy is made.
    QTest::newRow("repaired") << QList<S>{S::Load, S::Found, S::PlanSome, S::Repair, S::Repaired} << false
                              << kPickAnother << true << some;
    QTest::newRow("repair failed") << QList<S>{S::Load, S::Found, S::PlanSome, S::Repair, S::Fails} << false
                                   << kClean << false << some;
    // A new load hides the plan line and resets both buttons.
    QTest::newRow("next load") << QList<S>{S::Load, S::Found, S::PlanSome, S::Repair, S::Repaired, S::Load}
                               << false << kClean << false << "";
}

void RepairTest::button_states()
{
    QFETCH(QList<Step>, steps);
    QFETCH(bool, repair);
    QFETCH(QString, clean);
    QFETCH(bool, clean_enabled);
    QFETCH(QString, plan);

    testing::TempDir dir;
    App app;
    // No event is handled between the steps: the workers they start hand
    // back only once the test is over.
    for (const Step s : steps)
        take(app, s, dir);
    QCOMPARE(app.repair_btn->text(), QStringLiteral("✦  Reparar texto"));
    QCOMPARE(app.repair_btn->isEnabled(), repair);
    QCOMPARE(app.clean_btn->text(), clean);
    QCOMPARE(app.clean_btn->isEnabled(), clean_enabled);
    // The plan line is shown exactly when a text is expected for it.
    QCOMPARE(placed(app.plan_lbl), !plan.isEmpty());
    if (!plan.isEmpty())
        QCOMPARE(app.plan_lbl->text(), plan);
}

void RepairTest::plan_summary_data()
{
    QTest::addColumn<int>("prints");
    QTest::addColumn<int>("repairable");  // of those that print
    QTest::addColumn<int>("spaces");      // word gaps, each repaired to a space
    QTest::addColumn<int>("nothing");     // print nothing, no text
    QTest::addColumn<QString>("text");

    // Two findings that print nothing, so all the figures are zero.
    QTest::newRow("nothing prints") << 0 << 0 << 0 << 2 << "0 se ven impresos · 0 reparables";
    QTest::newRow("one of one") << 1 << 1 << 0 << 0 << "1 se ven impresos · 1 reparables";
    QTest::newRow("many, none repairable") << 50733 << 0 << 0 << 0 << "50733 se ven impresos · 0 reparables";
    // The blanks that stand for spaces are named, so that the figures add up.
    QTest::newRow("gaps repair, do not print") << 4 << 3 << 2 << 1 << "4 se ven impresos · 2 espacios · 5 reparables";
    // 41750 repairable plus 8871 spaces gives 50621.
    QTest::newRow("as pdfjs-TAMReview.pdf") << 41862 << 41750 << 8871 << 0
                                            << "41862 se ven impresos · 8871 espacios · 50621 reparables";
}

void RepairTest::plan_summary()
{
    QFETCH(int, prints);
    QFETCH(int, repairable);
    QFETCH(int, spaces);
    QFETCH(int, nothing);
    QFETCH(QString, text);

    // The printing findings come first; gaps and unprinted findings are appended after them.
    RepairPlan plan = synthetic_plan(prints, repairable);
    PlannedFinding gap;
    gap.use = GlyphUse::space;
    gap.text = U" ";
    gap.source = RepairSource::blank_space;
    PlannedFinding unprinted;
    unprinted.use = GlyphUse::nothing;
    plan.findings.insert(plan.findings.end(), spaces, gap);
    plan.findings.insert(plan.findings.end(), nothing, unprinted);
    const int count = static_cast<int>(plan.findings.size());

    testing::TempDir dir;
    App app;
    app._load_pdf(write_report(dir));
    // The scan's finding count matches the plan's size.
    app._done_analysis(synthetic_findings(count), app.load_id());
    app._done_plan(plan, app.load_id());
    QCOMPARE(app.plan_lbl->text(), text);
    QVERIFY(placed(app.plan_lbl));
    // The repair button counts gaps as repairable: the "nothing prints" row has 0 + 0 and stays
    // disabled.
    QCOMPARE(app.repair_btn->isEnabled(), repairable + spaces > 0);
    QVERIFY(!app.planning());
    QCOMPARE(app.plan->findings.size(), plan.findings.size());
    // The plan's line is not the status line's.
    QCOMPARE(app.status_lbl->text(), QStringLiteral("%1 símbolo(s) detectados en %2 página(s)")
                                         .arg(count)
                                         .arg(count == 0 ? 0 : (count - 1) / 10 + 1));
}

void RepairTest::plan_progress_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("text");
    // Stages are passed as int for the data columns and cast back in plan_progress.
    const int reading = int(RepairProgress::Stage::reading_fonts);
    const int recognising = int(RepairProgress::Stage::recognising);
    // The reading stage shows no percentage, whatever the fraction.
    QTest::newRow("reading") << reading << 0.7 << "Leyendo las fuentes…";
    QTest::newRow("recognition starts") << recognising << 0.0 << "Reconociendo glifos… 0 %";
    // 0.999 shows 99 %, not 100 %.
    QTest::newRow("recognition, rounded down") << recognising << 0.999 << "Reconociendo glifos… 99 %";
    QTest::newRow("recognition ends") << recognising << 1.0 << "Reconociendo glifos… 100 %";
}

void RepairTest::plan_progress()
{
    QFETCH(int, stage);
    QFETCH(double, fraction);
    QFETCH(QString, text);
    const RepairProgress p{static_cast<RepairProgress::Stage>(stage), fraction};

    testing::TempDir dir;
    App app;
    app._load_pdf(write_report(dir));
    const quint64 load = app.load_id();
    app._done_analysis(synthetic_findings(3), load);
    QVERIFY(app.planning());
    app._plan_progress(p, load);
    QCOMPARE(app.plan_lbl->text(), text);

    // Late steps of a plan that came back, or of an earlier load, change nothing.
    app._done_plan(synthetic_plan(3, 1), load);
    app._plan_progress(p, load);
    QCOMPARE(app.plan_lbl->text(), QStringLiteral("3 se ven impresos · 1 reparables"));
    // A new load with findings starts its own plan, whose line shows the reading stage.
    app._load_pdf(write_report(dir, "other.pdf"));
    app._done_analysis(synthetic_findings(3), app.load_id());
    app._plan_progress(p, load);
    // The earlier load's progress does not overwrite it.
    QCOMPARE(app.plan_lbl->text(), QStringLiteral("Leyendo las fuentes…"));
}

void RepairTest::failed_plan_keeps_the_clean()
{
    testing::TempDir dir;
    App app;
    app._load_pdf(write_report(dir));
    app._done_analysis(synthetic_findings(3), app.load_id());
    // The icon and status are kept to show that a plan failure leaves them alone.
    const QString icon = app.status_icon_lbl->text();
    const QString status = app.status_lbl->text();
    app._fail_plan(QStringLiteral("no hay memoria"), app.load_id());
    // The failure is shown only in the plan line.
    QCOMPARE(app.plan_lbl->text(), QStringLiteral("No se puede preparar la reparación: no hay memoria"));
    QVERIFY(!app.plan);
    QVERIFY(!app.planning());
    QCOMPARE(app.status_icon_lbl->text(), icon);
    QCOMPARE(app.status_lbl->text(), status);
    QVERIFY(!app.repair_btn->isEnabled());
    // A failed plan still leaves the clean usable.
    app.clean_btn->click();
    QCOMPARE(app.status_lbl->text(), QStringLiteral("Aplicando correcciones…"));
}

void RepairTest::stale_results_ignored()
{
    testing::TempDir dir;
    App app;
    app._load_pdf(write_report(dir, "a.pdf"));
    const quint64 a = app.load_id();
    app._done_analysis(synthetic_findings(3), a);
    const auto a_cancel = app.plan_cancel_flag();
    // A's plan is running, so its flag is still unset.
    QVERIFY(a_cancel && !a_cancel->load());

    app._load_pdf(write_report(dir, "b.pdf"));
    const quint64 b = app.load_id();
    QVERIFY(a_cancel->load());  // B's load stops A's plan
    // Between B's load and its findings there is no plan and no flag.
    QVERIFY(!app.planning() && !app.plan_cancel_flag());
    app._done_analysis(synthetic_findings(5), b);
    // B's plan gets a fresh flag, not A's.
    QVERIFY(app.plan_cancel_flag() != a_cancel);

    const QStringList b_state = snapshot(app) << app.status_lbl->text();
    // Every kind of result of load A — progress, plan, failure and repair — is dropped.
    app._plan_progress({RepairProgress::Stage::recognising, 0.5}, a);
    app._done_plan(synthetic_plan(3, 3), a);
    app._fail_plan(QStringLiteral("boom"), a);
    app._done_repair(RepairReport{3, 0, 0, 0, {}, 1}, QStringLiteral("/x/a_fixed.pdf"), a);
    QCOMPARE(snapshot(app) << app.status_lbl->text(), b_state);
    // B's plan is still under way after A's results.
    QVERIFY(app.planning());
    QVERIFY(!placed(app.open_btn));

    // B's own plan still lands.
    app._done_plan(synthetic_plan(5, 1), b);
    QCOMPARE(app.plan_lbl->text(), QStringLiteral("5 se ven impresos · 1 reparables"));
    QVERIFY(app.repair_btn->isEnabled());
}

void RepairTest::repair_starts()
{
    testing::TempDir dir;
    App app;
    // The dots and the upper-case extension check how the output name is derived.
    app._load_pdf(write_report(dir, "informe.v2.PDF"));
    app._done_analysis(synthetic_findings(3), app.load_id());
    app._done_plan(synthetic_plan(3, 2), app.load_id());
    // The progress bar is hidden until a repair starts.
    QVERIFY(!placed(app.progress));
    app.repair_btn->click();
    QCOMPARE(app.status_icon_lbl->text(), QStringLiteral("⌛"));
    QCOMPARE(app.status_lbl->text(), QStringLiteral("Reparando texto…"));
    QVERIFY(!placed(app.open_btn));
    QVERIFY(placed(app.progress));
    QVERIFY(app.progress_running());
    // "_fixed" goes before the last extension, whose case is kept: informe.v2.PDF becomes
    // informe.v2_fixed.PDF.
    QCOMPARE(app.output_path.value_or(QString()), QString::fromStdString(dir.file("informe.v2_fixed.PDF")));
    QVERIFY(!app.repair_btn->isEnabled());
    // Both buttons stay disabled while the repair runs.
    QVERIFY(!app.clean_btn->isEnabled());
}

void RepairTest::repair_message_data()
{
    QTest::addColumn<int>("repaired");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("corrected");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("status");

    // ✅ only when nothing is left unrepaired; any left gives ⚠️.
    QTest::newRow("all repaired") << 12 << 0 << 0 << "✅" << "12 símbolo(s) reparados  →  report_fixed.pdf";
    QTest::newRow("some left") << 10 << 2 << 0 << "⚠️" << "10 símbolo(s) reparados  →  report_fixed.pdf  ·  2 sin reparar";
    QTest::newRow("none repaired") << 0 << 3 << 0 << "⚠️" << "0 símbolo(s) reparados  →  report_fixed.pdf  ·  3 sin reparar";
    // The count of characters corrected beyond the findings is named only when it is not zero.
    QTest::newRow("corrected beyond") << 29 << 0 << 172 << "✅"
                                      << "29 símbolo(s) reparados  →  report_fixed.pdf  ·  172 caracteres corregidos "
                                         "más allá de los hallazgos";
    // One corrected character takes the singular wording.
    QTest::newRow("one corrected, some left") << 3 << 1 << 1 << "⚠️"
                                              << "3 símbolo(s) reparados  →  report_fixed.pdf  ·  1 sin reparar  ·  "
                                                 "1 carácter corregido más allá de los hallazgos";
}

void RepairTest::repair_message()
{
    QFETCH(int, repaired);
    QFETCH(int, left);
    QFETCH(int, corrected);
    QFETCH(QString, icon);
    QFETCH(QString, status);
    testing::TempDir dir;
    App app;
    app._load_pdf(write_report(dir));
    app._done_analysis(synthetic_findings(repaired + left), app.load_id());
    // Every finding is planned as repairable, so the repair button is enabled for the click.
    app._done_plan(synthetic_plan(repaired + left, repaired + left), app.load_id());
    app.repair_btn->click();
    RepairReport report{repaired, left, left, 0, {}, 1};
    report.corrected_beyond_findings = corrected;
    // Only the output's file name appears in the status; the directory is dropped.
    app._done_repair(report, QStringLiteral("/docs/report_fixed.pdf"), app.load_id());
    QCOMPARE(app.status_icon_lbl->text(), icon);
    QCOMPARE(app.status_lbl->text(), status);
    // A finished repair shows the open button and hides the stopped progress bar.
    QVERIFY(placed(app.open_btn));
    QVERIFY(!placed(app.progress));
    QVERIFY(!app.progress_running());
}

void RepairTest::pick_another_after_repair()
{
    testing::TempDir dir;
    App app;
    take(app, Step::Load, dir);
    // Takes the window to a finished repair before the clean button is used again.
    for (const Step s : {Step::Found, Step::PlanSome, Step::Repair, Step::Repaired})
        take(app, s, dir);

    // A cancelled dialog leaves the window as it was.
    const QStringList repaired = snapshot(app) << app.status_lbl->text();
    // An empty name stands for a dialog the user cancelled.
    file_picker::set_next_file_name(QString());
    app.clean_btn->click();
    QCOMPARE(snapshot(app) << app.status_lbl->text(), repaired);

    const QString next = write_clean(dir, "next.pdf");
    // The next pick returns this file, so the click opens it.
    file_picker::set_next_file_name(next);
    app.clean_btn->click();
    QCOMPARE(app.pdf_path.value_or(QString()), next);
    // Opening a new file drops the old plan and output path.
    QVERIFY(!app.plan && !app.output_path);
    // The clean button's text resets at once, then changes again when the new scan finds nothing.
    QCOMPARE(app.clean_btn->text(), kClean);
    QTRY_COMPARE_WITH_TIMEOUT(app.clean_btn->text(), QStringLiteral("Sin símbolos que eliminar"), 10000);
    // A clean file has nothing to repair.
    QVERIFY(!app.repair_btn->isEnabled());
}

QTEST_MAIN(RepairTest)
#include "repair_test.moc"
