#pragma once

// What scan --verify adds to a file's line: the fonts whose text layer says
// otherwise than their glyphs print.

#include "json.h"
#include "verify.h"

#include <string>

namespace orvessa::cli {

// The "misread_fonts" array.
Json misread_fonts_json(const Verification &v);
// ", 2 fuente(s) no dicen lo que imprimen · 1234 caracteres", or nothing.
std::string misread_text(const Verification &v);

} // namespace orvessa::cli
