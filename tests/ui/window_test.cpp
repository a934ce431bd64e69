// The window's frame: layout, status line, fonts, language, appearance.

#include "ui_fixture.h"

#include "ui/finding_preview.h"
#include "ui/glyph_window.h"
#include "ui/placement.h"
#include "ui/start_up.h"
#include "ui/system_scheme.h"
#include "ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFontMetrics>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <atomic>

using namespace orvessa;
using namespace orvessa::uitest;

namespace {

// Bus name, object path and settings interface of the desktop portal that the fake serves and the
// signals use.
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");

// The settings portal as xdg-desktop-portal answers it; `old` is one that
// predates ReadOne.
class FakePortal : public QDBusVirtualObject {
public:
    // The color-scheme answered to every read, whatever key is asked. The rows use 0 for no
    // preference, 1 for dark and 2 for light.
    std::atomic<uint> scheme{0};
    // When set, ReadOne gets UnknownMethod, so a client must fall back to Read.
    bool old = false;

    QString introspect(const QString &) const override { return {}; }
    // Every message gets a reply or an error reply, and true is returned so the connection answers
    // nothing itself. Read wraps the value in two nested QDBusVariants, ReadOne in one.
    bool handleMessage(const QDBusMessage &m, const QDBusConnection &bus) override
    {
        const QVariant value = QVariant::fromValue(scheme.load());
        if (m.member() == QLatin1String("ReadOne") && !old)
            bus.send(m.createReply(QVariant::fromValue(QDBusVariant(value))));
        else if (m.member() == QLatin1String("Read"))
            bus.send(m.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(value))))));
        else
            bus.send(m.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method")));
        return true;
    }
};

// A FakePortal served on a connection of its own to the private bus,
// gone with it.
class PortalOnBus {
public:
    // A named connection of its own, so the portal's service lives apart from the client's
    // connection. registered_ is false if either the object or the service fails to register.
    PortalOnBus(const QString &address, const QString &name, uint scheme, bool old = false)
        : name_(name), bus_(QDBusConnection::connectToBus(address, name))
    {
        portal_.scheme = scheme;
        portal_.old = old;
        registered_ = bus_.registerVirtualObject(kPath, &portal_) && bus_.registerService(kPortal);
    }
    // Drops the service name and object, then the connection by name. Each row uses a new tag, so
    // names never clash between rows.
    ~PortalOnBus()
    {
        bus_.unregisterService(kPortal);
        bus_.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(name_);
    }
    bool registered() const { return registered_; }
    const QDBusConnection &bus() const { return bus_; }

private:
    QString name_;
    QDBusConnection bus_;
    FakePortal portal_;
    bool registered_ = false;
};

// Emits the portal's SettingChanged for appearance/color-scheme, with the scheme in a
// QDBusVariant, as a live desktop change would.
void announce(const QDBusConnection &bus, uint scheme)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kSettings, QStringLiteral("SettingChanged"));
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
    QVERIFY(bus.send(signal));
}

QPalette palette_of_lightness(bool dark)
{
    // Copies the application palette and changes only Window: grey 40 for dark, 240 for light.
    QPalette p = QApplication::palette();
    p.setColor(QPalette::Window, dark ? QColor(40, 40, 40) : QColor(240, 240, 240));
    return p;
}

// The label's text colour is a grey: any hue comes from a colour glyph.
bool has_colour(const QImage &img)
{
    // A pixel counts only with HSV saturation above 40 and alpha above 200, so a grey glyph's
    // antialiased or translucent edges never pass as colour.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).hsvSaturation() > 40 && img.pixelColor(x, y).alpha() > 200)
                return true;
    return false;
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void widgets_named();
    void hidden_parts_after_first_paint();
    void only_table_grows();
    void set_status_hides_open();
    void actions_share_the_row_data();
    void actions_share_the_row();
    void plan_line_under_the_cards();
    void emoji_in_colour();
    void qt_dialogs_in_spanish();
    void system_scheme_data();
    void system_scheme();
    void follows_desktop_live();
    void desktop_scheme_on_session_bus();
    void palette_fallback();
    void windows_share_the_screen_data();
    void windows_share_the_screen();

private:
    // The private dbus-daemon; bus_address_ stays empty when it could not start, and the portal
    // tests then skip.
    QProcess bus_daemon_;
    QString bus_address_;
};

void WindowTest::initTestCase()
{
    // A private session bus for the portal tests, none of the desktop's.
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return;
    // With --print-address the daemon writes its address as the first line, read within 5 s.
    bus_daemon_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (bus_daemon_.waitForReadyRead(5000))
        bus_address_ = QString::fromUtf8(bus_daemon_.readLine()).trimmed();
    // The session bus too, where the window's own scheme looks for a portal.
    if (!bus_address_.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_address_.toUtf8());
}

void WindowTest::cleanupTestCase()
{
    // Terminated and given up to 3 s to exit.
    if (bus_daemon_.state() != QProcess::NotRunning) {
        bus_daemon_.terminate();
        bus_daemon_.waitForFinished(3000);
    }
}

void WindowTest::widgets_named()
{
    App app;
    const std::pair<const char *, QWidget *> members[] = {
        {"drop_zone", app.drop_zone},       {"info_bar", app.info_bar},
        {"info_name", app.info_name},       {"info_meta", app.info_meta},
        {"progress", app.progress},         {"stats_frame", app.stats_frame},
        {"stat_count", app.stat_count},     {"stat_pages", app.stat_pages},
        {"stat_type", app.stat_type},       {"table", app.table},
        {"table_body", app.table_body},     {"action_frame", app.action_frame},
        {"clean_btn", app.clean_btn},       {"status_bar", app.status_bar},
        {"status_icon_lbl", app.status_icon_lbl}, {"status_lbl", app.status_lbl},
        {"open_btn", app.open_btn},         {"appearance_menu", app.appearance_menu},
        {"plan_lbl", app.plan_lbl},         {"repair_btn", app.repair_btn},
    };
    // Each member must exist and be the child findChild returns for its object name, so every
    // object name matches its member.
    for (const auto &[name, widget] : members)
        QVERIFY2(widget && app.findChild<QWidget *>(QLatin1String(name)) == widget, name);
}

void WindowTest::hidden_parts_after_first_paint()
{
    // As the program makes the window: what only a document shows comes
    // once the window has painted.
    const auto tab_chain = [](QWidget *window) {
        QStringList names;
        // Walks the focus chain once around, from the window back to itself, keeping the names of
        // widgets that take Tab focus.
        for (QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                names << w->objectName();
        return names;
    };
    App whole;
    // Built so the document's parts stay null until the first paint.
    App later(nullptr, App::Hidden::after_first_paint);
    QVERIFY(!later.info_bar && !later.stats_frame && !later.table);
    later.show();
    QVERIFY(QTest::qWaitForWindowExposed(&later));
    // The parts are created by the event loop after exposure, so the check must retry.
    QTRY_VERIFY(later.table);
    // Created but hidden, as no document is loaded yet.
    QVERIFY(later.stats_frame->isHidden() && later.table->isHidden());
    // Tab goes from the top down.
    const QStringList top_down = {QStringLiteral("appearance_menu"), QStringLiteral("pick_btn"),
                                  QStringLiteral("review_btn"),      QStringLiteral("table_scroll"),
                                  QStringLiteral("repair_btn"),      QStringLiteral("clean_btn"),
                                  QStringLiteral("open_btn")};
    QCOMPARE(tab_chain(&whole), top_down);
    QCOMPARE(tab_chain(&later), top_down);
    // A document then looks in it as in the window built whole.
    const testing::TempDir dir;
    whole.show();
    QVERIFY(QTest::qWaitForWindowExposed(&whole));
    // enter's checks fail without leaving this function, so the failure flag is read after each
    // call.
    for (App *app : {&whole, &later}) {
        enter(*app, State::Findings, dir);
        QVERIFY(!QTest::currentTestFailed());
    }
    // Pixel-identical: a window completed after painting looks like one built whole.
    QCOMPARE(later.grab().toImage(), whole.grab().toImage());

    // A file opened before that paint builds them at once.
    App opened(nullptr, App::Hidden::after_first_paint);
    // Even a path that does not exist builds the parts at once and shows the info bar.
    opened.open_file(QStringLiteral("/no/such/file.pdf"));
    QVERIFY(opened.info_bar && !opened.info_bar->isHidden());
}

void WindowTest::only_table_grows()
{
    App app;
    // Tagged with the current load id, so the 30 findings are accepted as if a scan had produced
    // them.
    app._done_analysis(synthetic_findings(30), app.load_id());
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));

    // 460×520 is the floor any smaller resize is clamped to.
    app.resize(100, 100);
    QTRY_COMPARE(app.size(), QSize(460, 520));

    app.resize(560, 680);
    QTRY_COMPARE(app.size(), QSize(560, 680));
    const QList<QWidget *> fixed = {app.drop_zone, app.stats_frame, app.action_frame, app.status_bar};
    QList<int> heights;
    for (QWidget *w : fixed)
        heights << w->height();
    const int table_height = app.table->height();

    app.resize(560, 900);
    QTRY_COMPARE(app.size(), QSize(560, 900));
    // All 220 extra pixels go to the table; the fixed parts keep their heights.
    QTRY_COMPARE(app.table->height(), table_height + 220);
    for (int i = 0; i < fixed.size(); ++i)
        QCOMPARE(fixed[i]->height(), heights[i]);
    QCOMPARE(app.drop_zone->height(), 130);
    // The status line stays at the bottom, 18 above the edge.
    QCOMPARE(app.status_bar->geometry().bottom() + 1, 900 - 18);
    // 20 px margin on either side.
    QCOMPARE(app.status_bar->width(), 560 - 40);
}

void WindowTest::set_status_hides_open()
{
    App app;
    // The third argument shows the open button. Any later call without it hides the button, and
    // the bare call clears both labels.
    app._set_status(QStringLiteral("✅"), QStringLiteral("hecho"), true);
    QVERIFY(placed(app.open_btn));
    app._set_status(QStringLiteral("⌛"), QStringLiteral("otra cosa"));
    QVERIFY(!placed(app.open_btn));
    QCOMPARE(app.status_icon_lbl->text(), QStringLiteral("⌛"));
    QCOMPARE(app.status_lbl->text(), QStringLiteral("otra cosa"));
    app._set_status(QStringLiteral("✅"), QStringLiteral("hecho"), true);
    app._set_status();
    QVERIFY(!placed(app.open_btn));
    QVERIFY(app.status_icon_lbl->text().isEmpty());
    QVERIFY(app.status_lbl->text().isEmpty());
}

void WindowTest::actions_share_the_row_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("state");  // 0 idle, 1 nothing found (the clean's longest text), 2 cleaned
    QTest::addColumn<bool>("even");
    QTest::newRow("default width") << 560 << 0 << true;
    QTest::newRow("default width, longest text") << 560 << 1 << true;
    QTest::newRow("narrowest, cleaned") << 460 << 2 << true;
    // At the narrowest width the longest text makes the two buttons unequal, so only the row and
    // padding rules are checked.
    QTest::newRow("narrowest, longest text") << 460 << 1 << false;
}

void WindowTest::actions_share_the_row()
{
    QFETCH(int, width);
    QFETCH(int, state);
    QFETCH(bool, even);
    App app;
    app.set_appearance_mode(QStringLiteral("Light"));
    if (state == 1)
        app._done_analysis({}, app.load_id());
    if (state == 2)
        app._done_clean(CleanReport{1, 0, {}, {}}, QStringLiteral("/x/a_clean.pdf"), app.load_id());
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    app.resize(width, 680);
    QTRY_COMPARE(app.size(), QSize(width, 680));

    const QRect repair = app.repair_btn->geometry();
    const QRect clean = app.clean_btn->geometry();
    // Repair on the left, the clean on the right, one row, the frame's width.
    QCOMPARE(repair.top(), clean.top());
    QCOMPARE(repair.height(), 44);
    QCOMPARE(clean.height(), 44);
    QCOMPARE(repair.left(), 0);
    QCOMPARE(clean.right(), app.action_frame->width() - 1);
    // Right is inclusive, hence -1: an 8 px gap between the buttons.
    QCOMPARE(clean.left() - repair.right() - 1, 8);
    QCOMPARE(app.repair_btn->font(), app.clean_btn->font());
    if (even)
        QCOMPARE(repair.width(), clean.width());
    // No text is cut, however narrow the window.
    for (const QPushButton *b : {app.repair_btn, app.clean_btn})
        QVERIFY2(QFontMetrics(b->font()).horizontalAdvance(b->text()) + 16 <= b->width(), qPrintable(b->text()));
    const QImage shot = app.grab().toImage();
    for (const QPushButton *b : {app.repair_btn, app.clean_btn}) {
        const QRect r(b->mapTo(&app, QPoint(0, 0)), b->size());
        // Outside a corner of radius 10; a radius of 6 would cover it.
        const QColor corner = shot.pixelColor(r.topLeft() + QPoint(2, 2));
        // The sum of channel distances from FB, FB, FC must stay under 12.
        QVERIFY2(qAbs(corner.red() - 0xFB) + qAbs(corner.green() - 0xFB) + qAbs(corner.blue() - 0xFC) < 12,
                 qPrintable(corner.name()));
        if (!b->isEnabled())
            QCOMPARE(shot.pixelColor(r.topLeft() + QPoint(10, 10)), QColor("#BCD4EA"));
    }
}

void WindowTest::plan_line_under_the_cards()
{
    App app;
    app._done_analysis(synthetic_findings(3), app.load_id());
    // No file: no plan is made, and the line waits to be given one.
    QVERIFY(!placed(app.plan_lbl));
    // Three findings, of which one is repairable.
    app._done_plan(synthetic_plan(3, 1), app.load_id());
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QVERIFY(placed(app.plan_lbl));
    QCOMPARE(app.plan_lbl->parentWidget(), app.stats_frame);
    const QLabel *card_value = app.stat_count;
    // The line's top is at or below the bottom of the card holding stat_count, with 1 px of slack.
    QVERIFY(app.plan_lbl->mapTo(&app, QPoint(0, 0)).y() > card_value->parentWidget()->mapTo(&app, QPoint(0, card_value->parentWidget()->height())).y() - 1);
    QCOMPARE(app.plan_lbl->font().pixelSize(), 11);
    // The stat captions' colours.
    const QLabel *caption = card_value->parentWidget()->findChildren<QLabel *>().value(1);
    for (const char *mode : {"Light", "Dark"}) {
        app.set_appearance_mode(QLatin1String(mode));
        QCOMPARE(app.plan_lbl->palette().color(QPalette::WindowText), caption->palette().color(QPalette::WindowText));
    }
    app.set_appearance_mode(QStringLiteral("Light"));
    // Light uses gray50 and dark gray55 from the X11 colour names.
    QCOMPARE(app.plan_lbl->palette().color(QPalette::WindowText), x11_color("gray50"));
    app.set_appearance_mode(QStringLiteral("Dark"));
    QCOMPARE(app.plan_lbl->palette().color(QPalette::WindowText), x11_color("gray55"));
}

void WindowTest::emoji_in_colour()
{
    App app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QVERIFY(app.status_icon_lbl->font().families().contains(QStringLiteral("Noto Color Emoji")));
    for (const char *icon : {"⌛", "🔍", "✅", "⚠️", "❌"}) {
        app._set_status(QString::fromUtf8(icon), QStringLiteral("x"));
        // Each status icon must render at least one saturated, opaque pixel.
        QVERIFY2(has_colour(app.status_icon_lbl->grab().toImage()), icon);
    }
}

void WindowTest::qt_dialogs_in_spanish()
{
    // start_up must install Qt's own translations, so the two standard strings come out in
    // Spanish.
    start_up(*qApp);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("Abrir"));
}

void WindowTest::system_scheme_data()
{
    QTest::addColumn<uint>("scheme");
    QTest::addColumn<bool>("old_portal");
    QTest::addColumn<bool>("palette_dark");
    QTest::addColumn<bool>("dark");

    QTest::newRow("dark") << 1u << false << false << true;
    QTest::newRow("light over a dark palette") << 2u << false << true << false;
    QTest::newRow("no preference: the palette") << 0u << false << true << true;
    QTest::newRow("dark, portal without ReadOne") << 1u << true << false << true;
    QTest::newRow("light, portal without ReadOne") << 2u << true << true << false;
}

void WindowTest::system_scheme()
{
    QFETCH(uint, scheme);
    QFETCH(bool, old_portal);
    QFETCH(bool, palette_dark);
    QFETCH(bool, dark);
    if (bus_address_.isEmpty())
        QSKIP("no dbus-daemon to run a private bus");

    const QPalette saved = QApplication::palette();
    // The palette is set before the watcher exists, since with no preference the watcher goes by
    // the palette.
    QApplication::setPalette(palette_of_lightness(palette_dark));

    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // The data tag keeps each row's connection names apart.
    const PortalOnBus portal(bus_address_, QStringLiteral("portal ") + tag, scheme, old_portal);
    QVERIFY(portal.registered());

    SystemScheme watcher(QDBusConnection::connectToBus(bus_address_, QStringLiteral("client ") + tag));
    QSignalSpy changed(&watcher, &SystemScheme::changed);
    // changed fires only when the portal's answer differs from the palette's lightness, once; with
    // no preference no signal is expected.
    if (dark != palette_dark)
        QTRY_COMPARE(changed.size(), 1);
    QTRY_COMPARE(watcher.dark(), dark);

    // The client is disconnected by name; the portal goes when it leaves scope.
    QDBusConnection::disconnectFromBus(QStringLiteral("client ") + tag);
    QApplication::setPalette(saved);
}

void WindowTest::follows_desktop_live()
{
    if (bus_address_.isEmpty())
        QSKIP("no dbus-daemon to run a private bus");
    const PortalOnBus portal(bus_address_, QStringLiteral("live portal"), 2);
    QVERIFY(portal.registered());
    const QDBusConnection &portal_bus = portal.bus();

    auto *scheme = new SystemScheme(QDBusConnection::connectToBus(bus_address_, QStringLiteral("live client")));
    App app(scheme);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    // A new window follows the system by default.
    QCOMPARE(app.appearance_menu->currentText(), QStringLiteral("System"));
    QTRY_VERIFY(!app.dark_mode());

    announce(portal_bus, 1);
    QTRY_VERIFY(app.dark_mode());
    // Pixel (60, 65) of the drop zone shows the dark fill once the scheme changes live.
    QTRY_COMPARE(app.drop_zone->grab().toImage().pixelColor(60, 65), QColor("#262626"));

    // An explicit choice wins over the desktop, until "System" again.
    app.appearance_menu->setCurrentText(QStringLiteral("Light"));
    QVERIFY(!app.dark_mode());
    QCOMPARE(app.drop_zone->grab().toImage().pixelColor(60, 65), QColor("#F5F5F5"));
    app.appearance_menu->setCurrentText(QStringLiteral("System"));
    QVERIFY(app.dark_mode());

    // Other settings of the portal are not ours.
    QDBusMessage other = QDBusMessage::createSignal(kPath, kSettings, QStringLiteral("SettingChanged"));
    other << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("accent-color")
          << QVariant::fromValue(QDBusVariant(QVariant::fromValue(2u)));
    QVERIFY(portal_bus.send(other));
    announce(portal_bus, 2);
    QTRY_VERIFY(!app.dark_mode());
}

void WindowTest::desktop_scheme_on_session_bus()
{
    if (bus_address_.isEmpty())
        QSKIP("no dbus-daemon to run a private bus");
    const PortalOnBus portal(bus_address_, QStringLiteral("session portal"), 1);
    QVERIFY(portal.registered());

    // The scheme of a window made as the program makes it, on the session
    // bus that start-up connected to on a worker.
    start_up(*qApp);
    App app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QTRY_VERIFY(app.dark_mode());
    announce(portal.bus(), 2);
    QTRY_VERIFY(!app.dark_mode());
}

void WindowTest::palette_fallback()
{
    // No bus at all, as under a bare X server.
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(palette_of_lightness(false));
    // A connection name never connected, so the watcher has no portal and must follow the palette.
    auto *scheme = new SystemScheme(QDBusConnection(QStringLiteral("no such bus")));
    App app(scheme);
    QVERIFY(!app.dark_mode());
    QApplication::setPalette(palette_of_lightness(true));
    // The watcher follows later palette changes too, in both directions.
    QTRY_VERIFY(app.dark_mode());
    QApplication::setPalette(saved);
    QTRY_VERIFY(!app.dark_mode());
}

void WindowTest::windows_share_the_screen_data()
{
    QTest::addColumn<QRect>("region");
    // Each region is where windows may go; 720p starts 27 px down and the last one starts 600 px
    // right.
    QTest::newRow("full HD") << QRect(0, 0, 1920, 1050);
    QTest::newRow("laptop") << QRect(0, 0, 1366, 738);
    QTest::newRow("720p") << QRect(0, 27, 1280, 693);
    QTest::newRow("XGA") << QRect(0, 0, 1024, 740);
    QTest::newRow("SVGA") << QRect(0, 0, 800, 572);
    QTest::newRow("portrait") << QRect(0, 0, 768, 996);
    QTest::newRow("narrow portrait") << QRect(0, 0, 480, 780);
    QTest::newRow("right of the main window") << QRect(600, 0, 1320, 1050);
}

// The review and the preview as they open, with a window manager's frame.
void WindowTest::windows_share_the_screen()
{
    QFETCH(QRect, region);
    // An 8 px wide, 34 px high frame is added to every preferred and minimum size.
    const QSize frame(8, 34);
    const QSize review_min = GlyphWindow::kMinimum + frame, preview_min = FindingPreview::kMinimum + frame;
    // The region, then the preferred and minimum sizes of the review and of the preview; first is
    // the review, second the preview.
    const PairPlace at = share_region(region, QSize(900, 620) + frame, review_min, QSize(900, 700) + frame, preview_min);
    QVERIFY(!at.first.intersects(at.second));
    QVERIFY(region.contains(at.first) && region.contains(at.second));
    QVERIFY(at.first.width() >= review_min.width() && at.first.height() >= review_min.height());
    QVERIFY(at.second.width() >= preview_min.width() && at.second.height() >= preview_min.height());
    // Beside each other wherever both fit so.
    if (review_min.width() + preview_min.width() + 12 <= region.width())
        QCOMPARE(at.first.top(), at.second.top());
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
