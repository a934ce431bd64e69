/*
 * Formats a byte count as a size label: whole kibibytes below 1 MiB and mebibytes to one decimal
 * from there on, with the number written by format_fixed.
 */
#include "ui/size_text.h"

#include "format.h"

namespace orvessa {

QString size_text(std::uintmax_t bytes)
{
    constexpr std::uintmax_t kMiB = 1024 * 1024;
    if (bytes < kMiB)
        return QString::fromStdString(format_fixed(static_cast<double>(bytes) / 1024.0, 0)) +
               QStringLiteral(" KB");
    return QString::fromStdString(format_fixed(static_cast<double>(bytes) / kMiB, 1)) +
           QStringLiteral(" MB");
}

} // namespace orvessa
