/*
 * Turns a verification and the rows of lying codes into the Spanish texts shown on screen. Every
 * count goes through grouped_number, and singular or plural is chosen by whether the count is
 * exactly one. printed_text says what a code prints and where that is known from, and
 * misread_reason_text builds a row's reason around that text.
 */
#include "ui/misread_text.h"

#include "ui/repair_text.h"

#include <algorithm>
#include <cstdlib>

namespace orvessa {

// Dots go into the digits of the magnitude every three places from the right: "1234567" gets one
// at 4 ("1234.567"), then at 1 ("1.234.567"), and stops at -2. Three digits or fewer stay as they
// are, and the sign is put back in front at the end.
QString grouped_number(long long n)
{
    QString digits = QString::number(std::llabs(n));
    if (digits.size() >= 4)
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, QLatin1Char('.'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

QString misread_summary_text(const Verification &v)
{
    // Widened so that the font count goes through grouped_number as the character count does.
    const auto fonts = static_cast<long long>(v.fonts.size());
    const int chars = v.misread_characters();
    return (fonts == 1 ? QStringLiteral("1 fuente no dice lo que imprime")
                       : QStringLiteral("%1 fuentes no dicen lo que imprimen").arg(grouped_number(fonts))) +
           QStringLiteral(" · ") +
           (chars == 1 ? QStringLiteral("1 carácter") : QStringLiteral("%1 caracteres").arg(grouped_number(chars)));
}

QString misread_progress_text(const VerifyProgress &progress)
{
    if (progress.stage != VerifyProgress::Stage::recognising)
        return QStringLiteral("Comprobando las fuentes…");
    return QStringLiteral("Comprobando las fuentes… %1 %").arg(percent_of(progress.fraction));
}

QString misread_characters_text(int characters)
{
    return characters == 1
               ? QStringLiteral("1 carácter no dice lo que imprime; solo la reparación lo corrige")
               : QStringLiteral("%1 caracteres no dicen lo que imprimen; solo la reparación los corrige")
                     .arg(grouped_number(characters));
}

bool corrects_misread(const RepairPlan &plan)
{
    return std::any_of(plan.fonts.begin(), plan.fonts.end(), [](const FontRepair &f) { return !f.verified.empty(); });
}

QString misread_corrected_text(int characters)
{
    return characters == 1 ? QStringLiteral("1 carácter que no decía lo que imprime, corregido")
                           : QStringLiteral("%1 caracteres que no decían lo que imprimen, corregidos")
                                 .arg(grouped_number(characters));
}

QString misread_unread_text(int characters)
{
    return QStringLiteral("%1 que no decían lo que imprimen, sin leer").arg(grouped_number(characters));
}

// The checks are ordered: a text taken away by hand comes first, then a typed text, then a text of
// U+FFFD alone, which reads as unknown, and otherwise the printed text.
QString misread_reason_text(const QString &printed, const ReviewGlyph &glyph, bool by_hand)
{
    if (by_hand && glyph.text.empty())
        return QStringLiteral("vetado a mano: se lee como hoy");
    if (glyph.source == RepairSource::user)
        return QStringLiteral("imprime %1; escrito a mano").arg(printed);
    if (glyph.text == U"\uFFFD")
        return QStringLiteral("no se sabe qué imprime: se escribirá sin leer");
    return QStringLiteral("imprime ") + printed;
}

QString printed_text(const MisreadCode &code)
{
    // PrintedSource::none, and any value not listed, falls through to "sin saber".
    switch (code.source) {
    case PrintedSource::font_program:
        return QStringLiteral("«%1» (programa de la fuente)").arg(visible_text(code.printed));
    case PrintedSource::recognised:
        return QStringLiteral("«%1» (reconocido)").arg(visible_text(code.printed));
    case PrintedSource::blank:
        return QStringLiteral("un espacio (no imprime nada)");
    case PrintedSource::none:
        break;
    }
    return QStringLiteral("sin saber");
}

} // namespace orvessa
