#pragma once

// How the verification of a document's fonts reads on screen: fonts whose
// text layer reads valid characters that are not what their glyphs print.

#include "glyph_review.h"
#include "repair.h"
#include "verify.h"

#include <QString>

namespace orvessa {

// 1234 as "1.234", grouped as Spanish writes counts, from four digits on.
QString grouped_number(long long n);
// "2 fuentes no dicen lo que imprimen · 1.234 caracteres".
QString misread_summary_text(const Verification &v);
// "Comprobando las fuentes…", "Comprobando las fuentes… 42 %" while glyph
// shapes are read.
QString misread_progress_text(const VerifyProgress &progress);
// For a status line that otherwise names only the symbols: "1.234
// caracteres no dicen lo que imprimen; solo la reparación los corrige".
QString misread_characters_text(int characters);
// Whether the plan corrects a lying code (plan_misread).
bool corrects_misread(const RepairPlan &plan);
// The repair's status line: "1.234 caracteres que no decían lo que
// imprimen, corregidos"; "12 que no decían lo que imprimen, sin leer".
QString misread_corrected_text(int characters);
QString misread_unread_text(int characters);
// Why a lying code's row reads as it will: "imprime «M» (programa de la
// fuente)", "imprime «M»; escrito a mano", "vetado a mano: se lee como hoy".
QString misread_reason_text(const QString &printed, const ReviewGlyph &glyph, bool by_hand);
// A printed text and where it is known from: "«M» (programa de la fuente)",
// "sin saber" when it is not known.
QString printed_text(const MisreadCode &code);

} // namespace orvessa
