// Renders the README's pictures of the window from a fixture PDF:
//   ui_screenshots OUT_DIR [--all | --fixture]
// --all adds the other states, for looking them over; --fixture only
// writes the PDF to OUT_DIR, to walk the window by hand.

#include "pdf_writer.h"
#include "ui/app_window.h"
#include "ui/finding_preview.h"
#include "ui/start_up.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QThread>

#include <cstdio>
#include <functional>

using namespace orvessa;

namespace {

bool wait_for(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(10000);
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
    QCoreApplication::processEvents();
    const QString path = QDir(dir).filePath(name);
    if (!window.grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

std::string write_report(const std::string &dir)
{
    testing::PdfWriter w;
    const std::u32string lines[] = {
        U"Resumen \uE001del trimestre",      U"Ventas \uFFFD netas: 1.245.000",
        U"Margen \uF0B7 bruto \uF0B7 41%",   U"Gastos\u0007 de personal",
        U"Cuadro \uE001\uE001 comparativo",  U"Notas \uFFFD al cierre",
    };
    for (int page = 0; page < 4; ++page) {
        auto &p = w.add_page();
        for (int i = 0; i < 6; ++i)
            p.text.push_back({72, 720.0 - 22 * i - 9 * page, 12, lines[(i + page) % 6]});
    }
    const std::string path = dir + "/informe-trimestral.pdf";
    w.save(path);
    return path;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication qapp(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR [--all | --fixture]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QByteArray option = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    if (option == "--fixture") {
        write_report(argv[1]);
        return 0;
    }
    const bool all = option == "--all";
    start_up(qapp);
    testing::TempDir tmp;
    const QString report = QString::fromStdString(write_report(tmp.path()));

    App app;
    app.appearance_menu->setCurrentText(QStringLiteral("Light"));
    app.show();
    if (all)
        save(app, out, QStringLiteral("state-idle.png"));

    app._on_drop(report);
    if (all)
        save(app, out, QStringLiteral("state-scanning.png"));
    if (!wait_for([&] { return !app.progress_running(); }))
        return 1;
    save(app, out, QStringLiteral("screenshot-light.png"));
    app.appearance_menu->setCurrentText(QStringLiteral("Dark"));
    save(app, out, QStringLiteral("screenshot-dark.png"));

    app.appearance_menu->setCurrentText(QStringLiteral("Light"));
    // The third row's symbol, as a click on it shows it.
    app._show_preview(2);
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

    app.do_clean();
    if (!wait_for([&] { return !app.progress_running(); }))
        return 1;
    save(app, out, QStringLiteral("screenshot-cleaned.png"));

    if (all) {
        app.appearance_menu->setCurrentText(QStringLiteral("Dark"));
        save(app, out, QStringLiteral("state-cleaned-dark.png"));
        app._on_drop(QString::fromStdString(tmp.file("informe-trimestral_clean.pdf")));
        wait_for([&] { return !app.progress_running(); });
        save(app, out, QStringLiteral("state-nothing-found-dark.png"));
        app._on_drop(QStringLiteral("/no/such/place/informe.pdf"));
        save(app, out, QStringLiteral("state-error-dark.png"));
        app._on_drop(QStringLiteral("notas.txt"));
        save(app, out, QStringLiteral("state-refused-dark.png"));
    }
    return 0;
}
