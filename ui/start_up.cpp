#include "ui/start_up.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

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

} // namespace orvessa
