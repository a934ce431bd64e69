// What the preview says the repair makes of each finding: the plan's text
// and its source in words, why there is none, and the plan arriving while
// the preview is open.

#include "ui_fixture.h"

#include "ui/finding_preview.h"

#include <QLabel>
#include <QTest>

using namespace orvessa;
using namespace orvessa::uitest;

namespace {

// The first line while the current load's plan has neither arrived nor failed; the source line is
// hidden then.
const QString kCalculating = QStringLiteral("Reparación: calculando…");

// The two lines, the second empty when it is not shown.
QStringList repair_lines(const FindingPreview &p)
{
    // Both labels are found by object name, so renaming them in the preview breaks every
    // comparison in this file.
    const auto *reading = p.findChild<QLabel *>(QStringLiteral("preview_repair"));
    const auto *source = p.findChild<QLabel *>(QStringLiteral("preview_repair_source"));
    // A missing label gives a one-item list, which fails against the two expected lines instead of
    // dereferencing null.
    if (!reading || !source)
        return {QStringLiteral("<no labels>")};
    // A hidden source line reads as empty whatever text it still holds, so each comparison checks
    // visibility and text together.
    return {reading->text(), source->isHidden() ? QString() : source->text()};
}

// Sets only the fields these rows vary; votes and agreeing stay zero for every source but
// recognised.
PlannedFinding planned(GlyphUse use, std::u32string text, RepairSource source, int votes = 0, int agreeing = 0,
                       bool isolated = false)
{
    PlannedFinding f;
    f.use = use;
    f.text = std::move(text);
    f.source = source;
    f.votes = votes;
    f.agreeing = agreeing;
    f.isolated = isolated;
    return f;
}

} // namespace

// Lets PlannedFinding serve as a QTest data column in lines_data.
Q_DECLARE_METATYPE(orvessa::PlannedFinding)

class PreviewRepairTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lines_data();
    void lines();
    void calculating_until_planned();
    void plan_reaches_the_open_preview();
    void cleanup() { settle(); }
};

void PreviewRepairTest::lines_data()
{
    QTest::addColumn<PlannedFinding>("finding");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("source");

    using G = GlyphUse;
    using S = RepairSource;
    // Each row gives the finding, then the expected first line, then the expected source line,
    // empty where it is hidden.
    QTest::newRow("glyph name") << planned(G::prints, U"ó", S::glyph_name) << "Se leerá como: «ó»"
                                << "nombre del glifo";
    QTest::newRow("font cmap, a ligature") << planned(G::prints, U"fi", S::font_cmap) << "Se leerá como: «fi»"
                                           << "tabla de la fuente";
    QTest::newRow("symbol table") << planned(G::prints, U"•", S::symbol_table) << "Se leerá como: «•»"
                                  << "tabla de símbolos";
    QTest::newRow("word gap") << planned(G::space, U" ", S::blank_space) << "Se leerá como: «espacio»"
                              << "espacio en blanco";
    // Agreeing is written before votes: votes 9 and agreeing 7 give «7 de 9 votos».
    QTest::newRow("recognised") << planned(G::prints, U"a", S::recognised, 9, 7) << "Se leerá como: «a»"
                                << "reconocido: 7 de 9 votos";
    QTest::newRow("recognised alone") << planned(G::prints, U"Q", S::recognised, 3, 3, true) << "Se leerá como: «Q»"
                                      << "reconocido: 3 de 3 votos (aislado)";
    // A character with no visible form is written as its code point, even when its use is space,
    // while the plain space in «word gap» is named.
    QTest::newRow("no-break space") << planned(G::space, U"\u00A0", S::glyph_name) << "Se leerá como: «U+00A0»"
                                    << "nombre del glifo";
    QTest::newRow("soft hyphen") << planned(G::prints, U"\u00AD", S::glyph_name) << "Se leerá como: «U+00AD»"
                                 << "nombre del glifo";
    // A space inside a longer text is named and joined by plus signs: «ab c» gives «ab + espacio +
    // c».
    QTest::newRow("letters around a space") << planned(G::prints, U"ab c", S::font_cmap)
                                            << "Se leerá como: «ab + espacio + c»" << "tabla de la fuente";
    // With no source the reason follows the use: prints and space both read «sin fuente fiable»,
    // nothing reads «no se imprime».
    QTest::newRow("prints, no source") << planned(G::prints, U"", S::none) << "No se puede reparar: sin fuente fiable"
                                       << "";
    QTest::newRow("a gap, no source") << planned(G::space, U"", S::none) << "No se puede reparar: sin fuente fiable"
                                      << "";
    QTest::newRow("prints nothing") << planned(G::nothing, U"", S::none) << "No se puede reparar: no se imprime" << "";
}

void PreviewRepairTest::lines()
{
    QFETCH(PlannedFinding, finding);
    QFETCH(QString, reading);
    QFETCH(QString, source);

    QWidget main;
    FindingPreview p(&main);
    // Load 1, two findings, index 1 shown; the expected «Símbolo 2 de 2» below follows from this.
    p.show_finding(QStringLiteral("/no/such.pdf"), 1, synthetic_findings(2), 1);
    RepairPlan plan = synthetic_plan(1, 1);
    // The appended finding has to land at index 1, the one shown, for the expected lines to be its
    // own.
    plan.findings.push_back(finding);
    // The first argument is the load, matching the 1 given to show_finding, so the plan is taken.
    p.set_plan(1, plan);
    QCOMPARE(repair_lines(p), QStringList({reading, source}));
    // The existing figures are still there, as they were.
    QCOMPARE(p.findChild<QLabel *>(QStringLiteral("preview_position"))->text(), QStringLiteral("Símbolo 2 de 2"));
    QCOMPARE(p.findChild<QLabel *>(QStringLiteral("preview_code"))->text(), QStringLiteral("U+E001"));
}

void PreviewRepairTest::calculating_until_planned()
{
    QWidget main;
    FindingPreview p(&main);
    // Load 7 with no plan yet.
    p.show_finding(QStringLiteral("/no/such.pdf"), 7, synthetic_findings(3), 0);
    QCOMPARE(repair_lines(p), QStringList({kCalculating, QString()}));

    // Another load's plan or failure is not this one's.
    p.set_plan(6, synthetic_plan(3, 3));
    p.set_plan_error(8, QStringLiteral("boom"));
    QCOMPARE(repair_lines(p), QStringList({kCalculating, QString()}));

    // Only load 7 matches; index 0 has a symbol-table source, and stepping to index 1 finds none.
    p.set_plan(7, synthetic_plan(3, 1));
    QCOMPARE(repair_lines(p), QStringList({"Se leerá como: «•»", "tabla de símbolos"}));
    p.step(1);
    QCOMPARE(repair_lines(p), QStringList({"No se puede reparar: sin fuente fiable", ""}));
    // A plan is kept for its load; a later failure of it changes nothing.
    p.set_plan_error(7, QStringLiteral("boom"));
    QCOMPARE(repair_lines(p).first(), QStringLiteral("No se puede reparar: sin fuente fiable"));

    // The next load's findings start again from nothing known.
    p.show_finding(QStringLiteral("/no/other.pdf"), 8, synthetic_findings(3), 0);
    QCOMPARE(repair_lines(p), QStringList({kCalculating, QString()}));
    // A failure of the current load replaces the calculating line, with its message after the
    // colon.
    p.set_plan_error(8, QStringLiteral("no hay memoria"));
    QCOMPARE(repair_lines(p), QStringList({"No se puede preparar la reparación: no hay memoria", ""}));
}

void PreviewRepairTest::plan_reaches_the_open_preview()
{
    testing::TempDir dir;
    App app;
    app._load_pdf(write_report(dir));
    // Passing load_id() makes the app take the findings as the current load's, and the plan below
    // likewise.
    app._done_analysis(synthetic_findings(3), app.load_id());
    // Opened before any plan exists.
    app._show_preview(2);
    FindingPreview &p = *app.preview;
    QCOMPARE(repair_lines(p), QStringList({kCalculating, QString()}));
    // The plan arrives while the preview is open and shows without reopening it.
    app._done_plan(synthetic_plan(3, 3), app.load_id());
    QCOMPARE(repair_lines(p), QStringList({"Se leerá como: «•»", "tabla de símbolos"}));

    // Opened once the plan is there, it shows at once.
    p.close();
    // The reference p is used again after reopening, so the preview has to stay the same object.
    app._show_preview(0);
    QCOMPARE(repair_lines(p), QStringList({"Se leerá como: «•»", "tabla de símbolos"}));

    // A failed plan of the next load reaches it too, and so does the window
    // opened after it.
    app._load_pdf(write_report(dir, "b.pdf"));
    app._done_analysis(synthetic_findings(3), app.load_id());
    app._show_preview(1);
    // The failure arrives while the preview is open at index 1.
    app._fail_plan(QStringLiteral("boom"), app.load_id());
    QCOMPARE(repair_lines(p), QStringList({"No se puede preparar la reparación: boom", ""}));
    p.close();
    app._show_preview(0);
    QCOMPARE(repair_lines(p), QStringList({"No se puede preparar la reparación: boom", ""}));
}

// Supplies main and the application object that the widgets need.
QTEST_MAIN(PreviewRepairTest)
#include "preview_repair_test.moc"
