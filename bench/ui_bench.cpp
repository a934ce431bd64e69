// bench_ui [--runs N] [--view-only]
// The window's event loop while it scans and cleans the 1500-page document,
// and the building of its results view. Run on QT_QPA_PLATFORM=offscreen.

#include "fixture.h"
#include "harness.h"
#include "pdf_writer.h"
#include "ui/app_window.h"
#include "ui/start_up.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

using namespace orvessa;
using namespace orvessa::bench;

namespace {

struct Stalls {
    double scan = 0;   // longest gap between ticks while scanning, seconds
    double clean = 0;  // the same while cleaning
};

// A timer ticks every 5 ms; the longest gap between two ticks is the
// longest the loop was kept from running. The same ticks drive the window
// the way its buttons would and watch its status line, so nothing here
// waits in a loop of its own.
Stalls measure_stalls(App &app, const QString &path)
{
    enum class Phase { start, scanning, cleaning, done } phase = Phase::start;
    Stalls s;
    QString failure;
    QElapsedTimer clock;
    double last = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        const double gap = now - last;
        last = now;
        const QString status = app.status_lbl->text();
        if (status.startsWith(QStringLiteral("Error")))
            failure = status;
        switch (phase) {
        case Phase::start:
            phase = Phase::scanning;
            app._load_pdf(path);
            return;
        case Phase::scanning:
            s.scan = std::max(s.scan, gap);
            if (!app.progress_running() && status.contains(QStringLiteral("detectados"))) {
                phase = Phase::cleaning;
                app.do_clean();
            }
            break;
        case Phase::cleaning:
            s.clean = std::max(s.clean, gap);
            if (!app.progress_running() && status.contains(QStringLiteral("eliminados")))
                phase = Phase::done;
            break;
        case Phase::done:
            break;
        }
        if (phase == Phase::done || !failure.isEmpty())
            QApplication::quit();
    });
    clock.start();
    tick.start();
    QApplication::exec();
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
    return s;
}

Findings synthetic(int count)
{
    Findings out;
    for (int i = 0; i < count; ++i)
        out.push_back({1 + i / 10, 0xE000 + i % 7, {72.0 + i % 400, 100.5, 78.3 + i % 400, 112.1}});
    return out;
}

std::string ms(double seconds)
{
    return fixed(seconds * 1e3, 1) + " ms";
}

void stall_figures(App &app, int runs)
{
    const testing::TempDir dir;
    const std::string doc = dir.file("doc-1500.pdf");
    write_document(doc, 1500, 1);
    std::vector<double> scan, clean, worst;
    for (int i = 0; i < runs; ++i) {
        const Stalls s = measure_stalls(app, QString::fromStdString(doc));
        scan.push_back(s.scan);
        clean.push_back(s.clean);
        worst.push_back(std::max(s.scan, s.clean));
    }
    const double w = median(worst);
    print_row({"longest stall of the event loop, scan and clean of 1500 pages", ms(w), "", ms(w), "< 50 ms",
               w < 0.050});
    print_note("longest gap between 5 ms ticks, median of " + std::to_string(runs) + ": scanning " +
               ms(median(scan)) + ", cleaning " + ms(median(clean)) + "; worst of all runs " +
               ms(*std::max_element(worst.begin(), worst.end())));
}

void view_figures(App &app, int runs)
{
    const Findings list = synthetic(1000);
    std::vector<double> build, shown;
    for (int i = 0; i < runs; ++i) {
        build.push_back(seconds_of([&] { app._done_analysis(list, app.load_id()); }));
        // What follows on screen: layout and one paint of the whole window.
        shown.push_back(seconds_of([&] {
            QApplication::processEvents();
            app.repaint();
        }));
    }
    const double b = median(build);
    print_row({"building the results view for 1000 findings", ms(b), "", ms(b), "< 30 ms", b < 0.030});
    print_note("then layout and a repaint of the window: " + ms(median(shown)));
}

} // namespace

int main(int argc, char **argv)
{
    try {
        int runs = 3;
        bool view_only = false;  // for a profiler: the results view alone
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--runs" && i + 1 < argc)
                runs = std::max(1, std::atoi(argv[++i]));
            else if (a == "--view-only")
                view_only = true;
        }
        QApplication qapp(argc, argv);
        start_up(qapp);
        App app;
        app.show();
        QApplication::processEvents();

        print_header();
        if (!view_only)
            stall_figures(app, runs);
        view_figures(app, std::max(runs, 9));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_ui: %s\n", e.what());
        return 1;
    }
}
