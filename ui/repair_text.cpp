/*
 * Turns the repair plan, its progress, repair counts and glyph review data into the Spanish lines
 * shown to the person. Most functions map an enum or a count to a fixed or formatted string.
 * visible_text spells out the characters that would not show. refusal_text builds on refusal_of
 * and adds a rule limiting guessed codes to one character. glyph_reason_text reuses
 * repair_source_text by copying a glyph's fields into a PlannedFinding.
 */
#include "ui/repair_text.h"

#include <QChar>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvessa {

namespace {

// A character shows unless its Unicode category is a separator, a control, format, surrogate or
// private-use character, or unassigned.
bool shows(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return false;
    default:
        return true;
    }
}

} // namespace

QString plan_summary_text(const RepairPlan &plan)
{
    const auto spaces = std::count_if(plan.findings.begin(), plan.findings.end(),
                                      [](const PlannedFinding &f) { return f.use == GlyphUse::space; });
    // The blanks part carries its own trailing separator, so leaving it out, when there are no
    // space findings, leaves no doubled dot.
    const QString blanks = spaces > 0 ? QStringLiteral("%1 espacios · ").arg(spaces) : QString();
    return QStringLiteral("%1 se ven impresos · %2%3 reparables").arg(plan.printed()).arg(blanks).arg(plan.repairable());
}

int percent_of(double fraction)
{
    // Floor, so 0.999 reads 99 and only a full fraction reads 100; the clamp keeps fractions below
    // 0 or above 1 within 0 to 100.
    return std::clamp(static_cast<int>(std::floor(fraction * 100)), 0, 100);
}

QString plan_progress_text(const RepairProgress &progress)
{
    // Every stage but recognising shows the fixed text, without a percent.
    if (progress.stage != RepairProgress::Stage::recognising)
        return QStringLiteral("Leyendo las fuentes…");
    return QStringLiteral("Reconociendo glifos… %1 %").arg(percent_of(progress.fraction));
}

QString repair_progress_text(const RepairProgress &progress)
{
    // Likewise, only the checking stage carries a percent.
    if (progress.stage != RepairProgress::Stage::checking)
        return QStringLiteral("Reparando texto…");
    return QStringLiteral("Reparando texto… comprobando la copia, %1 %").arg(percent_of(progress.fraction));
}

QString beyond_findings_text(int corrected)
{
    // Singular only for exactly 1; 0 takes the plural.
    return corrected == 1 ? QStringLiteral("1 carácter corregido más allá de los hallazgos")
                          : QStringLiteral("%1 caracteres corregidos más allá de los hallazgos").arg(corrected);
}

QString plan_error_text(const QString &msg)
{
    return QStringLiteral("No se puede preparar la reparación: ") + msg;
}

QString visible_text(const std::u32string &text)
{
    QStringList parts;
    QString run;
    // Visible characters gather into a run, and each hidden one closes the run and adds its own
    // name. For example, "ab c" gives "ab + espacio + c".
    for (const char32_t c : text) {
        if (shows(c)) {
            // fromUcs4 turns a character beyond the BMP into a surrogate pair inside the QString.
            run += QString::fromUcs4(&c, 1);
            continue;
        }
        if (!run.isEmpty())
            parts << std::exchange(run, QString());
        parts << (c == U' ' ? QStringLiteral("espacio")
                            : QString::fromStdString(code_label(static_cast<int>(c))));
    }
    if (!run.isEmpty())
        parts << run;
    // An empty text has no parts and gives an empty string.
    return parts.join(QStringLiteral(" + "));
}

QString repair_reading_text(const PlannedFinding &f)
{
    if (f.repairable())
        return QStringLiteral("Se leerá como: «%1»").arg(visible_text(f.text));
    // A finding that cannot be repaired counts as not printed only when its use is nothing; any
    // other use reads as having no reliable source.
    if (f.use == GlyphUse::nothing)
        return QStringLiteral("No se puede reparar: no se imprime");
    return QStringLiteral("No se puede reparar: sin fuente fiable");
}

QString repair_source_text(const PlannedFinding &f)
{
    // Returns empty for a finding that cannot be repaired, and also for one whose source is none.
    if (!f.repairable())
        return {};
    switch (f.source) {
    case RepairSource::glyph_name:
        return QStringLiteral("nombre del glifo");
    case RepairSource::font_cmap:
        return QStringLiteral("tabla de la fuente");
    case RepairSource::symbol_table:
        return QStringLiteral("tabla de símbolos");
    case RepairSource::blank_space:
        return QStringLiteral("espacio en blanco");
    case RepairSource::recognised:
        return QStringLiteral("reconocido: %1 de %2 votos").arg(f.agreeing).arg(f.votes) +
               (f.isolated ? QStringLiteral(" (aislado)") : QString());
    case RepairSource::user:
        return QStringLiteral("escrito a mano");
    case RepairSource::none:
        break;
    }
    return {};
}

QString glyph_reason_text(const ReviewGlyph &g, bool cleared_by_hand)
{
    // The order matters: a guessed glyph with no text is explained as guessed before the
    // cleared-by-hand case is tried.
    if (g.guessed && g.text.empty())
        return QStringLiteral("lectura adivinada por MuPDF");
    if (g.text.empty()) {
        if (cleared_by_hand)
            return QStringLiteral("borrado a mano");
        return g.use == GlyphUse::nothing ? QStringLiteral("no se imprime") : QStringLiteral("sin fuente fiable");
    }
    // Only use, text, source, votes and agreeing are copied across; isolated is left as the
    // default.
    PlannedFinding f;
    f.use = g.use;
    f.text = g.text;
    f.source = g.source;
    f.votes = g.votes;
    f.agreeing = g.agreeing;
    return repair_source_text(f);
}

std::optional<QString> refusal_text(std::u32string_view text, bool guessed)
{
    switch (refusal_of(text)) {
    case TextRefusal::flagged: {
        // The label names the first character that is_garbage_char flags.
        const auto c = std::find_if(text.begin(), text.end(), [](char32_t ch) { return is_garbage_char(ch); });
        return QStringLiteral("Rechazado: %1 es un símbolo corrupto")
            .arg(QString::fromStdString(code_label(static_cast<int>(*c))));
    }
    case TextRefusal::control:
        return QStringLiteral("Rechazado: un tabulador, un salto de línea u otro control no se imprime");
    case TextRefusal::too_long:
        return QStringLiteral("Rechazado: más de %1 caracteres").arg(kMaxGlyphText);
    case TextRefusal::none:
        break;
    }
    // Its text stands for every use of a code, one character each.
    if (guessed && text.size() > 1)
        return QStringLiteral("Rechazado: un código sin hallazgos toma un solo carácter");
    return std::nullopt;
}

} // namespace orvessa
