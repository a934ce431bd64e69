#pragma once

class QApplication;

namespace orvessa {

// What the program sets before its window exists: names and icon, Qt's own
// dialogs in Spanish, and the style our blue accent theme is drawn over.
void start_up(QApplication &app);

} // namespace orvessa
