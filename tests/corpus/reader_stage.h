#pragma once

// The corpus's copies as the other readers see them: every original, its
// cleaned and its repaired copy read by MuPDF, poppler, PDFBox and pdf.js.
// For each reader and copy, the corrupt symbols it reads against the
// original's and the characters it reads otherwise outside the findings
// (reading_compare.h); the check asks for no more corrupt symbols and no
// such change.

#include "reading_compare.h"

#include <string>
#include <vector>

namespace orvessa::corpus {

// What a file's check hands the reader stage, through files beside the copies.
void save_allowance(const std::string &path, const readers::Allowance &a);

struct ReaderCase {
    std::string name;      // the file's name
    std::string original;  // its path
    std::string cleaned, repaired;  // the copies' paths, empty where none was written
    readers::Allowance clean, repair;
};

// The cases whose checks left copies in out_dir, for the originals in files.
std::vector<ReaderCase> reader_cases(const std::vector<std::string> &files, const std::string &out_dir);

// Reads them all, prints a line per file and reader and a table per reader,
// and returns the number of files that some reader reads worse.
int check_with_readers(const std::vector<ReaderCase> &cases, const std::string &scratch);

} // namespace orvessa::corpus
