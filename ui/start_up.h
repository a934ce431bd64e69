#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QApplication;

namespace orvessa {

// Starts reading the system's font configuration on a thread of its own;
// called before the QApplication is made.
void read_fonts_early();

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
