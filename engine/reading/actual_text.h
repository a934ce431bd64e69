#pragma once

// An /ActualText given inline in a content stream (a BDC's property list)
// replaces the text of the glyphs it marks. Layout programs write ones made
// of nothing but corrupt characters over real glyphs: a tab leader's dots as
// U+0008 and U+FFFD, each dot's glyph named `period`. Dropped, the glyphs
// read as themselves again; nothing they draw changes.

#include "mupdf.h"

#include <string>
#include <string_view>

namespace orvessa {

// The text of a PDF text string's bytes: UTF-16 with its byte order mark,
// or bytes below 0x80 alone; empty for any other.
std::u32string text_string_of(std::string_view bytes);

// Whether an /ActualText of this text says nothing but corrupt characters
// and blanks, with at least one corrupt character.
bool flagged_actual_text(const std::u32string &text);

// The content with each inline /ActualText that flagged_actual_text takes
// dropped from its property list, every other byte as it was; dropped
// counts them. A stream with an inline image is left whole past it.
std::string drop_flagged_actual_text(std::string_view content, int &dropped);

// Drops them from the content streams of page (0-based) itself, not from
// the forms it draws, which other pages may share. The number dropped.
int drop_page_flagged_actual_text(fz_context *ctx, pdf_document *doc, int page);

} // namespace orvessa
