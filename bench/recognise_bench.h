#pragma once

#include "font_fixtures.h"

#include <string>

namespace orvessa::bench {

struct RecogniseOptions {
    int runs = 1;
    std::string corpus;  // the folder of real files, for pdfjs-TAMReview.pdf
};

// The recognition of glyphs on TAMReview and on a generated 200-page
// document, in time and peak memory, against Tesseract over every page at
// 300 dpi on one thread with the same language data.
void run_recognise(const RecogniseOptions &opt);

// Prints how the recognition does on one real file; text: with the text.
int survey(const std::string &path, bool text);

// ours: survey and recognition of path; ref: the reference over every
// step-th page. Prints "peak BYTES".
int recognise_child(const std::string &what, const std::string &path, int step);

// Tesseract over pages 1, 1 + step, ... of path: each drawn at 300 dpi in
// gray and recognised whole, as a page would be read without a text layer.
// Returns the pages read.
int reference_ocr(const std::string &path, int step);

// The generated document: 200 pages of the fixtures' prose in a TrueType
// font without cmap, post or ToUnicode.
testing::FontFixture ocr_document();

// The document's /Lang, if any, and a sample of its readable text.
std::string document_lang(const std::string &path);
std::u32string readable_sample(const std::string &path);

} // namespace orvessa::bench
