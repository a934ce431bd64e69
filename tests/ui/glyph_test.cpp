// The glyph review through the real engine: its rows, a text typed for a
// glyph and one taken away, refused texts, the occurrences in the preview,
// and the repaired copy that carries the person's texts.

#include "repair_fixture.h"
#include "ui_fixture.h"

#include "font_fixtures.h"
#include "reader.h"
#include "ui/finding_preview.h"
#include "ui/glyph_images.h"
#include "ui/glyph_model.h"
#include "ui/glyph_window.h"
#include "ui/repair_text.h"
#include "ui/worker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QThread>

#include <algorithm>

using namespace orvessa;
using namespace orvessa::uitest;

namespace {

// Gestión's ó on page 1 and Acción's on page 2, a SymbolMT bullet, and an
// invisible í: three distinct glyphs, one of them on two pages.
QString write_glyphs(const testing::TempDir &dir)
{
    BrokenPdf pdf = bullet_and_accent();
    pdf.pages.push_back({{72, 720, 12, FixtureFont::helvetica, U"Acción"}});
    const std::string path = dir.file("glifos.pdf");
    pdf.save(path);
    return QString::fromStdString(path);
}

// The view's row of the glyph whose findings start at finding.
int row_of(const GlyphModel &model, std::size_t finding)
{
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.row_at(r).glyph.occurrences.front() == finding)
            return r;
    return -1;
}

QString cell(const GlyphModel &model, int row, int column)
{
    return model.data(model.index(row, column), Qt::DisplayRole).toString();
}

// Types text into the row's field as a person does, and presses Enter.
void type_text(GlyphWindow &w, int row, const QString &text)
{
    const QModelIndex at = w.model()->index(row, GlyphModel::kText);
    // Choosing the cell opens its field.
    w.glyph_table->setCurrentIndex(at);
    if (!w.glyph_table->indexWidget(at))
        w.glyph_table->edit(at);
    auto *field = qobject_cast<QLineEdit *>(w.glyph_table->indexWidget(at));
    QVERIFY(field);
    // QTest types Latin-1 alone; the field takes the rest as a paste.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    field->insert(text);
    QTest::keyClick(field, Qt::Key_Return);
    // The delegate commits on its next turn of the loop.
    QCoreApplication::processEvents();
}

int dark_pixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 100;
    return n;
}

struct Opened {
    GlyphWindow *window = nullptr;
    int accent = -1, bullet = -1, invisible = -1;  // rows
};

Opened open_review(App &app, const QString &path)
{
    app._on_drop(path);
    // The review waits for the verification of the fonts too.
    if (!QTest::qWaitFor([&] { return app.plan.has_value() && !app.verifying(); }, 30000))
        return {};
    app.review_btn->click();
    Opened o{app.glyph_window};
    o.accent = row_of(*o.window->model(), 0);
    o.bullet = row_of(*o.window->model(), 1);
    o.invisible = row_of(*o.window->model(), 2);
    return o;
}

} // namespace

class GlyphTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void review_lists_each_glyph();
    void occurrences_walk_in_the_preview();
    void typed_and_cleared_texts_reach_the_plan();
    void order_and_filters();
    void stale_images_dropped();
    void refused_texts_data();
    void refused_texts();
    void repair_writes_the_typed_texts();
    void guessed_codes_under_their_own_filter();
    void cleanup() { settle(); }
};

void GlyphTest::review_lists_each_glyph()
{
    testing::TempDir dir;
    App app;
    app._on_drop(write_glyphs(dir));
    QVERIFY(!placed(app.review_btn));
    QTRY_VERIFY_WITH_TIMEOUT(app.plan.has_value() && !app.verifying(), 30000);
    QCOMPARE(app.plan_lbl->text(), QStringLiteral("3 se ven impresos · 3 reparables"));
    QVERIFY(placed(app.review_btn));
    QCOMPARE(app.review_btn->text(), QStringLiteral("Revisar glifos"));

    app.review_btn->click();
    GlyphWindow *w = app.glyph_window;
    QVERIFY(w && w->isVisible() && w->isWindow());
    QCOMPARE(w->title_lbl->text(), QStringLiteral("Glifos del documento"));
    const std::pair<QObject *, const char *> members[] = {
        {w->title_lbl, "title_lbl"},     {w->count_lbl, "count_lbl"}, {w->filter_menu, "filter_menu"},
        {w->glyph_table, "glyph_table"}, {w->hint_lbl, "hint_lbl"},   {app.review_btn, "review_btn"},
    };
    for (const auto &[member, name] : members)
        QCOMPARE(member->objectName(), QLatin1String(name));
    QCOMPARE(w->count_lbl->text(), QStringLiteral("3 glifos distintos · 1 sin texto"));

    // The glyph with no text first; then by findings.
    const GlyphModel &m = *w->model();
    QCOMPARE(m.rowCount(), 3);
    const auto row = [&](int r) {
        return QStringList({cell(m, r, GlyphModel::kFont), cell(m, r, GlyphModel::kFindings),
                            cell(m, r, GlyphModel::kPages), cell(m, r, GlyphModel::kText)});
    };
    QCOMPARE(row(0), QStringList({"Helvetica", "1", "1", ""}));
    QCOMPARE(cell(m, 0, GlyphModel::kWhy), QStringLiteral("no se imprime"));
    QCOMPARE(row(1), QStringList({"Helvetica", "2", "2", "ó"}));
    QCOMPARE(cell(m, 1, GlyphModel::kWhy), QStringLiteral("nombre del glifo"));
    QCOMPARE(cell(m, 2, GlyphModel::kText), QStringLiteral("•"));
    // Nothing prints for a text to stand for.
    QVERIFY(!(m.flags(m.index(0, GlyphModel::kText)) & Qt::ItemIsEditable));
    QVERIFY(m.flags(m.index(1, GlyphModel::kText)) & Qt::ItemIsEditable);

    // The ó drawn from its page once its row is painted: dark ink on paper.
    const GlyphRow &accent = m.row_at(1);
    QVERIFY(accent.area && !m.row_at(0).area);
    w->glyph_table->viewport()->repaint();
    const GlyphImages::Request request{*accent.area, accent.extent, QSize(36, 36)};
    QTRY_VERIFY_WITH_TIMEOUT(!w->images()->drawing() && !w->images()->image(accent.key(), request).isNull(), 30000);
    const QImage image = w->images()->image(accent.key(), request);
    QVERIFY(std::max(image.width(), image.height()) <= 36);
    const int dark = dark_pixels(image);
    QVERIFY2(dark > 10 && dark < image.width() * image.height() / 2, qPrintable(QString::number(dark)));

    // The filter: without a text, recognised (none here), all again.
    w->filter_menu->setCurrentIndex(1);
    QCOMPARE(m.rowCount(), 1);
    QCOMPARE(m.row_at(0).glyph.occurrences, std::vector<std::size_t>({2}));
    w->filter_menu->setCurrentIndex(2);
    QCOMPARE(m.rowCount(), 0);
    w->filter_menu->setCurrentIndex(0);
    QCOMPARE(m.rowCount(), 3);

    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(!w->isVisible());
    // Open again: the same rows, not made anew.
    app.review_btn->click();
    QVERIFY(w->isVisible());
    QCOMPARE(app.glyph_window, w);

    // Its findings handed over again: the plan is made anew, and the
    // review of the old one goes.
    app._done_analysis(app.findings, app.load_id());
    QVERIFY(!w->isVisible() && !placed(app.review_btn));
    QTRY_VERIFY_WITH_TIMEOUT(!app.planning() && !app.verifying(), 30000);
    QVERIFY(placed(app.review_btn));
    app.review_btn->click();
    QCOMPARE(w->model()->rowCount(), 3);

    // Another document: the review is gone with it.
    app._on_drop(write_report(dir));
    QVERIFY(!w->isVisible());
    QCOMPARE(w->model()->rowCount(), 0);
}

void GlyphTest::occurrences_walk_in_the_preview()
{
    testing::TempDir dir;
    App app;
    const Opened o = open_review(app, write_glyphs(dir));
    QVERIFY(o.window);
    QTableView *table = o.window->glyph_table;
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(o.window->model()->index(o.accent, GlyphModel::kFindings)).center());
    QVERIFY(app.preview && app.preview->isVisible());
    QCOMPARE(app.preview->repaired_text_check->objectName(), QStringLiteral("repaired_text_check"));
    const auto position = [&] { return app.preview->findChild<QLabel *>(QStringLiteral("preview_position"))->text(); };
    QCOMPARE(app.preview->current(), 0);
    QCOMPARE(position(), QStringLiteral("Aparición 1 de 2"));
    app.preview->step(1);
    QCOMPARE(app.preview->current(), 3);
    QCOMPARE(position(), QStringLiteral("Aparición 2 de 2"));
    QTRY_COMPARE_WITH_TIMEOUT(app.preview->image_page(), 2, 30000);
    // The walk ends with the glyph's occurrences.
    app.preview->step(1);
    QCOMPARE(app.preview->current(), 3);
    // A row of the main table walks the whole list again.
    app._show_preview(1);
    QCOMPARE(position(), QStringLiteral("Símbolo 2 de 4"));
    // On this small screen the two share it, neither over the other, and
    // neither smaller than it may be.
    const auto apart = [&] {
        const QRect review = o.window->frameGeometry(), page = app.preview->frameGeometry();
        const QRect screen = o.window->screen()->availableGeometry();
        return !review.intersects(page) && screen.contains(review) && screen.contains(page) &&
               o.window->width() >= GlyphWindow::kMinimum.width() &&
               o.window->height() >= GlyphWindow::kMinimum.height() &&
               app.preview->width() >= FindingPreview::kMinimum.width() &&
               app.preview->height() >= FindingPreview::kMinimum.height();
    };
    QVERIFY2(apart(), qPrintable(QStringLiteral("%1 %2").arg(o.window->screen()->availableGeometry().width())
                                     .arg(o.window->screen()->availableGeometry().height())));
    // Put over the review, the preview goes apart again when asked for.
    app.preview->move(o.window->pos());
    app._show_preview(0);
    QVERIFY(apart());
    app.preview->move(o.window->pos());
    app.review_btn->click();
    QVERIFY(apart());
}

void GlyphTest::typed_and_cleared_texts_reach_the_plan()
{
    testing::TempDir dir;
    App app;
    const Opened o = open_review(app, write_glyphs(dir));
    QVERIFY(o.window);
    GlyphWindow &w = *o.window;
    const GlyphModel &m = *w.model();

    type_text(w, o.accent, QStringLiteral("ö"));
    // Every occurrence, from the source user.
    for (std::size_t i : {0u, 3u}) {
        QVERIFY(app.plan->findings[i].text == U"ö");
        QCOMPARE(app.plan->findings[i].source, RepairSource::user);
    }
    QCOMPARE(cell(m, o.accent, GlyphModel::kText), QStringLiteral("ö"));
    QCOMPARE(cell(m, o.accent, GlyphModel::kWhy), QStringLiteral("escrito a mano"));
    // The row stays where it was.
    QCOMPARE(row_of(m, 0), o.accent);

    // Cleared: unrepaired, and the line under the stat cards follows.
    type_text(w, o.bullet, QString());
    QVERIFY(app.plan->findings[1].text.empty());
    QCOMPARE(cell(m, o.bullet, GlyphModel::kWhy), QStringLiteral("borrado a mano"));
    QCOMPARE(app.plan_lbl->text(), QStringLiteral("3 se ven impresos · 2 reparables"));
    QCOMPARE(w.count_lbl->text(), QStringLiteral("3 glifos distintos · 2 sin texto"));

    // The preview reads the person's text.
    app._show_preview(3);
    QCOMPARE(app.preview->findChild<QLabel *>(QStringLiteral("preview_repair"))->text(),
             QStringLiteral("Se leerá como: «ö»"));
    QCOMPARE(app.preview->findChild<QLabel *>(QStringLiteral("preview_repair_source"))->text(),
             QStringLiteral("escrito a mano"));
    QTRY_COMPARE_WITH_TIMEOUT(app.preview->image_page(), 2, 30000);
    const auto marked = std::find_if(app.preview->page_marks_shown().marks.begin(),
                                     app.preview->page_marks_shown().marks.end(),
                                     [](const PageMark &mark) { return mark.finding == 3; });
    QVERIFY(marked != app.preview->page_marks_shown().marks.end());
    QCOMPARE(marked->text, QStringLiteral("ö"));
    // Written over the glyph when asked for, and only then.
    auto *page = app.preview->findChild<QWidget *>(QStringLiteral("preview_page"));
    QVERIFY(page);
    const QRect around = marked->rect.adjusted(-4, -6, 4, 6).toAlignedRect();
    const QImage plain = page->grab(around).toImage();
    app.preview->repaired_text_check->setChecked(true);
    const QImage written = page->grab(around).toImage();
    QVERIFY(written != plain);
    app.preview->repaired_text_check->setChecked(false);
    QCOMPARE(page->grab(around).toImage(), plain);
}

// Without a text first, those that print before those that do not, each by
// findings; the filters keep that order, and an edit moves no row.
void GlyphTest::order_and_filters()
{
    RepairPlan plan;
    plan.fonts.push_back(FontRepair{7, "F", {}, {}, {}, {}, {}, {}, {}});
    const auto add = [&](unsigned code, int count, GlyphUse use, RepairSource source, std::u32string text) {
        for (int i = 0; i < count; ++i) {
            PlannedFinding p;
            p.finding = Finding{1 + i, 0xFFFD, {10.0 * code, 10, 10.0 * code + 5, 20}};
            p.font = 0;
            p.code = code;
            p.use = use;
            p.source = source;
            p.text = text;
            if (source == RepairSource::recognised)
                p.votes = p.agreeing = 3;
            plan.findings.push_back(p);
        }
    };
    add(1, 5, GlyphUse::prints, RepairSource::recognised, U"a");
    add(2, 1, GlyphUse::prints, RepairSource::none, {});
    add(3, 9, GlyphUse::nothing, RepairSource::none, {});
    add(4, 3, GlyphUse::prints, RepairSource::none, {});
    add(5, 7, GlyphUse::prints, RepairSource::glyph_name, U"b");
    add(6, 2, GlyphUse::prints, RepairSource::recognised, U"c");

    GlyphModel m;
    m.reset(plan);
    const auto codes = [&] {
        QList<unsigned> out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.row_at(r).glyph.code;
        return out;
    };
    QCOMPARE(codes(), QList<unsigned>({4, 2, 3, 5, 1, 6}));
    QCOMPARE(cell(m, 0, GlyphModel::kWhy), QStringLiteral("sin fuente fiable"));
    QCOMPARE(cell(m, 4, GlyphModel::kWhy), QStringLiteral("reconocido: 3 de 3 votos"));
    m.set_filter(GlyphModel::Filter::without_text);
    QCOMPARE(codes(), QList<unsigned>({4, 2, 3}));
    m.set_filter(GlyphModel::Filter::recognised);
    QCOMPARE(codes(), QList<unsigned>({1, 6}));
    // A recognised glyph given another text is still one the recognition read.
    QVERIFY(m.setData(m.index(0, GlyphModel::kText), QStringLiteral("á"), Qt::EditRole));
    QCOMPARE(codes(), QList<unsigned>({1, 6}));
    QCOMPARE(cell(m, 0, GlyphModel::kWhy), QStringLiteral("escrito a mano"));
    m.set_filter(GlyphModel::Filter::all);
    QCOMPARE(codes(), QList<unsigned>({4, 2, 3, 5, 1, 6}));
}

// Images asked for one document and drawn after the review went on to
// another are dropped: the same font object and code there are another
// glyph.
void GlyphTest::stale_images_dropped()
{
    testing::TempDir dir;
    const auto write = [&](const std::string &name, double x) {
        testing::PdfWriter w;
        w.add_page().text.push_back({x, 720, 24, U"W"});
        w.save(dir.file(name));
        return QString::fromStdString(dir.file(name));
    };
    const QString inked = write("w.pdf", 72), elsewhere = write("blank.pdf", 400);
    const GlyphImages::Request request{PageArea{1, 70, 50, 100, 80}, 30, QSize(36, 36)};
    constexpr quint64 kKey = 42;

    constexpr quint64 kOther = 43;

    GlyphImages images;
    images.set_document(inked);
    QVERIFY(images.image(kKey, request).isNull());
    // The batch starts and ends, its outcome not yet taken; then the review
    // goes on to another document, and asks for another glyph there.
    QTRY_VERIFY(images.drawing());
    QDeadlineTimer deadline(10000);
    while (worker::running() > 0 && !deadline.hasExpired())
        QThread::msleep(2);
    images.set_document(elsewhere);
    images.image(kOther, request);
    QTRY_VERIFY_WITH_TIMEOUT(!images.drawing() && !images.image(kOther, request).isNull(), 30000);
    // The first glyph is not drawn for this document yet.
    QVERIFY(images.image(kKey, request).isNull());
    QTRY_VERIFY_WITH_TIMEOUT(!images.drawing() && !images.image(kKey, request).isNull(), 30000);
    QCOMPARE(dark_pixels(images.image(kKey, request)), 0);

    // The same area of the first document has the W's ink.
    images.set_document(inked);
    images.image(kKey, request);
    QTRY_VERIFY_WITH_TIMEOUT(!images.drawing() && !images.image(kKey, request).isNull(), 30000);
    QVERIFY(dark_pixels(images.image(kKey, request)) > 20);
}

void GlyphTest::refused_texts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("why");
    QTest::newRow("replacement character") << QStringLiteral("o\uFFFD")
                                           << QStringLiteral("Rechazado: U+FFFD es un símbolo corrupto");
    QTest::newRow("private use") << QStringLiteral("\uE001") << QStringLiteral("Rechazado: U+E001 es un símbolo corrupto");
    QTest::newRow("a tab") << QStringLiteral("a\tb")
                           << QStringLiteral("Rechazado: un tabulador, un salto de línea u otro control no se imprime");
    QTest::newRow("nine characters") << QStringLiteral("abcdefghi") << QStringLiteral("Rechazado: más de 8 caracteres");
}

void GlyphTest::refused_texts()
{
    QFETCH(QString, typed);
    QFETCH(QString, why);
    testing::TempDir dir;
    App app;
    const Opened o = open_review(app, write_glyphs(dir));
    QVERIFY(o.window);
    const RepairPlan before = *app.plan;
    const QString line = app.plan_lbl->text();

    type_text(*o.window, o.accent, typed);
    const GlyphModel &m = *o.window->model();
    QCOMPARE(cell(m, o.accent, GlyphModel::kWhy), why + QStringLiteral("; sigue «ó»"));
    // The field keeps what was typed, to be put right, and opens with it.
    QCOMPARE(cell(m, o.accent, GlyphModel::kText), visible_text(typed.toStdU32String()));
    QCOMPARE(m.data(m.index(o.accent, GlyphModel::kText), Qt::EditRole).toString(), typed);
    o.window->glyph_table->edit(m.index(o.accent, GlyphModel::kText));
    auto *field = qobject_cast<QLineEdit *>(o.window->glyph_table->indexWidget(m.index(o.accent, GlyphModel::kText)));
    QVERIFY(field);
    QCOMPARE(field->text(), typed);
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(app.plan->findings[0].text == before.findings[0].text);
    QCOMPARE(app.plan->findings[0].source, before.findings[0].source);
    QCOMPARE(app.plan_lbl->text(), line);

    // The plan's own text again takes the refusal back.
    type_text(*o.window, o.accent, QStringLiteral("ó"));
    QCOMPARE(cell(m, o.accent, GlyphModel::kWhy), QStringLiteral("nombre del glifo"));
    QCOMPARE(cell(m, o.accent, GlyphModel::kText), QStringLiteral("ó"));
    QVERIFY(!m.row_at(o.accent).refused);

    // Eight characters are taken, and the refusal goes.
    type_text(*o.window, o.accent, QStringLiteral("abcdefgh"));
    QCOMPARE(cell(m, o.accent, GlyphModel::kWhy), QStringLiteral("escrito a mano"));
    QVERIFY(app.plan->findings[3].text == U"abcdefgh");
}

void GlyphTest::repair_writes_the_typed_texts()
{
    testing::TempDir dir;
    App app;
    const QString path = write_glyphs(dir);
    const Opened o = open_review(app, path);
    QVERIFY(o.window);
    type_text(*o.window, o.accent, QStringLiteral("ö"));
    type_text(*o.window, o.bullet, QString());

    app.repair_btn->click();
    QTRY_VERIFY_WITH_TIMEOUT(!app.progress_running(), 20000);
    QCOMPARE(app.status_lbl->text(),
             QStringLiteral("2 símbolo(s) reparados  →  glifos_fixed.pdf  ·  2 a mano  ·  2 sin reparar"));
    // No text typed now would reach a copy.
    QVERIFY(!(o.window->model()->flags(o.window->model()->index(o.accent, GlyphModel::kText)) & Qt::ItemIsEditable));

    // Both ó read as typed, the cleared bullet as before, and every page
    // prints as the original's.
    const std::string out = app.output_path->toStdString();
    const QString text = document_text(out);
    QVERIFY2(text.contains(QStringLiteral("Gestiön del año")) && text.contains(QStringLiteral("Acciön")) &&
                 text.contains(QChar(0xF0B7)),
             qPrintable(text));
    QCOMPARE(analyze_pdf(out), Findings({app.findings[1], app.findings[2]}));
    std::string error;
    const auto before = reader::draw_pages(path.toStdString(), 1, error);
    const auto after = reader::draw_pages(out, 1, error);
    QVERIFY2(before && after, error.c_str());
    QCOMPARE(after->size(), std::size_t(2));
    for (std::size_t p = 0; p < 2; ++p)
        QCOMPARE(after->at(p).gray, before->at(p).gray);
}

// A Type 3 font whose glyphs are named by number, its codes from 28 on:
// D, o, s and the word gap are C0 controls, findings; p, a, l, b, r and c
// MuPDF reads as ' ' to '%', which nothing flags; 't' alone has a
// ToUnicode entry.
void GlyphTest::guessed_codes_under_their_own_filter()
{
    testing::TempDir dir;
    testing::FontFixtureOptions o;
    o.kind = testing::FontKind::type3;
    o.first_type3_code = 28;
    o.readable = U"t";
    o.pages = {{U"Dos palabras cortas"}};
    const std::string path = dir.file("adivinados.pdf");
    testing::write_file(path, testing::make_font_fixture(o).bytes);
    // The verification finds this font lying, and its lying codes take the
    // guessed codes' place: the guesses alone here.
    App::_VERIFY = false;
    const auto restore = qScopeGuard([] { App::_VERIFY = true; });
    App app;
    app._on_drop(QString::fromStdString(path));
    QTRY_VERIFY_WITH_TIMEOUT(app.plan.has_value() && !app.verifying(), 30000);
    QVERIFY(placed(app.review_btn));
    app.review_btn->click();
    GlyphWindow &w = *app.glyph_window;
    GlyphModel &m = *w.model();
    const auto codes = [&] {
        QList<unsigned> out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.row_at(r).glyph.code;
        return out;
    };
    // Every other filter lists the glyphs with findings alone.
    QCOMPARE(m.rowCount(), 4);
    QVERIFY(w.count_lbl->text().endsWith(QStringLiteral(" · 6 adivinados")));
    QVERIFY(w.count_lbl->text().startsWith(QStringLiteral("4 glifos distintos · ")));
    QCOMPARE(w.filter_menu->itemText(3), QStringLiteral("Adivinados por MuPDF"));
    w.filter_menu->setCurrentIndex(3);
    QCOMPARE(codes(), QList<unsigned>({32, 33, 34, 35, 36, 37}));
    const int a = 1;  // code 33, which MuPDF reads as '!'
    QCOMPARE(cell(m, a, GlyphModel::kFindings), QStringLiteral("0"));
    QCOMPARE(cell(m, a, GlyphModel::kReads), QStringLiteral("«!»"));
    QCOMPARE(cell(m, 0, GlyphModel::kReads), QStringLiteral("«espacio»"));
    QCOMPARE(cell(m, a, GlyphModel::kText), QString());
    QCOMPARE(cell(m, a, GlyphModel::kWhy), QStringLiteral("lectura adivinada por MuPDF"));
    QVERIFY(m.row_at(a).area);
    // No findings to walk.
    QSignalSpy clicked(&w, &GlyphWindow::occurrences_clicked);
    QTest::mouseClick(w.glyph_table->viewport(), Qt::LeftButton, {},
                      w.glyph_table->visualRect(m.index(a, GlyphModel::kFindings)).center());
    QCOMPARE(clicked.count(), 0);

    // One character stands for every use of the code.
    type_text(w, a, QStringLiteral("ab"));
    QCOMPARE(cell(m, a, GlyphModel::kWhy),
             QStringLiteral("Rechazado: un código sin hallazgos toma un solo carácter; sigue sin texto"));
    QCOMPARE(cell(m, a, GlyphModel::kText), QStringLiteral("ab"));
    QVERIFY(!app.plan->fonts.at(0).typed.contains(33));
    type_text(w, a, QStringLiteral("a"));
    QCOMPARE(cell(m, a, GlyphModel::kWhy), QStringLiteral("escrito a mano"));
    QVERIFY(app.plan->fonts.at(0).typed.contains(33));
    QVERIFY(app.plan->fonts.at(0).beyond.at(33) == U"a");
    // A typed guess is no glyph with findings, and the count says so.
    QVERIFY(w.count_lbl->text().startsWith(QStringLiteral("4 glifos distintos · ")));

    // The copy reads the typed letter wherever the code prints.
    app.repair_btn->click();
    QTRY_VERIFY_WITH_TIMEOUT(!app.progress_running(), 30000);
    QVERIFY2(app.status_lbl->text().contains(QStringLiteral("corregidos más allá de los hallazgos")),
             qPrintable(app.status_lbl->text()));
    const QString copy = document_text(app.output_path->toStdString());
    QVERIFY2(copy.count(QLatin1Char('a')) == 4 && !copy.contains(QLatin1Char('!')), qPrintable(copy));
}

QTEST_MAIN(GlyphTest)

#include "glyph_test.moc"
