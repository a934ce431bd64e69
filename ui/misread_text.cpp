#include "ui/misread_text.h"

#include "ui/repair_text.h"

#include <cstdlib>

namespace orvessa {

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

QString printed_text(const MisreadCode &code)
{
    switch (code.source) {
    case PrintedSource::font_program:
        return QStringLiteral("«%1» (programa de la fuente)").arg(visible_text(code.printed));
    case PrintedSource::recognised:
        return QStringLiteral("«%1» (reconocido)").arg(visible_text(code.printed));
    case PrintedSource::none:
        break;
    }
    return QStringLiteral("sin saber");
}

} // namespace orvessa
