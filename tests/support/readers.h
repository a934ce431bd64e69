#pragma once

// A file's text as the readers that users open copies with give it: MuPDF
// (mutool, the window's own preview), poppler's pdftotext (Evince, Okular),
// PDFBox (Solr and Tika) and pdf.js (Firefox). Each is run as it is
// installed (scripts/deps.sh), with argument vectors, never a shell, and a
// time limit per file.

#include <map>
#include <string>
#include <vector>

namespace orvessa::readers {

enum class Reader { mupdf, poppler, pdfbox, pdfjs };
inline constexpr Reader kReaders[] = {Reader::mupdf, Reader::poppler, Reader::pdfbox, Reader::pdfjs};
const char *reader_name(Reader r);

// One file's text, page by page, each line ending in '\n' where the reader
// ends one.
struct Text {
    bool read = false;
    std::string error;  // why not, when not
    std::vector<std::u32string> pages;
};

// Every file read by every reader: texts[reader][i] is files[i]'s. The
// three programs run side by side (PDFBox and pdf.js each in one process
// for all the files), MuPDF in this thread; scratch is a folder for their
// outputs and logs.
std::map<Reader, std::vector<Text>> read_all(const std::vector<std::string> &files, const std::string &scratch);

// UTF-8 to code points; a malformed sequence reads as U+FFFD.
std::u32string decode_utf8(const std::string &bytes);

} // namespace orvessa::readers
