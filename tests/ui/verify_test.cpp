// The verification of a document's fonts in the window: made after every
// scan, said under the stat cards and on the status line, and stopped by
// the next load.

#include "ui_fixture.h"

#include "repair_fixture.h"
#include "ui/finding_preview.h"
#include "ui/glyph_model.h"
#include "ui/glyph_window.h"
#include "ui/misread_text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace orvessa;
using namespace orvessa::uitest;

namespace {

// The sentence every lying fixture prints. Its letters fix what the review test expects: "The"
// comes back as "THf" and "inspection" as "inspfction". It also sets the preview's floor of more
// than half its length in marked glyphs.
const std::u32string kText = U"The inspection of the rooms found every window closed and the doors locked";

// Writes kText to name inside dir with the fixture's lying font and returns the path as a QString.
// With flagged set to U"dk" the scan also has findings; with the default empty list it has none,
// as clean_says_what_still_lies and lying_font_without_symbols show.
QString write_lying(const testing::TempDir &dir, const std::string &name, const std::u32string &flagged = {})
{
    const std::string path = dir.file(name);
    // Qualified so the call reaches the uitest overload that takes a path. Unqualified lookup
    // would stop at this function's own name in the anonymous namespace.
    uitest::write_lying(path, kText, flagged);
    return QString::fromStdString(path);
}

} // namespace

// Each slot builds its own App on its own files. cleanup settles the workers after every slot, so
// a worker one slot left running has handed back before the next slot starts.
class VerifyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lying_font_without_symbols();
    void review_corrects_and_vetoes();
    void honest_fonts_say_nothing();
    void clean_says_what_still_lies();
    void next_load_stops_it();
    void texts_data();
    void texts();
    void cleanup() { settle(); }
};

void VerifyTest::lying_font_without_symbols()
{
    testing::TempDir dir;
    App app;
    // The drop starts the scan, and the font verification follows it, so the two can be seen at
    // different moments.
    app._on_drop(write_lying(dir, "miente.pdf"));
    // The scan finds nothing; the status line waits for the fonts.
    QTRY_VERIFY_WITH_TIMEOUT(!app.progress_running(), 10000);
    QVERIFY(app.findings.empty());
    // A running verification holds a cancel flag; next_load_stops_it relies on that flag being set
    // by the next drop.
    QVERIFY(app.verifying() && app.verify_cancel_flag());
    QCOMPARE(app.status_lbl->text(), QStringLiteral("Sin símbolos corruptos · comprobando las fuentes…"));
    QVERIFY(placed(app.verify_lbl));
    QVERIFY(app.verify_lbl->text().startsWith(QStringLiteral("Comprobando las fuentes…")));

    // The verification outlasts the scan, hence a longer 30 s wait.
    QTRY_VERIFY_WITH_TIMEOUT(!app.verifying(), 30000);
    QVERIFY(app.verification);
    // Exactly one font is reported, the fixture's lying one.
    QCOMPARE(app.verification->fonts.size(), std::size_t(1));
    const QString summary = misread_summary_text(*app.verification);
    QVERIFY2(summary.startsWith(QStringLiteral("1 fuente no dice lo que imprime · ")), qPrintable(summary));
    QCOMPARE(app.verify_lbl->text(), summary);
    // Once a font lies, the label carries role "misread"; with honest fonts it is not placed at
    // all.
    QCOMPARE(app.verify_lbl->property("role").toString(), QStringLiteral("misread"));
    QVERIFY(placed(app.verify_lbl));
    QCOMPARE(app.status_icon_lbl->text(), QStringLiteral("⚠️"));
    // The status line joins the scan's result and the fonts' summary with ", pero".
    QCOMPARE(app.status_lbl->text(), QStringLiteral("Sin símbolos corruptos, pero ") + summary);
    // With no findings there is nothing to clean, so the button stays off even though a font lies.
    QVERIFY(!app.clean_btn->isEnabled());
}

// The lying codes in the review, each beside what it prints; one corrected,
// one vetoed, and the copy reads the rest as the page prints them.
void VerifyTest::review_corrects_and_vetoes()
{
    testing::TempDir dir;
    App app;
    app._on_drop(write_lying(dir, "miente.pdf"));
    // Both scan and verification must be over before the plan and the review are checked.
    QTRY_VERIFY_WITH_TIMEOUT(!app.progress_running() && !app.verifying(), 30000);
    QVERIFY(app.plan && app.repair_btn->isEnabled());
    // The review button takes the place of the plan line here.
    QVERIFY(placed(app.review_btn) && !placed(app.plan_lbl));
    app.review_btn->click();
    GlyphWindow &w = *app.glyph_window;
    GlyphModel &m = *w.model();
    // The review opens filtered to the codes that do not say what they print, so every row counted
    // is a misread one.
    QCOMPARE(w.filter_menu->currentText(), QStringLiteral("No dicen lo que imprimen"));
    QVERIFY(m.rowCount() > 5);
    QCOMPARE(m.rowCount(), m.misread());
    // Rows found by what the text layer reads: h reads «i», e reads «f», the space reads «!». -1
    // stays when no row matched.
    int h = -1, e = -1, space = -1;
    for (int r = 0; r < m.rowCount(); ++r) {
        const QModelIndex reads = m.index(r, GlyphModel::kReads);
        if (m.data(reads, Qt::DisplayRole).toString() == QStringLiteral("«i»"))
            h = r;
        if (m.data(reads, Qt::DisplayRole).toString() == QStringLiteral("«f»"))
            e = r;
        if (m.data(reads, Qt::DisplayRole).toString() == QStringLiteral("«!»"))
            space = r;
    }
    QVERIFY(h >= 0 && e >= 0 && space >= 0);
    const auto why = [&](int r) { return m.data(m.index(r, GlyphModel::kWhy), Qt::DisplayRole).toString(); };
    // The space's glyph has no outline: it prints a blank, not something unknown.
    QCOMPARE(why(space), QStringLiteral("imprime un espacio (no imprime nada)"));
    // The text column holds what the glyph prints, so h's row already reads "h" before any edit.
    QCOMPARE(m.data(m.index(h, GlyphModel::kText), Qt::DisplayRole).toString(), QStringLiteral("h"));
    QCOMPARE(why(h), QStringLiteral("imprime «h» (programa de la fuente)"));
    QVERIFY(m.flags(m.index(h, GlyphModel::kText)) & Qt::ItemIsEditable);
    // Each code stands for every use of it: one character.
    QVERIFY(!m.setData(m.index(h, GlyphModel::kText), QStringLiteral("hh"), Qt::EditRole));
    QCOMPARE(why(h), QStringLiteral("Rechazado: un código sin hallazgos toma un solo carácter; sigue «h»"));
    // A single character is accepted and is marked as typed by hand.
    QVERIFY(m.setData(m.index(h, GlyphModel::kText), QStringLiteral("H"), Qt::EditRole));
    QCOMPARE(why(h), QStringLiteral("imprime «h» (programa de la fuente); escrito a mano"));
    // An empty string vetoes the code: e keeps whatever the text layer had, here «f».
    QVERIFY(m.setData(m.index(e, GlyphModel::kText), QString(), Qt::EditRole));
    QCOMPARE(why(e), QStringLiteral("vetado a mano: se lee como hoy"));

    // Repair writes the copy beside the input as miente_fixed.pdf and reports it on the status
    // line.
    app.repair_btn->click();
    QTRY_VERIFY_WITH_TIMEOUT(!app.progress_running(), 30000);
    QVERIFY2(app.status_lbl->text().startsWith(QStringLiteral("Texto corregido  →  miente_fixed.pdf  ·  ")),
             qPrintable(app.status_lbl->text()));
    const QString copy = document_text(app.output_path->toStdString());
    // h as typed, e as the text layer had it, every other letter as printed.
    QVERIFY2(copy.startsWith(QStringLiteral("THf")) && copy.contains(QStringLiteral("inspfction")) &&
                 copy.contains(QStringLiteral("window")),
             qPrintable(copy));
}

void VerifyTest::honest_fonts_say_nothing()
{
    testing::TempDir dir;
    App app;
    app._on_drop(write_report(dir));
    // The wait includes planning, since the report has findings and a plan is made for them.
    QTRY_VERIFY_WITH_TIMEOUT(!app.progress_running() && !app.verifying() && !app.planning(), 30000);
    // A verification exists but lists no fonts, so the label stays unplaced and the status line
    // shows only the scan's count.
    QVERIFY(app.verification && app.verification->fonts.empty());
    QVERIFY(!placed(app.verify_lbl));
    QCOMPARE(app.status_lbl->text(), QStringLiteral("12 símbolo(s) detectados en 3 página(s)"));
}

void VerifyTest::clean_says_what_still_lies()
{
    testing::TempDir dir;
    App app;
    // The lying font with d and k flagged, so both findings and lying fonts appear in one
    // document.
    app._on_drop(write_lying(dir, "ambos.pdf", U"dk"));
    QTRY_VERIFY_WITH_TIMEOUT(!app.progress_running() && !app.verifying(), 30000);
    QVERIFY(!app.findings.empty());
    QVERIFY(app.verification && !app.verification->fonts.empty());
    // The symbols' line stays; the fonts are said under the cards.
    QVERIFY(app.status_lbl->text().endsWith(QStringLiteral(" detectados en 1 página(s)")));
    QVERIFY(placed(app.verify_lbl));
    // The preview marks the lying glyphs in their own colour, apart from the findings.
    app._show_preview(0);
    // Waits until the preview has rendered page 1 with lying marks drawn, up to 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(app.preview->image_page() == 1 && !app.preview->page_marks_shown().misread.empty(), 20000);
    const PageMarks &marks = app.preview->page_marks_shown();
    QVERIFY2(marks.misread.size() > kText.size() / 2, qPrintable(QString::number(marks.misread.size())));
    // Each finding's rect is compared against each lying rect shrunk by 1 px per side, so rects
    // that merely touch still pass.
    for (const PageMark &f : marks.marks)
        for (const QRectF &r : marks.misread)
            QVERIFY(!f.rect.intersects(r.adjusted(1, 1, -1, -1)));
    const QRectF first = marks.misread.front();
    // Grabs the first lying rect plus 3 px below it and reads the pixel at its middle, 2 px under
    // its bottom edge.
    const QColor under = app.preview->findChild<QWidget *>(QStringLiteral("preview_page"))
                             ->grab(first.toAlignedRect().adjusted(0, 0, 0, 3))
                             .toImage()
                             .pixelColor(static_cast<int>(first.width() / 2), static_cast<int>(first.height()) + 2);
    // The colour range is printed by name on failure.
    QVERIFY2(under.red() > 180 && under.green() > 100 && under.green() < 180 && under.blue() < 80,
             qPrintable(under.name()));
    // The preview is closed before cleaning.
    app.preview->close();
    app.clean_btn->click();
    QTRY_VERIFY_WITH_TIMEOUT(!app.progress_running(), 20000);
    // After cleaning, the lying characters still counted by the verification must be reported.
    const int lying = app.verification->misread_characters();
    QVERIFY(lying > 0);
    QCOMPARE(app.status_icon_lbl->text(), QStringLiteral("⚠️"));
    // The status line ends with the same misread_characters_text the texts() rows check.
    QVERIFY2(app.status_lbl->text().endsWith(QStringLiteral("  ·  ") + misread_characters_text(lying)),
             qPrintable(app.status_lbl->text()));
}

void VerifyTest::next_load_stops_it()
{
    testing::TempDir dir;
    App app;
    app._on_drop(write_lying(dir, "a.pdf"));
    // The drop only needs to reach the verifying stage, not finish it.
    QTRY_VERIFY_WITH_TIMEOUT(app.verifying(), 10000);
    // A's load id and cancel flag are kept to test late results and cancellation below.
    const quint64 a = app.load_id();
    const auto a_cancel = app.verify_cancel_flag();
    app._on_drop(write_report(dir, "b.pdf"));
    // The second drop sets A's flag synchronously and clears its verification before returning.
    QVERIFY(a_cancel->load());
    QVERIFY(!app.verifying() && !app.verification);
    // settle lets b's scan and verification finish; b's fonts are honest, so the list is empty.
    settle();
    QVERIFY(app.verification && app.verification->fonts.empty());
    // A's verification, late, changes nothing.
    Verification lies;
    // A stale verification with one font of 40 characters, then a failure, both tagged with A's
    // id. Neither may change b's state.
    lies.fonts.emplace_back();
    lies.fonts.back().characters = 40;
    app._done_verify(lies, a);
    app._fail_verify(QStringLiteral("boom"), a);
    QVERIFY(app.verification->fonts.empty());
    QVERIFY(!placed(app.verify_lbl));
    QCOMPARE(app.status_lbl->text(), QStringLiteral("12 símbolo(s) detectados en 3 página(s)"));
}

void VerifyTest::texts_data()
{
    QTest::addColumn<int>("fonts");
    QTest::addColumn<int>("characters");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("after_clean");
    // Rows cover the singular and plural forms and the '.' thousands separator: 1234 gives
    // "1.234", 1234567 gives "1.234.567", and 999 has none.
    QTest::newRow("one") << 1 << 1 << QStringLiteral("1 fuente no dice lo que imprime · 1 carácter")
                         << QStringLiteral("1 carácter no dice lo que imprime; solo la reparación lo corrige");
    QTest::newRow("thousands") << 2 << 1234 << QStringLiteral("2 fuentes no dicen lo que imprimen · 1.234 caracteres")
                               << QStringLiteral("1.234 caracteres no dicen lo que imprimen; solo la reparación los corrige");
    QTest::newRow("millions") << 12 << 1234567
                              << QStringLiteral("12 fuentes no dicen lo que imprimen · 1.234.567 caracteres")
                              << QStringLiteral("1.234.567 caracteres no dicen lo que imprimen; solo la reparación los corrige");
    QTest::newRow("hundreds") << 3 << 999 << QStringLiteral("3 fuentes no dicen lo que imprimen · 999 caracteres")
                              << QStringLiteral("999 caracteres no dicen lo que imprimen; solo la reparación los corrige");
}

void VerifyTest::texts()
{
    QFETCH(int, fonts);
    QFETCH(int, characters);
    QFETCH(QString, summary);
    QFETCH(QString, after_clean);
    Verification v;
    // Only the first entry carries characters; fonts sets only how many entries there are.
    v.fonts.resize(static_cast<std::size_t>(fonts));
    v.fonts.front().characters = characters;
    QCOMPARE(misread_summary_text(v), summary);
    QCOMPARE(misread_characters_text(characters), after_clean);
}

QTEST_MAIN(VerifyTest)
#include "verify_test.moc"
