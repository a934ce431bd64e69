// A window started as a child process of bench_first_paint: prints the
// monotonic clock, in nanoseconds, once its first paint pass is done, and
// exits. Built three times: a bare Qt window, the same with one line of
// text (the cost of the first font), and the program's own window as its
// main() makes it.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#ifdef ORVESSA_APP_WINDOW
#include "ui/app_window.h"
#include "ui/start_up.h"
#endif

namespace {

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *obj, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Runs when the event loop is back, so after the whole paint pass.
            QTimer::singleShot(0, [] {
                timespec t{};
                clock_gettime(CLOCK_MONOTONIC, &t);
                std::printf("painted %lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(obj, event);
    }

private:
    bool seen_ = false;
};

} // namespace

int main(int argc, char *argv[])
{
#ifdef ORVESSA_APP_WINDOW
    orvessa::read_fonts_early();
#endif
    QApplication app(argc, argv);
    FirstPaint filter;
#ifdef ORVESSA_APP_WINDOW
    orvessa::start_up(app);
    orvessa::App window(nullptr, orvessa::App::Hidden::after_first_paint);
#else
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(560, 680);
#ifdef ORVESSA_LABEL_WINDOW
    QLabel text(QStringLiteral("Selecciona un PDF para comenzar"), &window);
#endif
#endif
    // Installed last, it sees the paint first: what the window leaves for
    // after its first paint is not counted.
    app.installEventFilter(&filter);
#ifdef ORVESSA_APP_WINDOW
    orvessa::wait_for_fonts();
#endif
    window.show();
    return QApplication::exec();
}
