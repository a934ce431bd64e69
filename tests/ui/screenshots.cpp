// Renders the README's pictures of the window from a fixture PDF:
//   ui_screenshots OUT_DIR [--all | --fixture | --lies]
// --all adds the other states, for looking them over; --fixture only
// writes the PDF to OUT_DIR, to walk the window by hand; --lies draws the
// window with fonts whose text is not what they print.
//   ui_screenshots --show PDF [dark] [preview] [text] [edit]
// loads PDF, waits for its plan, opens its glyphs and, when asked, the
// first one's occurrences (with the repaired text over them) or its text's
// field, and stays until the windows are closed: to look at a real file on
// a screen.

#include "pdf_writer.h"
#include "repair_fixture.h"
#include "ui/app_window.h"
#include "ui/finding_preview.h"
#include "ui/glyph_images.h"
#include "ui/glyph_model.h"
#include "ui/glyph_window.h"
#include "ui/start_up.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTableView>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QThread>

#include <cstdio>
#include <functional>
#include <optional>

using namespace orvessa;

namespace {

// Polls done, processing events for up to 20 ms and sleeping 5 ms between checks. Returns false
// once the deadline passes while done is still false. The default deadline is 10 seconds.
bool wait_for(const std::function<bool()> &done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void save(QWidget &window, const QString &dir, const QString &name)
{
    // Pending events run first, so a change of appearance or size is painted before the grab.
    QCoreApplication::processEvents();
    const QString path = QDir(dir).filePath(name);
    // A failed write is only reported on stderr; the caller carries on.
    if (!window.grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

struct Line {
    // Whether the line starts with a bullet drawn in the symbol font.
    bool bullet;
    std::u32string text;
};

// A report as a word processor writes it: its accents and its bullets
// print, and its text layer reads them as U+FFFD and private use.
uitest::BrokenPdf report_pdf()
{
    // Each page takes the six lines in turn, starting at a different one: page p starts at line p.
    const Line lines[] = {
        {false, U"Resumen de gestión del trimestre"}, {true, U"Ventas netas: 1.245.000 €"},
        {true, U"Margen bruto del 41 %"},           {false, U"Evolución de los gastos de personal"},
        {true, U"Contratación en el área técnica"}, {false, U"Notas al cierre del período"},
    };
    uitest::BrokenPdf pdf;
    for (int page = 0; page < 4; ++page) {
        auto &runs = pdf.pages.emplace_back();
        for (int i = 0; i < 6; ++i) {
            const Line &line = lines[(i + page) % 6];
            const double y = 720.0 - 22 * i - 9 * page;
            if (line.bullet)
                runs.push_back({72, y, 12, uitest::FixtureFont::symbol, U"•"});
            // Text after a bullet is indented to x = 86, leaving room for the bullet drawn at 72.
            runs.push_back({line.bullet ? 86.0 : 72.0, y, 12, uitest::FixtureFont::helvetica, line.text});
        }
    }
    // Only the characters in these maps are misread, so they are also the only ones fixture_plan
    // turns into findings.
    pdf.helvetica_reads = {{U'ó', U'\uFFFD'}, {U'é', U'\uFFFD'}, {U'í', U'\uFFFD'}, {U'€', U'\uE000'}};
    pdf.symbol_reads = {{U'•', U'\uF0B7'}};
    return pdf;
}

std::string write_report(const std::string &dir)
{
    const std::string path = dir + "/informe-trimestral.pdf";
    report_pdf().save(path);
    return path;
}

// What a planner that knows the fixture makes of it: each corrupt glyph in
// drawing order, which is the scan's order here.
std::optional<RepairPlan> fixture_plan(std::size_t findings)
{
    const uitest::BrokenPdf pdf = report_pdf();
    RepairPlan plan;
    for (const auto &runs : pdf.pages)
        for (const uitest::BrokenRun &run : runs) {
            const bool symbol = run.font == uitest::FixtureFont::symbol;
            const auto &reads = symbol ? pdf.symbol_reads : pdf.helvetica_reads;
            for (const char32_t c : run.text) {
                if (!reads.contains(c))
                    continue;
                PlannedFinding f;
                f.text = std::u32string(1, c);
                f.source = symbol ? RepairSource::symbol_table : RepairSource::glyph_name;
                plan.findings.push_back(f);
            }
        }
    // A count different from the scan's means the two orders cannot be matched one to one. The
    // caller gets nothing rather than a misaligned plan.
    if (plan.findings.size() != findings)
        return std::nullopt;
    return plan;
}

int show_file(QApplication &qapp, const QString &pdf, bool dark, bool preview, bool text, bool edit)
{
    start_up(qapp);
    App app;
    // The mode is chosen before the window is shown.
    app.appearance_menu->setCurrentText(dark ? QStringLiteral("Dark") : QStringLiteral("Light"));
    app.show();
    QElapsedTimer clock;
    clock.start();
    app._on_drop(pdf);
    // Waits up to ten minutes for a real file's scan and plan. Both a timeout and a missing plan
    // end with status 1.
    if (!wait_for([&] { return !app.progress_running() && !app.planning(); }, 600000))
        return 1;
    std::fprintf(stderr, "planned in %lld ms: %s\n", clock.elapsed(), qPrintable(app.plan_lbl->text()));
    if (!app.plan)
        return 1;
    clock.restart();
    // Opens the glyph window. The event pass that follows lets it fill before its count is
    // printed.
    app.do_review();
    QCoreApplication::processEvents();
    std::fprintf(stderr, "glyph window opened in %lld ms: %s\n", clock.elapsed(),
                 qPrintable(app.glyph_window->count_lbl->text()));
    // Options that act on the first glyph are skipped when the model has no rows.
    if (preview && app.glyph_window->model()->rowCount() > 0) {
        app._show_occurrences(app.glyph_window->model()->row_at(0).glyph.occurrences);
        // The repaired-text overlay is on only when "text" was given.
        app.preview->repaired_text_check->setChecked(text);
    }
    if (edit && app.glyph_window->model()->rowCount() > 0)
        app.glyph_window->glyph_table->setCurrentIndex(app.glyph_window->model()->index(0, GlyphModel::kText));
    // Returns only after the windows are closed.
    return QApplication::exec();
}

// A notice whose font lies ("Jogpsnf" for "Informe"), with flagged letters
// that read as private use too.
std::string write_lying(const std::string &dir, const std::string &name, const std::u32string &flagged)
{
    const std::string path = dir + "/" + name;
    uitest::write_lying(path,
                        U"Informe de la inspección del edificio. Las ventanas estaban cerradas y las puertas con "
                        U"llave; el tejado, sin goteras. Revisión siguiente en marzo.",
                        flagged, 13);
    return path;
}

// Saves light and dark pictures of the same state, then leaves the appearance on Light so the next
// step starts from it.
void both(App &app, QWidget &window, const QString &out, const QString &name)
{
    app.appearance_menu->setCurrentText(QStringLiteral("Light"));
    save(window, out, name + QStringLiteral("-light.png"));
    app.appearance_menu->setCurrentText(QStringLiteral("Dark"));
    save(window, out, name + QStringLiteral("-dark.png"));
    app.appearance_menu->setCurrentText(QStringLiteral("Light"));
}

int lies(const QString &out)
{
    testing::TempDir tmp;
    App app;
    app.show();
    // A file is settled only once its scan, its plan and the verification of its fonts have all
    // finished.
    const auto settled = [&] { return !app.progress_running() && !app.planning() && !app.verifying(); };

    // The first notice flags no letters, so any finding comes from the lying font itself. A
    // missing verification ends the run with status 1.
    app._on_drop(QString::fromStdString(write_lying(tmp.path(), "aviso.pdf", {})));
    if (!wait_for(settled, 60000) || !app.verification)
        return 1;
    both(app, app, out, QStringLiteral("screenshot-lies"));
    app.do_review();
    app.glyph_window->resize(900, 400);
    QCoreApplication::processEvents();
    // The glyph images are drawn in batches. The grab waits for at least one batch and for drawing
    // to stop.
    if (!wait_for([&] { return app.glyph_window->images()->batches() > 0 && !app.glyph_window->images()->drawing(); }))
        return 1;
    both(app, *app.glyph_window, out, QStringLiteral("screenshot-lies-review"));
    app.glyph_window->close();

    // The second notice also flags ó and m, whose readings fall in private use.
    app._on_drop(QString::fromStdString(write_lying(tmp.path(), "acta.pdf", U"óm")));
    if (!wait_for(settled, 60000) || !app.verification)
        return 1;
    app._show_preview(0);
    app.preview->resize(760, 440);
    // Waits until the first finding's page image is drawn and its misread marks are shown.
    if (!wait_for([&] { return app.preview->image_page() != 0 && !app.preview->page_marks_shown().misread.empty(); }))
        return 1;
    both(app, *app.preview, out, QStringLiteral("screenshot-lies-preview"));
    app.preview->close();
    // The clean runs on the second notice, still loaded.
    app.do_clean();
    if (!wait_for([&] { return !app.progress_running(); }))
        return 1;
    both(app, app, out, QStringLiteral("screenshot-lies-cleaned"));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication qapp(argc, argv);
    // --show is recognised only with a PDF after it. arguments().mid(3) drops the program, --show
    // and the PDF, leaving the optional words in any order.
    if (argc > 2 && QByteArray(argv[1]) == "--show") {
        const QStringList rest = QCoreApplication::arguments().mid(3);
        return show_file(qapp, QString::fromLocal8Bit(argv[2]), rest.contains(QStringLiteral("dark")),
                         rest.contains(QStringLiteral("preview")), rest.contains(QStringLiteral("text")),
                         rest.contains(QStringLiteral("edit")));
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR [--all | --fixture]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QByteArray option = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    // --fixture writes the PDF into OUT_DIR and stops, without starting up the application's
    // services.
    if (option == "--fixture") {
        write_report(argv[1]);
        return 0;
    }
    const bool all = option == "--all";
    // Everything after this point, --lies included, runs after start_up.
    start_up(qapp);
    if (option == "--lies")
        return lies(out);
    // The report lives in a temporary folder, so repairs and cleans of it land there too.
    testing::TempDir tmp;
    const QString report = QString::fromStdString(write_report(tmp.path()));

    App app;
    app.appearance_menu->setCurrentText(QStringLiteral("Light"));
    app.show();
    if (all)
        save(app, out, QStringLiteral("state-idle.png"));

    app._on_drop(report);
    // Taken right after the drop, while the scan is still running.
    if (all)
        save(app, out, QStringLiteral("state-scanning.png"));
    // A scan or plan that does not settle within 10 seconds ends the run with status 1.
    if (!wait_for([&] { return !app.progress_running() && !app.planning(); }))
        return 1;
    // Until the engine's planner knows the fixture's glyphs, the window is
    // shown what it will say of them.
    const bool staged = !app.plan || app.plan->repairable() == 0;
    if (staged) {
        // The fixture's plan must match the scan's findings in count, or no pictures are taken.
        const std::optional<RepairPlan> plan = fixture_plan(app.findings.size());
        if (!plan) {
            std::fprintf(stderr, "the scan does not find the fixture's glyphs in drawing order\n");
            return 1;
        }
        std::fprintf(stderr, "the planner repairs nothing yet: the plan and the repair's report are the fixture's own\n");
        // Delivered with the current load's id, as if it were the planner's answer for this file.
        app._done_plan(*plan, app.load_id());
    }
    save(app, out, QStringLiteral("screenshot-light.png"));
    app.appearance_menu->setCurrentText(QStringLiteral("Dark"));
    save(app, out, QStringLiteral("screenshot-dark.png"));

    app.appearance_menu->setCurrentText(QStringLiteral("Light"));
    // The second row's bullet, as a click on it shows it.
    app._show_preview(1);
    // Resized before the wait, so the page image is drawn at the size that is saved.
    app.preview->resize(720, 520);
    if (!wait_for([&] { return app.preview->image_page() != 0; }))
        return 1;
    save(*app.preview, out, QStringLiteral("screenshot-preview.png"));
    if (all) {
        app.appearance_menu->setCurrentText(QStringLiteral("Dark"));
        save(*app.preview, out, QStringLiteral("state-preview-dark.png"));
        app.appearance_menu->setCurrentText(QStringLiteral("Light"));
    }
    app.preview->close();

    // The review of its glyphs, their images drawn.
    app.do_review();
    // Resized before waiting for the images, so they are drawn at the saved size.
    app.glyph_window->resize(820, 330);
    const auto drawn = [&] { return app.glyph_window->images()->batches() > 0 && !app.glyph_window->images()->drawing(); };
    if (!wait_for(drawn))
        return 1;
    save(*app.glyph_window, out, QStringLiteral("screenshot-glyphs-light.png"));
    app.appearance_menu->setCurrentText(QStringLiteral("Dark"));
    save(*app.glyph_window, out, QStringLiteral("screenshot-glyphs-dark.png"));
    app.appearance_menu->setCurrentText(QStringLiteral("Light"));
    app.glyph_window->close();

    if (staged) {
        // A staged repair has nothing real to run. Its report says the plan's repairable findings
        // were fixed and the rest were not, and it points at the path a repair of the report would
        // write.
        const int n = app.plan->repairable();
        app._done_repair(RepairReport{n, static_cast<int>(app.findings.size()) - n, 0, 0, {}, 2},
                         QString::fromStdString(repair_output_path(report.toStdString())), app.load_id());
    } else {
        // Without staging, the real repair runs and its end is awaited.
        app.do_repair();
        if (!wait_for([&] { return !app.progress_running(); }))
            return 1;
    }
    save(app, out, QStringLiteral("screenshot-repaired.png"));
    if (all) {
        app.appearance_menu->setCurrentText(QStringLiteral("Dark"));
        save(app, out, QStringLiteral("state-repaired-dark.png"));
        app.appearance_menu->setCurrentText(QStringLiteral("Light"));
    }

    // The clean, of the same file loaded again.
    app._on_drop(report);
    if (!wait_for([&] { return !app.progress_running() && !app.planning(); }))
        return 1;
    // The reloaded file gets the fixture's plan again, as on the first load. This relies on the
    // scan still matching the fixture.
    if (staged)
        app._done_plan(*fixture_plan(app.findings.size()), app.load_id());
    app.do_clean();
    if (!wait_for([&] { return !app.progress_running(); }))
        return 1;
    save(app, out, QStringLiteral("screenshot-cleaned.png"));

    if (all) {
        app.appearance_menu->setCurrentText(QStringLiteral("Dark"));
        save(app, out, QStringLiteral("state-cleaned-dark.png"));
        // Loads informe-trimestral_clean.pdf from the temporary folder to picture the
        // nothing-found state. Whether the wait succeeds is not checked; the picture is saved
        // regardless.
        app._on_drop(QString::fromStdString(tmp.file("informe-trimestral_clean.pdf")));
        wait_for([&] { return !app.progress_running(); });
        save(app, out, QStringLiteral("state-nothing-found-dark.png"));
        // A path that does not exist and a file that is not a PDF picture the error and refused
        // states. Each is saved straight after its drop.
        app._on_drop(QStringLiteral("/no/such/place/informe.pdf"));
        save(app, out, QStringLiteral("state-error-dark.png"));
        app._on_drop(QStringLiteral("notas.txt"));
        save(app, out, QStringLiteral("state-refused-dark.png"));
    }
    return 0;
}
