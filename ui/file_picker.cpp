/*
 * Answers the open-file question from the name queued by set_next_file_name, which only the next
 * call uses, or else from the platform dialog with no start directory.
 */
#include "ui/file_picker.h"

#include <QFileDialog>

#include <optional>

namespace orvessa::file_picker {

namespace {

std::optional<QString> next_name;  // GUI thread only

} // namespace

QString get_open_file_name(QWidget *parent, const QString &title, const QString &filter)
{
    if (next_name)
        return *std::exchange(next_name, std::nullopt);
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

void set_next_file_name(const QString &name)
{
    next_name = name;
}

} // namespace orvessa::file_picker
