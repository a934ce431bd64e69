// The page preview of a finding: opened from a row, stepped through the
// whole list, its failures, and what a new load does to it.

#include "ui_fixture.h"

#include "render.h"
#include "ui/finding_preview.h"
#include "ui/page_marks.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <fstream>

using namespace orvessa;
using namespace orvessa::uitest;

namespace {

// write_report: findings 0-3 on page 1, 4-7 on page 3, 8-11 on page 4.
constexpr int kLastOfPage1 = 3;

// One finding near the top left of page 1, one at the bottom right of page
// 2: out of sight until the view scrolls to it.
QString write_corners(const testing::TempDir &dir)
{
    testing::PdfWriter w;
    w.add_page().text.push_back({72, 720, 12, U"Arriba \uE001 a la izquierda"});
    w.add_page().text.push_back({400, 60, 12, U"abajo a la derecha \uF0B7"});
    const std::string path = dir.file("corners.pdf");
    w.save(path);
    return QString::fromStdString(path);
}

QList<QFrame *> rows(const App &app)
{
    QList<QFrame *> out;
    for (QWidget *w : app.table_body->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->property("role").toString().startsWith(QLatin1String("row-")))
            out.append(static_cast<QFrame *>(w));
    return out;
}

QString text_of(const FindingPreview &p, const char *name)
{
    const auto *l = p.findChild<QLabel *>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

bool message_shown(const FindingPreview &p)
{
    return p.findChild<QLabel *>(QStringLiteral("preview_message"))->isVisible();
}

// A real click of the mouse, delivered through the window to whatever lies
// under it: here the row's code label, which passes it on to the row.
void click_row(App &app, int row)
{
    QFrame *r = rows(app).value(row);
    QVERIFY(r);
    app.findChild<QScrollArea *>(QStringLiteral("table_scroll"))->ensureWidgetVisible(r);
    QLabel *code = r->findChildren<QLabel *>().value(1);
    const QPoint at = code->mapTo(&app, code->rect().center());
    QCOMPARE(app.childAt(at), code);
    QTest::mouseClick(app.windowHandle(), Qt::LeftButton, {}, at);
}

// Waits until the page of the current finding shows.
void wait_page(const FindingPreview &p, int page)
{
    QTRY_COMPARE_WITH_TIMEOUT(p.image_page(), page, 10000);
    QVERIFY(!message_shown(p));
}

// The page as the engine draws it for the preview, to compare with.
QImage engine_page(const App &app, int page)
{
    const PageImage drawn = render_page(app.pdf_path->toStdString(), page, FindingPreview::kZoom);
    return QImage(drawn.rgb.data(), drawn.width, drawn.height, drawn.width * 3, QImage::Format_RGB888).copy();
}

int dark_pixels(const QImage &image, const QRect &rect)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

QColor pixel_of(QWidget *w, QPoint at)
{
    return w->grab().toImage().pixelColor(at);
}

} // namespace

class PreviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void row_click_opens_the_finding_data();
    void row_click_opens_the_finding();
    void stepping_data();
    void stepping();
    void stepping_goes_past_the_table();
    void stale_render_dropped_data();
    void stale_render_dropped();
    void failed_render_data();
    void failed_render();
    void new_load_clears_data();
    void new_load_clears();
    void window_gone_mid_render();
    void chrome_follows_appearance();
    void marks_by_ink();
    void cleanup() { settle(); }
};

void PreviewTest::row_click_opens_the_finding_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("page");
    QTest::newRow("top left of page 1") << 0 << 1;
    QTest::newRow("bottom right of page 2") << 1 << 2;
}

void PreviewTest::row_click_opens_the_finding()
{
    QFETCH(int, row);
    QFETCH(int, page);
    testing::TempDir dir;
    App app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    app._on_drop(write_corners(dir));
    QTRY_COMPARE_WITH_TIMEOUT(rows(app).size(), 2, 10000);
    // The plan that follows the scan is not the click's doing.
    QTRY_VERIFY_WITH_TIMEOUT(!app.planning(), 10000);
    QFrame *r = rows(app).value(row);
    QCOMPARE(r->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(r->toolTip(), QStringLiteral("Ver este símbolo en la página"));

    const QStringList before = snapshot(app);
    const QSize size = app.size();
    const int windows = static_cast<int>(QApplication::topLevelWidgets().size());
    click_row(app, row);
    FindingPreview *preview = app.preview;
    QVERIFY(preview);
    QVERIFY(preview->isWindow() && preview->isVisible() && !preview->isModal());
    QCOMPARE(preview->current(), row);
    wait_page(*preview, page);

    const Finding &f = app.findings[static_cast<std::size_t>(row)];
    QCOMPARE(f.page, page);
    // The very page the engine draws, and the glyph marked by its ink, in
    // its text box.
    const QImage &image = preview->page_image();
    QCOMPARE(image.size(), QSize(1224, 1584));
    QCOMPARE(image, engine_page(app, page));
    const QRect box = preview->stressed_rect();
    const std::optional<Box> ink = app.plan->findings[static_cast<std::size_t>(row)].ink;
    QVERIFY(ink);
    QCOMPARE(box, QRectF(ink->x0 * 2, ink->y0 * 2, (ink->x1 - ink->x0) * 2, (ink->y1 - ink->y0) * 2).toAlignedRect());
    QVERIFY(QRectF(f.bbox.x0 * 2, f.bbox.y0 * 2, (f.bbox.x1 - f.bbox.x0) * 2, (f.bbox.y1 - f.bbox.y0) * 2)
                .adjusted(-1, -1, 1, 1)
                .contains(box));
    QVERIFY(dark_pixels(image, box) > 4);  // page 2 draws a low quotation mark
    // Scrolled to it.
    const QWidget *viewport = preview->scroll_area()->viewport();
    const QWidget *view = preview->findChild<QWidget *>(QStringLiteral("preview_page"));
    QVERIFY(viewport->rect().contains(QRect(view->mapTo(viewport, box.topLeft()), box.size())));

    // Beside it, as the row writes it.
    const QStringList cells = {r->findChildren<QLabel *>().value(0)->text(),
                               r->findChildren<QLabel *>().value(1)->text(),
                               r->findChildren<QLabel *>().value(2)->text()};
    QCOMPARE(QStringList({text_of(*preview, "preview_page_no"), text_of(*preview, "preview_code"),
                          text_of(*preview, "preview_box")}),
             cells);
    QCOMPARE(text_of(*preview, "preview_position"), QStringLiteral("Símbolo %1 de 2").arg(row + 1));

    // The main window is as it was; a second click reuses the preview.
    QCOMPARE(snapshot(app), before);
    QCOMPARE(app.size(), size);
    click_row(app, 1 - row);
    QCOMPARE(app.preview, preview);
    QCOMPARE(preview->current(), 1 - row);
    QCOMPARE(static_cast<int>(QApplication::topLevelWidgets().size()), windows + 1);
}

void PreviewTest::stepping_data()
{
    QTest::addColumn<int>("forward");  // a key, or 0: the buttons
    QTest::addColumn<int>("back");
    QTest::newRow("right and left keys") << int(Qt::Key_Right) << int(Qt::Key_Left);
    QTest::newRow("down and up keys") << int(Qt::Key_Down) << int(Qt::Key_Up);
    QTest::newRow("buttons") << 0 << 0;
}

void PreviewTest::stepping()
{
    QFETCH(int, forward);
    QFETCH(int, back);
    const auto go = [&](FindingPreview &p, int delta) {
        const int key = delta > 0 ? forward : back;
        if (key != 0)
            QTest::keyClick(&p, static_cast<Qt::Key>(key));
        else
            p.findChild<QPushButton *>(delta > 0 ? "preview_next_btn" : "preview_prev_btn")->click();
    };
    testing::TempDir dir;
    App app;
    enter(app, State::Findings, dir);
    if (QTest::currentTestFailed())
        return;
    app._show_preview(kLastOfPage1);
    FindingPreview &p = *app.preview;
    wait_page(p, 1);

    // Past page 2, which holds nothing, to page 3.
    go(p, 1);
    QCOMPARE(p.current(), kLastOfPage1 + 1);
    QCOMPARE(text_of(p, "preview_page_no"), QStringLiteral("3"));
    wait_page(p, 3);
    settle();
    // Within the page nothing is drawn again.
    go(p, 1);
    QCOMPARE(p.current(), kLastOfPage1 + 2);
    QCOMPARE(App::workers_running(), 0);
    QVERIFY(!message_shown(p));
    const Box &b = app.findings[kLastOfPage1 + 2].bbox;
    QVERIFY(p.stressed_rect().contains(QPoint(static_cast<int>(b.x0 + b.x1), static_cast<int>(b.y0 + b.y1))));
    go(p, -1);
    go(p, -1);
    QCOMPARE(p.current(), kLastOfPage1);
    wait_page(p, 1);

    // The ends stay where they are.
    app._show_preview(0);
    QVERIFY(!p.findChild<QPushButton *>(QStringLiteral("preview_prev_btn"))->isEnabled());
    go(p, -1);
    QCOMPARE(p.current(), 0);
    app._show_preview(11);
    QVERIFY(!p.findChild<QPushButton *>(QStringLiteral("preview_next_btn"))->isEnabled());
    go(p, 1);
    QCOMPARE(p.current(), 11);
    wait_page(p, 4);

    QTest::keyClick(&p, Qt::Key_Escape);
    QVERIFY(!p.isVisible());
}

void PreviewTest::stepping_goes_past_the_table()
{
    // 90 findings on one page: the table has rows for the first 80 only.
    testing::TempDir dir;
    testing::PdfWriter w;
    auto &page = w.add_page();
    for (int line = 0; line < 3; ++line)
        page.text.push_back({72, 720.0 - 20 * line, 10, std::u32string(30, U'\uE000' + line)});
    const std::string path = dir.file("many.pdf");
    w.save(path);
    App app;
    app._on_drop(QString::fromStdString(path));
    QTRY_COMPARE_WITH_TIMEOUT(app.findings.size(), std::size_t{90}, 10000);
    QCOMPARE(rows(app).size(), 80);

    app._show_preview(79);
    FindingPreview &p = *app.preview;
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&p, Qt::Key_Right);
    QCOMPARE(p.current(), 89);
    QCOMPARE(text_of(p, "preview_position"), QStringLiteral("Símbolo 90 de 90"));
    QCOMPARE(text_of(p, "preview_code"), QStringLiteral("U+E002"));
    wait_page(p, 1);
}

void PreviewTest::stale_render_dropped_data()
{
    QTest::addColumn<QList<int>>("steps");  // from the last finding of page 1, each at once
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("page");
    QTest::newRow("past page 3 to page 4") << QList<int>{1, 4} << 8 << 4;
    QTest::newRow("to page 3 and back to the page shown") << QList<int>{1, -1} << kLastOfPage1 << 1;
    QTest::newRow("to page 4 and back to page 3") << QList<int>{5, -2} << 6 << 3;
}

void PreviewTest::stale_render_dropped()
{
    QFETCH(QList<int>, steps);
    QFETCH(int, index);
    QFETCH(int, page);
    testing::TempDir dir;
    App app;
    enter(app, State::Findings, dir);
    if (QTest::currentTestFailed())
        return;
    app._show_preview(kLastOfPage1);
    FindingPreview &p = *app.preview;
    wait_page(p, 1);
    for (int s : steps)
        p.step(s);
    settle();
    QCOMPARE(p.current(), index);
    QCOMPARE(p.image_page(), page);
    QVERIFY(!message_shown(p));
    QCOMPARE(p.page_image(), engine_page(app, page));
}

void PreviewTest::failed_render_data()
{
    QTest::addColumn<bool>("removed");  // else overwritten with what is no PDF
    QTest::newRow("file removed after the scan") << true;
    QTest::newRow("file no longer a PDF") << false;
}

void PreviewTest::failed_render()
{
    QFETCH(bool, removed);
    testing::TempDir dir;
    App app;
    enter(app, State::Findings, dir);
    if (QTest::currentTestFailed())
        return;
    if (removed)
        QVERIFY(QFile::remove(*app.pdf_path));
    else
        std::ofstream(app.pdf_path->toStdString(), std::ios::trunc) << "ya no es un PDF\n";

    app._show_preview(4);
    FindingPreview &p = *app.preview;
    const QString lead = QStringLiteral("No se puede mostrar la página: ");
    QTRY_VERIFY_WITH_TIMEOUT(text_of(p, "preview_message").startsWith(lead), 10000);
    QVERIFY2(text_of(p, "preview_message").size() > lead.size() + 3, qPrintable(text_of(p, "preview_message")));
    QVERIFY(message_shown(p));
    QCOMPARE(p.image_page(), 0);
    // The finding's figures still show, and the arrows still work.
    QCOMPARE(text_of(p, "preview_page_no"), QStringLiteral("3"));
    QTest::keyClick(&p, Qt::Key_Right);
    QCOMPARE(p.current(), 5);
}

void PreviewTest::new_load_clears_data()
{
    QTest::addColumn<bool>("drawn");  // the page showed before the load; else it was still drawn
    QTest::newRow("after the page showed") << true;
    QTest::newRow("while the page was drawn") << false;
}

void PreviewTest::new_load_clears()
{
    QFETCH(bool, drawn);
    testing::TempDir dir;
    App app;
    enter(app, State::Findings, dir);
    if (QTest::currentTestFailed())
        return;
    app._show_preview(4);
    FindingPreview &p = *app.preview;
    if (drawn)
        wait_page(p, 3);

    app._on_drop(write_clean(dir));
    QVERIFY(!p.isVisible());
    QCOMPARE(p.current(), -1);
    settle();
    // The old render, had it still come, is dropped.
    QVERIFY(!p.isVisible());
    QCOMPARE(p.image_page(), 0);
    QVERIFY(p.page_image().isNull());
    QTest::keyClick(&p, Qt::Key_Right);
    QCOMPARE(p.current(), -1);

    // The next file's findings open in the same window.
    app._on_drop(write_report(dir, "other.pdf"));
    QTRY_COMPARE_WITH_TIMEOUT(app.status_icon_lbl->text(), QStringLiteral("🔍"), 10000);
    app._show_preview(0);
    QCOMPARE(app.preview, &p);
    QVERIFY(p.windowTitle().endsWith(QLatin1String("other.pdf")));
    wait_page(p, 1);
}

void PreviewTest::window_gone_mid_render()
{
    testing::TempDir dir;
    auto app = std::make_unique<App>();
    enter(*app, State::Findings, dir);
    if (QTest::currentTestFailed())
        return;
    app->_show_preview(0);
    // Its outcome waits for the event loop, which runs only after the
    // window is gone.
    QCOMPARE(app->preview->image_page(), 0);
    app.reset();
    settle();
}

void PreviewTest::chrome_follows_appearance()
{
    testing::TempDir dir;
    App app;
    app.appearance_menu->setCurrentText(QStringLiteral("Light"));
    enter(app, State::Findings, dir);
    if (QTest::currentTestFailed())
        return;
    app._show_preview(0);
    FindingPreview &p = *app.preview;
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    wait_page(p, 1);
    QWidget *view = p.findChild<QWidget *>(QStringLiteral("preview_page"));
    auto *position = p.findChild<QLabel *>(QStringLiteral("preview_position"));
    // A corner of the window, and a blank spot of the paper left of the text.
    const QPoint corner(4, 4);
    const QPoint paper = view->mapTo(&p, QPoint(40, p.stressed_rect().center().y()));

    QCOMPARE(pixel_of(&p, corner), QColor("#FBFBFC"));
    QCOMPARE(position->palette().color(QPalette::WindowText), QColor("#1A1A1A"));
    QCOMPARE(pixel_of(&p, paper), QColor(Qt::white));
    app.appearance_menu->setCurrentText(QStringLiteral("Dark"));
    QCOMPARE(pixel_of(&p, corner), QColor("#1C1D1F"));
    QCOMPARE(position->palette().color(QPalette::WindowText), QColor("#DCE4EE"));
    QCOMPARE(pixel_of(&p, paper), QColor(Qt::white));
}

// A font whose ascent and descent give a 46 pt box for 10 pt type: a glyph
// is marked by its ink, a blank between glyphs by the band of its line's
// ink, a blank alone on a line of such boxes at the same depth, and without
// a plan each finding by its box.
void PreviewTest::marks_by_ink()
{
    const auto planned = [](Finding f, std::optional<Box> ink, std::u32string text) {
        PlannedFinding p;
        p.finding = f;
        p.ink = ink;
        p.text = std::move(text);
        p.use = ink ? GlyphUse::prints : GlyphUse::space;
        return p;
    };
    RepairPlan plan;
    plan.findings = {
        planned({1, 0xFFFD, {100, 100, 106, 146}}, Box{100.5, 118, 105.5, 126}, U"a"),
        planned({1, 0xFFFD, {106, 100, 109, 146}}, std::nullopt, U" "),
        planned({1, 0xFFFD, {109, 100, 115, 146}}, Box{109.5, 116, 114.5, 126}, U"b"),
        planned({1, 0xFFFD, {109, 100, 115, 146}}, Box{109.5, 120, 114.5, 128}, U"c"),
        planned({1, 0xFFFD, {100, 160, 103, 206}}, std::nullopt, U" "),
        planned({1, 0xFFFD, {100, 300, 103, 310}}, std::nullopt, {}),
        planned({2, 0xFFFD, {100, 100, 106, 146}}, Box{100.5, 118, 105.5, 126}, U"z"),
    };
    Findings findings;
    for (const PlannedFinding &p : plan.findings)
        findings.push_back(p.finding);
    const auto rect = [](double x0, double y0, double x1, double y1) { return QRectF(x0 * 2, y0 * 2, (x1 - x0) * 2, (y1 - y0) * 2); };

    const PageMarks marks = page_marks(findings, &plan, 1, 2);
    QCOMPARE(marks.marks.size(), std::size_t(6));
    QCOMPARE(marks.marks[0].rect, rect(100.5, 118, 105.5, 126));
    QCOMPARE(marks.marks[1].rect, rect(106, 118, 109, 126));
    QCOMPARE(marks.marks[1].text, QStringLiteral("␣"));
    QCOMPARE(marks.marks[3].text, QStringLiteral("c"));
    QCOMPARE(marks.marks[4].rect, rect(100, 178, 103, 186));
    // Nothing on the page has its box's height: the page's ink height, in
    // the middle of its box.
    QCOMPARE(marks.marks[5].rect, rect(100, 300, 103, 308).translated(0, 2));
    QCOMPARE(marks.marks[5].text, QString());

    const PageMarks boxes = page_marks(findings, nullptr, 1, 2);
    QCOMPARE(boxes.marks[4].rect, rect(100, 160, 103, 206));
    QVERIFY(boxes.marks[4].text.isEmpty());
}

QTEST_MAIN(PreviewTest)
#include "preview_test.moc"
