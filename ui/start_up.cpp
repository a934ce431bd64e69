#include "ui/start_up.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <fontconfig/fontconfig.h>
#include <malloc.h>

#include <future>

namespace orvessa {

namespace {

// glibc's pad of a heap, and the one while the window starts.
constexpr int kDefaultTopPad = 128 * 1024;
constexpr int kStartTopPad = 1 << 20;

// Runs what the first paint does not need once the event loop is back from
// the first paint pass of any window.
class AfterFirstPaint : public QObject {
public:
    explicit AfterFirstPaint(QApplication &app) : QObject(&app) { app.installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                // Decoding it and finding Qt's image plugins took a tenth of
                // the time to the first paint.
                QApplication::setWindowIcon(QIcon(QStringLiteral(":/orvessa/orvessa.png")));
                mallopt(M_TOP_PAD, kDefaultTopPad);
                deleteLater();
            });
        }
        return QObject::eventFilter(watched, event);
    }
};

std::shared_future<void> &fontconfig_read()
{
    static std::shared_future<void> read;
    return read;
}

} // namespace

void read_fonts_early()
{
    // Start-up allocates on three threads at once, and each growth of a
    // thread's heap is an mprotect that holds the process's memory map while
    // the other threads wait to fault in pages of Qt: 200 of them before the
    // first paint. Each thread's first heap made 1 MiB larger needs none (it
    // is resident only as far as it is used); the default pad is back once
    // the window has painted.
    mallopt(M_TOP_PAD, kStartTopPad);
    // fontconfig's own start, its configuration files parsed and its caches
    // opened, is most of what the first use of a font costs: a third of
    // the time to the first paint. It needs no Qt and runs while Qt starts.
    if (!fontconfig_read().valid())
        fontconfig_read() = std::async(std::launch::async, [] { FcInit(); }).share();
}

void wait_for_fonts()
{
    if (fontconfig_read().valid())
        fontconfig_read().wait();
}

void start_up(QApplication &app)
{
    // Then Qt lists the fonts from it, on a worker while the window is made.
    // The database is Qt's, behind its own lock, and safe from any thread;
    // the window's first font waits for it there.
    QThreadPool::globalInstance()->start([read = fontconfig_read()] {
        if (read.valid())
            read.wait();
        QFontDatabase::families();
    });
    // Meanwhile too: the connection to the session bus, where the window
    // asks the desktop's portal for its scheme (Qt's thread for the bus and
    // a handshake, a twentieth of the time to the first paint), and Qt's
    // image plugins, each one's metadata read for the first image, the
    // menu's chevron.
    QThreadPool::globalInstance()->start([] {
        QDBusConnection::sessionBus();
        QImageReader::supportedImageFormats();
    });

    QApplication::setApplicationName(QStringLiteral("Orvessa"));
    // The AppStream id, which names the installed desktop entry too.
    QApplication::setDesktopFileName(QStringLiteral("io.github.orvessa.Orvessa"));
    new AfterFirstPaint(app);

    // The window speaks Spanish, and so do Qt's own dialogs.
    auto *spanish = new QTranslator(&app);
    if (spanish->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(spanish);

    // Fusion looks alike on every desktop, so the accent drawn over it does too.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

std::optional<QString> file_argument(const QStringList &arguments)
{
    QCommandLineParser parser;
    // An option the window does not know is no file; "--" ends them, so a
    // name that begins with a dash is still one.
    parser.parse(arguments);
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty() || files.front().isEmpty())
        return std::nullopt;
    const QString &given = files.front();
    const QUrl url(given);
    if (url.isLocalFile())
        return url.toLocalFile();
    return QDir::cleanPath(QDir::current().absoluteFilePath(given));
}

} // namespace orvessa
