#pragma once

// How the repair's plan and progress read on screen, alike in the window
// and the preview.

#include "glyph_review.h"
#include "repair.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace orvessa {

// "41862 se ven impresos · 8871 espacios · 50621 reparables": the blanks
// that stand for spaces are named apart, when there are any, so that the
// figures add up.
QString plan_summary_text(const RepairPlan &plan);
// A fraction of a stage as the whole percent reached, 0 to 100.
int percent_of(double fraction);
// "Leyendo las fuentes…", or "Reconociendo glifos… 42 %" while glyph shapes
// are read.
QString plan_progress_text(const RepairProgress &progress);
// "Reparando texto…", and "Reparando texto… comprobando la copia, 42 %"
// while the written copy is read against the original.
QString repair_progress_text(const RepairProgress &progress);
// "3 caracteres corregidos más allá de los hallazgos".
QString beyond_findings_text(int corrected);
// "No se puede preparar la reparación: {msg}".
QString plan_error_text(const QString &msg);

// A text with what does not show written out: a lone space as "espacio",
// another blank, control or format character as its code ("U+00A0"),
// those parts joined by " + " when the text has several.
QString visible_text(const std::u32string &text);

// The preview's two lines for a finding: what it will read as, or why it
// cannot be repaired; and where the text comes from, in words (empty
// without a text).
QString repair_reading_text(const PlannedFinding &finding);
QString repair_source_text(const PlannedFinding &finding);

// Why a glyph reads as it will: its source in words as above, or "sin
// fuente fiable", "no se imprime"; a text the person took away reads
// "borrado a mano", a guessed code not typed "lectura adivinada por MuPDF".
QString glyph_reason_text(const ReviewGlyph &glyph, bool cleared_by_hand);
// Why a text typed for a glyph is refused, or nothing when it is taken; a
// guessed code takes one character at most.
std::optional<QString> refusal_text(std::u32string_view text, bool guessed = false);

} // namespace orvessa
