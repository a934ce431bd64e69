#pragma once

// How the repair's plan and progress read on screen, alike in the window
// and the preview.

#include "repair.h"

#include <QString>

#include <string>

namespace orvessa {

// "50733 se ven impresos · 0 reparables".
QString plan_summary_text(const RepairPlan &plan);
// "Leyendo las fuentes…", or "Reconociendo glifos… 42 %" while glyph shapes
// are read.
QString plan_progress_text(const RepairProgress &progress);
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

} // namespace orvessa
