// The window's states, the ways into them, and what may leave them.

#include "ui_fixture.h"

#include "ui/file_picker.h"
#include "ui/size_text.h"
#include "ui/start_up.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace orvessa;
using namespace orvessa::uitest;

namespace {

// The status text of an idle window, and the clean button's label in every state except Nothing
// found and Cleaned, as the rows of states_data expect them.
const QString kIdle = QStringLiteral("Selecciona un PDF para comenzar");
const QString kClean = QStringLiteral("✦  Limpiar PDF");

// These are the states in which the window holds an output path. In each of them states() expects
// the input path with its last four characters replaced by "_clean.pdf". In every other state it
// expects no output path.
bool has_output(State s)
{
    return s == State::Cleaning || s == State::Cleaned || s == State::CleanFailed;
}

} // namespace

// Takes the URLs that QDesktopServices would hand to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL passed to open, in order. open_output expects one entry per click that hands the
    // file on.
    QList<QUrl> urls;
public Q_SLOTS:
    // This slot's name is the one given to QDesktopServices::setUrlHandler in open_output, so it
    // must keep that name and take one QUrl.
    void open(const QUrl &url) { urls.append(url); }
};

// QtTest runs each private slot as a test function. Each name_data slot supplies the rows, and its
// partner runs once per row, reading them with QFETCH.
class WorkflowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void states_data();
    void states();
    void refused_drop_data();
    void refused_drop();
    void drop_texts_data();
    void drop_texts();
    void awkward_names_data();
    void awkward_names();
    void drop_events();
    void file_argument_data();
    void file_argument();
    void second_load_after_clean();
    void stale_results_dropped();
    void cancelled_workers_end_without_a_file();
    void clean_message_data();
    void clean_message();
    void open_output();
    void unreadable_size_data();
    void unreadable_size();
    void window_gone_mid_work_data();
    void window_gone_mid_work();
    // QtTest calls this after every test function, including one that failed or returned early.
    void cleanup() { settle(); }
};

void WorkflowTest::states_data()
{
    // There is one row per state. Each column holds what the window must show there: whether the
    // info bar, progress bar and results are placed, the three stat values joined by spaces, the
    // clean button's text and whether it is enabled, the status icon and text, and whether Abrir
    // is placed.
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("info");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("results");
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("status");  // a failure's text is the engine's: only its start is fixed
    QTest::addColumn<bool>("open");

    // These are the stat values expected for the fixture's report: count, pages and type, joined
    // by single spaces. The same 12 appears in the Findings and Cleaned status texts.
    const QString found = QStringLiteral("12 3 U+FFFD");
    QTest::newRow("Idle") << State::Idle << false << false << false << QStringLiteral("— — —") << kClean
                          << false << QString() << kIdle << false;
    QTest::newRow("Scanning") << State::Scanning << true << true << false << QStringLiteral("… … …") << kClean
                              << false << QStringLiteral("⌛") << QStringLiteral("Analizando PDF…") << false;
    QTest::newRow("Nothing found") << State::NothingFound << true << false << true << QStringLiteral("0 0 —")
                                   << QStringLiteral("Sin símbolos que eliminar") << false << QStringLiteral("✅")
                                   << QStringLiteral("El PDF ya está limpio, no hay nada que corregir") << false;
    QTest::newRow("Findings") << State::Findings << true << false << true << found << kClean << true
                              << QStringLiteral("🔍") << QStringLiteral("12 símbolo(s) detectados en 3 página(s)")
                              << false;
    // A failed scan keeps the scanning placeholders in the stat cards, even though the cards
    // themselves are no longer placed.
    QTest::newRow("Scan failed") << State::ScanFailed << true << false << false << QStringLiteral("… … …")
                                 << kClean << false << QStringLiteral("❌") << QStringLiteral("Error: ") << false;
    QTest::newRow("Cleaning") << State::Cleaning << true << true << true << found << kClean << false
                              << QStringLiteral("⌛") << QStringLiteral("Aplicando correcciones…") << false;
    // Only Cleaned turns the clean button into the way to another file, enables it and places
    // Abrir. "report_clean.pdf" is the output name derived from the fixture's report.
    QTest::newRow("Cleaned") << State::Cleaned << true << false << true << found
                             << QStringLiteral("✦  Abrir otro PDF") << true << QStringLiteral("✅")
                             << QStringLiteral("12 símbolo(s) eliminados  →  report_clean.pdf") << true;
    // A failed clean keeps the findings on view but disables the button, so the same clean cannot
    // be started again from here.
    QTest::newRow("Clean failed") << State::CleanFailed << true << false << true << found << kClean << false
                                  << QStringLiteral("❌") << QStringLiteral("Error: ") << false;
}

void WorkflowTest::states()
{
    QFETCH(State, state);
    QFETCH(bool, info);
    QFETCH(bool, running);
    QFETCH(bool, results);
    QFETCH(QString, values);
    QFETCH(QString, button);
    QFETCH(bool, enabled);
    QFETCH(QString, icon);
    QFETCH(QString, status);
    QFETCH(bool, open);

    testing::TempDir dir;
    App app;
    enter(app, state, dir);
    // enter reports its own failures through QTest. The test stops here so the checks below do not
    // read a window that never reached the state.
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(placed(app.info_bar), info);
    if (info) {
        // The info bar shows the input's file name. Its size text is checked only while the file
        // exists.
        const QFileInfo file(*app.pdf_path);
        QCOMPARE(app.info_name->text(), file.fileName());
        if (file.exists())  // a failed clean's input is gone
            QCOMPARE(app.info_meta->text(), size_text(static_cast<std::uintmax_t>(file.size())));
    }
    QCOMPARE(placed(app.progress), running);
    QCOMPARE(app.progress_running(), running);
    QCOMPARE(placed(app.stats_frame), results);
    QCOMPARE(placed(app.table), results);
    // The three stat labels are joined with one space each, in the same form as the values column.
    QCOMPARE(QStringList({app.stat_count->text(), app.stat_pages->text(), app.stat_type->text()}).join(u' '),
             values);
    QCOMPARE(app.clean_btn->text(), button);
    QCOMPARE(app.clean_btn->isEnabled(), enabled);
    QCOMPARE(app.status_icon_lbl->text(), icon);
    // A failure's text comes from the engine. Only the "Error: " prefix is fixed, and something
    // must follow it.
    if (icon == QStringLiteral("❌")) {
        QVERIFY2(app.status_lbl->text().startsWith(status) && app.status_lbl->text().size() > status.size(),
                 qPrintable(app.status_lbl->text()));
    } else {
        QCOMPARE(app.status_lbl->text(), status);
    }
    QCOMPARE(placed(app.open_btn), open);

    // Every state except Idle has a loaded input path.
    QCOMPARE(app.pdf_path.has_value(), state != State::Idle);
    if (has_output(state)) {
        const QString in = *app.pdf_path;
        // For example, "/tmp/x/report.pdf" loses its last four characters to "/tmp/x/report", and
        // the expected output is "/tmp/x/report_clean.pdf".
        QCOMPARE(app.output_path.value_or(QString()), in.left(in.size() - 4) + QStringLiteral("_clean.pdf"));
    } else {
        QVERIFY(!app.output_path);
    }
    // The output is scanned again with the same analysis the window uses.
    if (state == State::Cleaned) {
        // The window handed its findings to the clean: none is left.
        QVERIFY(analyze_pdf(app.output_path->toStdString()).empty());
    }
}

void WorkflowTest::refused_drop_data()
{
    QTest::addColumn<State>("state");
    // There is one row per state, each named by state_name.
    for (State s : all_states())
        QTest::newRow(qPrintable(state_name(s))) << s;
}

void WorkflowTest::refused_drop()
{
    QFETCH(State, state);
    testing::TempDir dir;
    App app;
    enter(app, state, dir);
    if (QTest::currentTestFailed())
        return;

    // The window is compared before and after the refused drop, while the status line is checked
    // on its own. The refusal replaces the status icon and text, and hides Abrir even in Cleaned.
    const QStringList before = snapshot(app);
    app._on_drop(QStringLiteral("/docs/notes.txt"));
    QCOMPARE(snapshot(app), before);
    QCOMPARE(app.status_icon_lbl->text(), QStringLiteral("⚠️"));
    QCOMPARE(app.status_lbl->text(), QStringLiteral("Solo se admiten archivos .pdf"));
    QVERIFY(!placed(app.open_btn));

    // Work under way goes on to its end.
    if (state == State::Scanning)
        QTRY_COMPARE(app.status_icon_lbl->text(), QStringLiteral("🔍"));
    // A refused drop does not stop work under way: a scan still ends with the findings icon, and a
    // clean still ends by placing Abrir. Both are waited for within QTRY's timeout.
    if (state == State::Cleaning)
        QTRY_VERIFY(placed(app.open_btn));
}

void WorkflowTest::drop_texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("loaded");  // empty: refused

    // Each row traces the parsing _on_drop must do. Surrounding blanks and line breaks are
    // trimmed, enclosing braces (nested ones too) or a stray closing brace are removed, and ".pdf"
    // is matched at the end of the name without regard to case, so "/docs/report.pdf.txt" is
    // refused.
    QTest::newRow("braces") << "{/data/My Files/report.pdf}" << "/data/My Files/report.pdf";
    QTest::newRow("upper case, line break") << "/docs/REPORT.PDF\n" << "/docs/REPORT.PDF";
    QTest::newRow("blanks, then nested braces") << "  {{/a/b.Pdf}}\t" << "/a/b.Pdf";
    QTest::newRow("stray closing brace") << "/a/b.pdf}" << "/a/b.pdf";
    QTest::newRow("not a pdf") << "/docs/notes.txt" << "";
    QTest::newRow("pdf inside the name only") << "/docs/report.pdf.txt" << "";
    QTest::newRow("empty") << "" << "";
}

void WorkflowTest::drop_texts()
{
    QFETCH(QString, text);
    QFETCH(QString, loaded);
    App app;
    app._on_drop(text);
    // A refused text loads nothing and leaves the refusal message.
    if (loaded.isEmpty()) {
        QVERIFY(!app.pdf_path);
        QCOMPARE(app.status_lbl->text(), QStringLiteral("Solo se admiten archivos .pdf"));
    } else {
        // The path is taken even though no such file exists, and the load then fails when it reads
        // the file's size.
        QCOMPARE(app.pdf_path.value_or(QString()), loaded);
        // No such file here: the size cannot be read.
        QCOMPARE(app.status_icon_lbl->text(), QStringLiteral("❌"));
    }
}

void WorkflowTest::awkward_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("way");
    // The names carry blanks, non-ASCII letters, quotes, a semicolon, a shell substitution, a
    // leading dash and an upper-case extension. Each is crossed with the four ways a file can
    // arrive, giving 28 rows.
    const char *names[] = {"with blanks.pdf", "ñandú émigré.pdf", "quo\"te's.pdf", "semi;colon.pdf",
                           "$(touch pwned).pdf", "-leading dash.pdf", "UPPER.PDF"};
    // "argument" and "url": as "orvessa FILE" gets it from a shell and
    // from a desktop that passes a URL.
    for (const char *name : names)
        for (const char *way : {"drop", "picker", "argument", "url"})
            QTest::addRow("%s %s", way, name) << QString::fromUtf8(name) << QString::fromLatin1(way);
}

void WorkflowTest::awkward_names()
{
    QFETCH(QString, name);
    QFETCH(QString, way);
    testing::TempDir dir;
    // The report is written under the awkward name itself, so every way in must carry that exact
    // name through to the file.
    const QString path = write_report(dir, name.toStdString());
    App app;
    if (way == QLatin1String("drop")) {
        // The path is wrapped in braces and a line break, which drop_texts shows are stripped
        // again.
        app._on_drop(QLatin1Char('{') + path + QStringLiteral("}\n"));
    } else if (way == QLatin1String("picker")) {
        // The next pick_file receives this name as the dialog's answer. An empty name stands for a
        // cancelled dialog, as second_load_after_clean uses it.
        file_picker::set_next_file_name(path);
        app.pick_file();
    } else {
        // The URL form percent-encodes the name, and file_argument must turn both forms back into
        // the same local path.
        const QString given = way == QLatin1String("url") ? QUrl::fromLocalFile(path).toString() : path;
        const std::optional<QString> file = orvessa::file_argument({QStringLiteral("orvessa"), given});
        QCOMPARE(file.value_or(QString()), path);
        app.open_file(*file);
    }
    // The name must reach the info bar unchanged, then survive a full scan and clean.
    QCOMPARE(app.info_name->text(), name);
    QTRY_COMPARE(app.status_icon_lbl->text(), QStringLiteral("🔍"));
    app.clean_btn->click();
    QTRY_COMPARE(app.status_icon_lbl->text(), QStringLiteral("✅"));
    QVERIFY(QFileInfo::exists(app.output_path.value_or(QString())));
    // Nothing in a name is ever run.
    QVERIFY(!QFileInfo::exists(QString::fromStdString(dir.file("pwned"))));
    // This is checked both beside the report and in the current directory, where running "$(touch
    // pwned).pdf" as a command would have left its file.
    QVERIFY(!QFileInfo::exists(QStringLiteral("pwned")));
}

void WorkflowTest::file_argument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");  // empty: none
    // Relative arguments are resolved against the current directory, with ".." collapsed:
    // "b/../informe.pdf" becomes here + "/informe.pdf".
    const QString here = QDir::currentPath();
    QTest::newRow("none") << QStringList{"orvessa"} << QString();
    QTest::newRow("absolute") << QStringList{"orvessa", "/a/b/informe.pdf"} << QStringLiteral("/a/b/informe.pdf");
    QTest::newRow("relative") << QStringList{"orvessa", "b/../informe.pdf"} << here + QStringLiteral("/informe.pdf");
    QTest::newRow("url") << QStringList{"orvessa", "file:///a/b/mi%20a%C3%B1o.pdf"}
                         << QStringLiteral("/a/b/mi año.pdf");
    // Only the first file argument is taken. Options starting with "--" are skipped, and after
    // "--" even a name starting with "-" is a file. A colon inside a path does not make it a URL.
    QTest::newRow("first of two") << QStringList{"orvessa", "/a/uno.pdf", "/a/dos.pdf"} << QStringLiteral("/a/uno.pdf");
    QTest::newRow("after --") << QStringList{"orvessa", "--", "-x.pdf"} << here + QStringLiteral("/-x.pdf");
    QTest::newRow("unknown option") << QStringList{"orvessa", "--zzz", "/a/x.pdf"} << QStringLiteral("/a/x.pdf");
    QTest::newRow("colon is no scheme") << QStringList{"orvessa", "/a/b:c.pdf"} << QStringLiteral("/a/b:c.pdf");
}

void WorkflowTest::file_argument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QCOMPARE(orvessa::file_argument(arguments).value_or(QString()), file);
}

void WorkflowTest::drop_events()
{
    // The lambda sends a drag-enter and then a drop to the target, and returns whether the enter
    // was accepted.
    const auto drop = [](QWidget *target, QMimeData *mime) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        return enter.isAccepted();
    };

    App app;
    QVERIFY(app.drop_zone->acceptDrops());
    // Only the drop zone takes drops. Neither the window itself nor any other child may, so a drop
    // elsewhere cannot load a file.
    for (QWidget *w : app.findChildren<QWidget *>())
        QVERIFY2(w == app.drop_zone || !w->acceptDrops(), qPrintable(w->objectName()));
    QVERIFY(!app.acceptDrops());

    // A file list: the first file, as a local path.
    QMimeData files;
    // From a list of URLs, only the first is loaded, converted to a local path with its blanks
    // kept.
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/data/My Files/a b.pdf")),
                   QUrl::fromLocalFile(QStringLiteral("/data/second.pdf"))});
    QVERIFY(drop(app.drop_zone, &files));
    QCOMPARE(app.pdf_path.value_or(QString()), QStringLiteral("/data/My Files/a b.pdf"));

    // A text: taken as it comes, then trimmed.
    QMimeData text;
    // Dropped text is trimmed before loading, and its upper-case extension is still accepted.
    text.setText(QStringLiteral("  /docs/Report.PDF \n"));
    QVERIFY(drop(app.drop_zone, &text));
    QCOMPARE(app.pdf_path.value_or(QString()), QStringLiteral("/docs/Report.PDF"));

    // Without the drop facility the zone takes nothing, and still says so.
    App::_DND = false;
    // _DND is static and is read when each App builds its drop zone. It is set to false for this
    // one construction only and restored before any other App is made.
    App plain;
    App::_DND = true;
    QVERIFY(!plain.drop_zone->acceptDrops());
    // The hint text stays the same whether or not the zone can take drops.
    QCOMPARE(plain.drop_zone->findChild<QLabel *>(QStringLiteral("drop_hint"))->text(),
             QStringLiteral("Arrastra tu PDF aquí"));
}

void WorkflowTest::second_load_after_clean()
{
    testing::TempDir dir;
    App app;
    enter(app, State::Cleaned, dir);
    if (QTest::currentTestFailed())
        return;

    // A cancelled dialog leaves the window as it was.
    const QStringList cleaned = snapshot(app);
    file_picker::set_next_file_name(QString());
    // In Cleaned the clean button opens another file through the picker. With an empty answer
    // nothing in the window changes and Abrir stays.
    app.clean_btn->click();
    QCOMPARE(snapshot(app), cleaned);
    QVERIFY(placed(app.open_btn));

    file_picker::set_next_file_name(write_report(dir, "second.pdf"));
    app.clean_btn->click();
    // Loading a second file resets everything tied to the first before its scan ends: the button
    // label, the disabled button, the results, Abrir and the output path.
    QCOMPARE(app.pdf_path.value_or(QString()), QString::fromStdString(dir.file("second.pdf")));
    QCOMPARE(app.clean_btn->text(), kClean);
    QVERIFY(!app.clean_btn->isEnabled());
    QVERIFY(!placed(app.open_btn));
    QVERIFY(!placed(app.stats_frame));
    QVERIFY(!placed(app.table));
    QVERIFY(!app.output_path);
    QTRY_COMPARE(app.status_icon_lbl->text(), QStringLiteral("🔍"));

    // The button cleans again.
    app.clean_btn->click();
    // The clean's running status is set at once by the click. Its end is then waited for, and the
    // output name is derived from second.pdf.
    QCOMPARE(app.status_lbl->text(), QStringLiteral("Aplicando correcciones…"));
    QTRY_COMPARE(app.status_lbl->text(), QStringLiteral("12 símbolo(s) eliminados  →  second_clean.pdf"));
}

void WorkflowTest::stale_results_dropped()
{
    testing::TempDir dir;
    App app;

    // Two loads in a row: A's scan ends when it ends, B's result stands.
    app._on_drop(write_report(dir, "a.pdf"));
    // Results carry the load id they were started for. This id is kept so that A's results can be
    // delivered again below, after B has replaced it.
    const quint64 a = app.load_id();
    // Shared: A's worker lets go of its flag when it ends.
    const auto a_cancel = app.scan_cancel_flag();
    QVERIFY(a_cancel && !a_cancel->load());
    app._on_drop(write_clean(dir, "b.pdf"));
    // Dropping B sets A's shared flag, and B gets a fresh flag that is still false.
    QVERIFY(a_cancel->load());  // B's load stops A's scan
    QVERIFY(!app.scan_cancel_flag()->load());
    settle();
    // b.pdf is written without symbols, so the window ends in Nothing found with no findings.
    QCOMPARE(app.status_lbl->text(), QStringLiteral("El PDF ya está limpio, no hay nada que corregir"));
    QCOMPARE(app.info_name->text(), QStringLiteral("b.pdf"));
    QVERIFY(app.findings.empty());

    // Late results of A, of every kind, change nothing.
    const QStringList b_state = snapshot(app) << app.status_lbl->text();
    // The scan result, scan error and clean result all carry A's id, so each must be ignored.
    app._done_analysis(synthetic_findings(5), a);
    app._show_error(QStringLiteral("boom"), a);
    app._done_clean(CleanReport{5, 0, {}, {}}, QStringLiteral("/x/a_clean.pdf"), a);
    QCOMPARE(snapshot(app) << app.status_lbl->text(), b_state);
    QVERIFY(!placed(app.open_btn));

    // A clean's late result once the next file is loading.
    enter(app, State::Cleaning, dir);
    // The id of the load whose clean is still running when c.pdf arrives.
    const quint64 cleaning = app.load_id();
    app._on_drop(write_clean(dir, "c.pdf"));
    settle();
    QVERIFY(app.load_id() != cleaning);
    QCOMPARE(app.info_name->text(), QStringLiteral("c.pdf"));
    // The window shows c's scan, not the earlier clean's result: no Abrir, and the Nothing found
    // label.
    QCOMPARE(app.clean_btn->text(), QStringLiteral("Sin símbolos que eliminar"));
    QVERIFY(!placed(app.open_btn));
}

void WorkflowTest::cancelled_workers_end_without_a_file()
{
    testing::TempDir dir;
    const std::string in = write_report(dir).toStdString();
    // A flag that is already set makes both workers stop before producing anything.
    const std::atomic<bool> cancelled{true};
    const auto scan = App::_run_analysis(in, &cancelled);
    QCOMPARE(QString::fromStdString(std::get<std::string>(scan)), QStringLiteral("cancelado"));
    const auto clean = App::_run_clean(in, dir.file("report_clean.pdf"), synthetic_findings(3), &cancelled);
    QVERIFY(std::holds_alternative<std::string>(clean));
    // The directory, hidden files included, still holds only the input report: no output and no
    // temporary file.
    QCOMPARE(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void WorkflowTest::clean_message_data()
{
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("status");

    // Any remaining symbol turns the icon to a warning and appends "  ·  N sin eliminar". Only the
    // output's file name is shown, not its folder.
    QTest::newRow("all removed") << 12 << 0 << "✅" << "12 símbolo(s) eliminados  →  report_clean.pdf";
    QTest::newRow("some remain") << 10 << 2 << "⚠️"
                                 << "10 símbolo(s) eliminados  →  report_clean.pdf  ·  2 sin eliminar";
    QTest::newRow("none removed") << 0 << 3 << "⚠️" << "0 símbolo(s) eliminados  →  report_clean.pdf  ·  3 sin eliminar";
}

void WorkflowTest::clean_message()
{
    QFETCH(int, removed);
    QFETCH(int, remaining);
    QFETCH(QString, icon);
    QFETCH(QString, status);
    App app;
    // The fresh window's own load id is passed so that the result is accepted. The output path
    // need not exist for the message.
    app._done_clean(CleanReport{removed, remaining, {}, {}}, QStringLiteral("/docs/report_clean.pdf"), app.load_id());
    QCOMPARE(app.status_icon_lbl->text(), icon);
    QCOMPARE(app.status_lbl->text(), status);
    QVERIFY(placed(app.open_btn));
}

void WorkflowTest::open_output()
{
    testing::TempDir dir;
    App app;
    enter(app, State::Cleaned, dir);
    if (QTest::currentTestFailed())
        return;

    UrlCatcher desktop;
    // Every file URL that QDesktopServices opens is routed to the catcher's open slot instead of
    // the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    app.open_btn->click();
    // One click hands on exactly one URL: the output file's.
    QCOMPARE(desktop.urls, QList<QUrl>({QUrl::fromLocalFile(*app.output_path)}));

    // Gone from the disk: nothing is handed on.
    QFile::remove(*app.output_path);
    app.open_btn->click();
    // With the output removed, the click hands nothing on, so the count stays at one.
    QCOMPARE(desktop.urls.size(), 1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void WorkflowTest::unreadable_size_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("status");
    // A missing file and a folder get different messages, both naming only the file.
    QTest::newRow("missing") << "gone.pdf" << false << "Error: no se encuentra el archivo gone.pdf";
    QTest::newRow("a folder") << "folder.pdf" << true << "Error: folder.pdf no es un archivo";
}

void WorkflowTest::unreadable_size()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(QString, status);
    testing::TempDir dir;
    const QString path = QString::fromStdString(dir.file(name.toStdString()));
    // The folder row creates a directory at the path, so the name exists but is not a file.
    if (folder)
        QVERIFY(QDir().mkpath(path));

    App app;
    // Starting from Findings shows that the failed load also clears the previous file's results.
    enter(app, State::Findings, dir);
    if (QTest::currentTestFailed())
        return;
    app._on_drop(path);
    // No worker is started when the size cannot be read.
    QCOMPARE(App::workers_running(), 0);
    QCOMPARE(app.status_icon_lbl->text(), QStringLiteral("❌"));
    QCOMPARE(app.status_lbl->text(), status);
    QCOMPARE(app.info_name->text(), name);
    QVERIFY(!app.progress_running());
    QVERIFY(!placed(app.progress));
    QVERIFY(!app.clean_btn->isEnabled());
    QVERIFY(!placed(app.stats_frame));
    QVERIFY(app.findings.empty());
}

void WorkflowTest::window_gone_mid_work_data()
{
    QTest::addColumn<State>("state");
    QTest::newRow("scanning") << State::Scanning;
    QTest::newRow("cleaning") << State::Cleaning;
}

void WorkflowTest::window_gone_mid_work()
{
    QFETCH(State, state);
    testing::TempDir dir;
    // The window is held in a unique_ptr so it can be destroyed while its worker is still running.
    auto app = std::make_unique<App>();
    enter(*app, state, dir);
    QVERIFY(app->progress_running());
    app.reset();
    // Closing stops the worker at once, and it leaves no temporary file.
    const auto start = std::chrono::steady_clock::now();
    // stop_workers is given two seconds but must return true in under one, showing that closing
    // the window cancelled the worker.
    QVERIFY(App::stop_workers(std::chrono::seconds(2)));
    QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(1));
    const QStringList left = QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden);
    // Any file left with ".orvessa-tmp" in its name is listed in the failure message.
    QVERIFY2(left.filter(QStringLiteral(".orvessa-tmp")).isEmpty(), qPrintable(left.join(' ')));
    // The worker's result finds no window and is let go.
    settle();
}

// QTEST_MAIN provides main and runs every test slot. The .moc include is needed because this file
// defines Q_OBJECT classes.
QTEST_MAIN(WorkflowTest)
#include "workflow_test.moc"
