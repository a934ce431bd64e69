#include "ui/app_window.h"
#include "ui/start_up.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    orvessa::start_up(app);

    // The window starts in the "System" appearance with the blue accent.
    orvessa::App window;
    window.show();
    const int rc = QApplication::exec();
    // A worker still inside the engine must not meet the teardown of Qt and
    // of static objects, so the program ends here; the engine saves a copy
    // atomically, so none is left half written.
    if (orvessa::App::workers_running() > 0)
        std::quick_exit(rc);
    return rc;
}
