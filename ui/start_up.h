#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QApplication;

namespace orvessa {

// Starts reading the system's font configuration on a thread of its own;
// called before the QApplication is made.
void read_fonts_early();

// Waits for that read to end; called after the window is built and before
// it is shown. fontconfig keeps one configuration for the process, and a
// font that Qt lays out while the read is still going loads a second one
// of its own on the main thread, as long again.
void wait_for_fonts();

// What the program sets before its window exists: names, Qt's own
// dialogs in Spanish, and the style our blue accent theme is drawn over.
// The system's fonts are read on a worker meanwhile, and the window icon
// is set after the first paint.
void start_up(QApplication &app);

// The file the command line names, "orvessa informe.pdf", or the file://
// URL a desktop may pass for it; none without one. arguments are the
// program's, its name first, once Qt has taken out its own options. Only
// the first file is opened: the desktop entry starts one window a file.
std::optional<QString> file_argument(const QStringList &arguments);

} // namespace orvessa
