#include "ui/app_window.h"
#include "ui/start_up.h"

#include <QApplication>

#include <chrono>
#include <cstdlib>

int main(int argc, char *argv[])
{
    orvessa::read_fonts_early();
    QApplication app(argc, argv);
    orvessa::start_up(app);

    // The window starts in the "System" appearance with the blue accent.
    orvessa::App window(nullptr, orvessa::App::Hidden::after_first_paint);
    orvessa::wait_for_fonts();
    window.show();
    // "orvessa informe.pdf", or a file manager's "Abrir con": scanned at once.
    if (const std::optional<QString> file = orvessa::file_argument(QApplication::arguments()))
        window.open_file(*file);
    const int rc = QApplication::exec();
    // Closing the window stops the workers; cancelled, each unwinds within
    // moments and removes its temporary file. One that does not must not
    // meet the teardown of Qt and of static objects, so the program ends
    // here; the engine saves atomically, so no copy is left half written.
    if (!orvessa::App::stop_workers(std::chrono::seconds(2)))
        std::quick_exit(rc);
    return rc;
}
