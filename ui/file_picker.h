#pragma once

#include <QString>

class QWidget;

namespace orvessa::file_picker {

// The open-file dialog. A test queues the next answer instead, so that no
// dialog opens; an empty text answers as a cancel does.
QString get_open_file_name(QWidget *parent, const QString &title, const QString &filter);
void set_next_file_name(const QString &name);

} // namespace orvessa::file_picker
