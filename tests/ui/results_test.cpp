// The stat cards, the findings table and the figures they show.

#include "ui_fixture.h"

#include "ui/size_text.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QTest>

#include <clocale>
#include <cstdio>

using namespace orvessa;
using namespace orvessa::uitest;

namespace {

// Direct children of the table's body only: the rows plus, when there is one, the line placed
// below them. The labels inside each row are not included.
QList<QWidget *> body_children(const App &app)
{
    return app.table_body->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

// Keeps the body children whose "role" property starts with "row-" ("row-even" or "row-odd" in
// these tests), which drops the trailing line label. The static_cast relies on every such widget
// being a QFrame.
QList<QFrame *> rows(const App &app)
{
    QList<QFrame *> out;
    for (QWidget *w : body_children(app))
        if (w->property("role").toString().startsWith(QLatin1String("row-")))
            out.append(static_cast<QFrame *>(w));
    return out;
}

// findChildren searches the whole subtree, in creation order. The tests below rely on that order
// being page, code, then box.
QStringList cells(const QFrame *row)
{
    QStringList out;
    for (const QLabel *l : row->findChildren<QLabel *>())
        out << l->text();
    return out;
}

// A point of the row's own fill, clear of its text and rounded corners.
QColor fill(QWidget *w)
{
    // For a 26-pixel-high row the sample is taken at y = 13, eight pixels in from the right edge.
    return w->grab().toImage().pixelColor(w->width() - 8, w->height() / 2);
}

// Reads the colour set in the label's palette, not the pixels drawn, so no grab or exposed window
// is needed for it.
QColor text_color(const QLabel *l)
{
    return l->palette().color(QPalette::WindowText);
}

} // namespace

class ResultsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void table_sizes_data();
    void table_sizes();
    void row_cells();
    void size_texts_data();
    void size_texts();
    void figures_ignore_locale();
    void mode_switch_recolours();
};

// Rows stop at 80. At 80 findings there is no line below the rows. At 81 the line counts the one
// left out, and at 1000 it counts 1000 − 80 = 920. With 0 findings there are no rows, only the
// clean-file line.
void ResultsTest::table_sizes_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("last_line");  // below the rows; empty: none

    QTest::newRow("0") << 0 << 0 << "✓ El PDF no tiene símbolos corruptos";
    QTest::newRow("80") << 80 << 80 << "";
    QTest::newRow("81") << 81 << 80 << "… y 1 símbolo(s) más";
    QTest::newRow("1000") << 1000 << 80 << "… y 920 símbolo(s) más";
}

void ResultsTest::table_sizes()
{
    QFETCH(int, count);
    QFETCH(int, rows);
    QFETCH(QString, last_line);

    App app;
    // A table already full from an earlier scan is replaced, not added to.
    app._done_analysis(synthetic_findings(1000), app.load_id());
    // Kept so the cards can be checked against summarize_findings of this same list.
    const Findings list = synthetic_findings(count);
    app._done_analysis(list, app.load_id());

    QCOMPARE(::rows(app).size(), rows);
    const QList<QWidget *> children = body_children(app);
    // The body holds the rows plus one for the last line, for example 80 + 1 = 81 children for 81
    // findings.
    QCOMPARE(children.size(), rows + (last_line.isEmpty() ? 0 : 1));
    if (!last_line.isEmpty())
        QCOMPARE(qobject_cast<QLabel *>(children.last())->text(), last_line);

    // The cards describe the whole list, not the rows shown.
    const FindingsSummary s = summarize_findings(list);
    QCOMPARE(app.stat_count->text(), QString::number(count));
    QCOMPARE(app.stat_pages->text(), QString::number(s.pages_affected));
    // With no findings, top_code is not dereferenced and the card shows a dash instead.
    QCOMPARE(app.stat_type->text(), count == 0 ? QStringLiteral("—") : QString::fromStdString(*s.top_code));
    QVERIFY(placed(app.stats_frame));
    QVERIFY(placed(app.table));
}

void ResultsTest::row_cells()
{
    App app;
    // Each finding is page, code point and box. The two on page 2 and one on page 7 give two pages
    // in the status line.
    const Findings list = {
        {2, 0xE001, {72.0, 100.5, 78.3, 112.1}},
        {2, 0xFFFD, {-0.0, 0.25, 1000.0, 5.0}},
        {7, 0x1, {10.0, 20.0, 30.0, 40.0}},
    };
    app._done_analysis(list, app.load_id());
    const QList<QFrame *> r = rows(app);
    QCOMPARE(r.size(), 3);
    QCOMPARE(cells(r[0]), QStringList({"2", "U+E001", "(72.0, 100.5, 78.3, 112.1)"}));
    // The box has one decimal and keeps the sign of −0.0. Here 0.25 shows as 0.2.
    QCOMPARE(cells(r[1]), QStringList({"2", "U+FFFD", "(-0.0, 0.2, 1000.0, 5.0)"}));
    // Codes are padded to four hex digits, so 0x1 reads U+0001.
    QCOMPARE(cells(r[2]), QStringList({"7", "U+0001", "(10.0, 20.0, 30.0, 40.0)"}));
    // Scan order, the lighter fill first.
    QCOMPARE(r[0]->property("role").toString(), QStringLiteral("row-even"));
    QCOMPARE(r[1]->property("role").toString(), QStringLiteral("row-odd"));
    // Rows are expected at a fixed 26-pixel height.
    QCOMPARE(r[0]->height(), 26);
    QCOMPARE(app.status_lbl->text(), QStringLiteral("3 símbolo(s) detectados en 2 página(s)"));
}

// Under 1048576 bytes the text is whole KB, with halves going to the even figure: 512 is 0.5 → 0,
// 1536 is 1.5 → 2, 2560 is 2.5 → 2, and 1048575 is just under 1024 → 1024 KB. From 1048576 it is
// MB with one decimal: 1310720 is 1.25 → 1.2 and 1835008 is 1.75 → 1.8. No larger unit follows, so
// 5 GiB reads 5120.0 MB.
void ResultsTest::size_texts_data()
{
    QTest::addColumn<qulonglong>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << 0ull << "0 KB";
    QTest::newRow("half goes down to even 0") << 512ull << "0 KB";
    QTest::newRow("just under 1 KB") << 1023ull << "1 KB";
    QTest::newRow("half goes up to even 2") << 1536ull << "2 KB";
    QTest::newRow("half goes down to even 2") << 2560ull << "2 KB";
    QTest::newRow("last KB figure") << 1048575ull << "1024 KB";
    QTest::newRow("first MB figure") << 1048576ull << "1.0 MB";
    QTest::newRow("1.25 MB to even") << 1310720ull << "1.2 MB";
    QTest::newRow("1.75 MB to even") << 1835008ull << "1.8 MB";
    QTest::newRow("large") << 5368709120ull << "5120.0 MB";
}

void ResultsTest::size_texts()
{
    QFETCH(qulonglong, bytes);
    QFETCH(QString, text);
    QCOMPARE(size_text(bytes), text);
}

void ResultsTest::figures_ignore_locale()
{
    // The Spanish desktop writes a decimal comma in printf.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "es_ES.UTF-8"))
        QSKIP("no es_ES.UTF-8 locale on this machine");
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // Confirms the C locale really switched printf to a comma, so the later checks show the
    // figures ignore it.
    QCOMPARE(probe, "1,5");
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));

    App app;
    app._done_analysis({{1, 0xE000, {72.25, 0.75, 123.45, -0.04}}}, app.load_id());
    const QStringList c = cells(rows(app).value(0));
    // Both the row texts and the size text are made while the Spanish locales are active.
    const QString size = size_text(1310720);

    // Both locales are restored before any comparison, because a failing QCOMPARE returns from the
    // test at once and would leave them Spanish for the slots that follow.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, old.c_str());
    // 72.25, 0.75, 123.45 and −0.04 are expected with a decimal point, as 72.2, 0.8, 123.5 and
    // −0.0.
    QCOMPARE(c.value(2), QStringLiteral("(72.2, 0.8, 123.5, -0.0)"));
    QCOMPARE(size, QStringLiteral("1.2 MB"));
}

void ResultsTest::mode_switch_recolours()
{
    App app;
    // Light is chosen before the window is shown, so the first grabs see light colours.
    app.appearance_menu->setCurrentText(QStringLiteral("Light"));
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    app._done_analysis(synthetic_findings(2), app.load_id());
    // Lets the new rows be laid out and polished before they are grabbed.
    QCoreApplication::processEvents();

    const QList<QFrame *> r = rows(app);
    // The second label of a row is its code cell, following the cell order checked in row_cells.
    const auto *code = r[0]->findChildren<QLabel *>().value(1);
    QCOMPARE(fill(r[0]), QColor("#FFFFFF"));
    QCOMPARE(fill(r[1]), QColor("#F2F2F2"));
    QCOMPARE(text_color(code), QColor("#C0392B"));
    QCOMPARE(fill(app.drop_zone), QColor("#F5F5F5"));

    // The rows grabbed below are the same widgets as before: switching mode recolours them in
    // place, with no new scan.
    app.appearance_menu->setCurrentText(QStringLiteral("Dark"));
    QVERIFY(app.dark_mode());
    QCOMPARE(fill(r[0]), QColor("#2B2B2B"));
    QCOMPARE(fill(r[1]), QColor("#303030"));
    QCOMPARE(text_color(code), QColor("#FF6B6B"));
    QCOMPARE(fill(app.drop_zone), QColor("#262626"));

    // The line of a clean file, made while dark, turns light with the rest.
    app._done_analysis({}, app.load_id());
    auto *line = qobject_cast<QLabel *>(body_children(app).value(0));
    QVERIFY(line);
    QCOMPARE(text_color(line), QColor("#5CB85C"));
    app.appearance_menu->setCurrentText(QStringLiteral("Light"));
    // Going back to Light recolours even the line that was created while Dark was active.
    QCOMPARE(text_color(line), QColor("#00FF00"));
}

// QTEST_MAIN runs the private slots in order, and each *_data slot feeds the test of the same
// name. The .moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(ResultsTest)
#include "results_test.moc"
