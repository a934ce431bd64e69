/*
 * Turns a finding's box and code point into the words the table and the preview both show: the box
 * with one decimal per coordinate, and the code point by the range it falls in.
 */
#include "ui/finding_text.h"

#include "format.h"

namespace orvessa {

QString box_text(const Box &b)
{
    const auto f = [](double v) { return QString::fromStdString(format_fixed(v, 1)); };
    return QStringLiteral("(%1, %2, %3, %4)").arg(f(b.x0), f(b.y0), f(b.x1), f(b.y1));
}

QString kind_text(int codepoint)
{
    if (codepoint == 0xFFFD)
        return QStringLiteral("carácter de sustitución");
    if (codepoint == 0xFFFE || codepoint == 0xFFFF)
        return QStringLiteral("no es un carácter");
    if (codepoint >= 0xE000 && codepoint <= 0xF8FF)
        return QStringLiteral("uso privado");
    // Every code point that none of the checks above matches, in any range, gets this last label.
    return QStringLiteral("carácter de control");
}

} // namespace orvessa
