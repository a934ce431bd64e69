#include "ui/start_up.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>
#include <QUrl>

namespace orvessa {

void start_up(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Orvessa"));
    // The AppStream id, which names the installed desktop entry too.
    QApplication::setDesktopFileName(QStringLiteral("io.github.orvessa.Orvessa"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/orvessa/orvessa.png")));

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
