#pragma once

#include <mupdf/pdf.h>

#include <string>

namespace orvessa {

// Writes doc to a hidden temporary file beside output_path, syncs it and
// renames it over output_path, so that a failure or a kill at any moment
// leaves either the earlier file or none, never a partial one.
void save_pdf_atomically(fz_context *ctx, pdf_document *doc, const std::string &output_path,
                         const pdf_write_options &opts);

// Prefix and suffix of those temporary files, for tests and for the README.
inline constexpr const char *kTempSuffix = ".orvessa-tmp";

} // namespace orvessa
