#pragma once

// What the fuzz targets of documents share: a private scratch folder for the input and
// the copy (the engine reads and writes paths, not buffers), the limits
// every run gets, and the checks that turn a wrong answer into a crash.

#include "error.h"
#include "scan.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace orvessa::fuzz {

// A file in this process's scratch folder, which goes at exit.
std::string scratch(const std::string &name);

void write_input(const std::string &path, const std::uint8_t *data, std::size_t size);

// A small memory cap and a few seconds, so that a runaway input ends in an
// error instead of a libFuzzer timeout or out-of-memory report.
Limits limits();

// Aborts, naming the broken promise, unless the result holds: every finding
// is flagged, on a page of the document, in page order, with a finite box
// rounded to one decimal.
void check_scan(const ScanResult &result);

// Aborts unless the scan of the file at path found on every page what
// MuPDF's own text device reads there, at the same places.
void check_scan_reads_as_text_device(const std::string &path, const ScanResult &result);

// Aborts unless the folder holds exactly the names given: no temporary file
// or partial copy left behind.
void check_folder_holds(const std::string &dir, std::initializer_list<std::string> names);

// The input of a target that writes a copy: written to input.pdf, with no
// copy.pdf beside it, and scanned, its result checked; none when the scan
// fails (the scan target checks its failures).
std::optional<ScanResult> scan_input(const std::uint8_t *data, std::size_t size);

// A copy that was refused: with a message, and no file left but the input.
void check_refused(const Error &e);

// Aborts unless the copy opens again, with the pages given, and its scan
// keeps its promises. It gets more room than the input had, since the
// input's run may have used nearly all of it.
void check_copy_opens(const std::string &copy, int pages);

// The run of a target that writes a copy: the input is scanned, and
// write(input, copy, scan) writes the copy and checks its report. An Error
// from it is a refusal, which leaves only the input; otherwise the folder
// holds the input and the copy, and the copy opens again.
template <typename Write>
void write_copy(const std::uint8_t *data, std::size_t size, Write &&write)
{
    const std::optional<ScanResult> scan = scan_input(data, size);
    if (!scan)
        return;
    const std::string copy = scratch("copy.pdf");
    try {
        write(scratch("input.pdf"), copy, *scan);
    } catch (const Error &e) {
        check_refused(e);
        return;
    }
    check_folder_holds(scratch(""), {"input.pdf", "copy.pdf"});
    check_copy_opens(copy, scan->pages);
}

[[noreturn]] void fail(const char *what);

} // namespace orvessa::fuzz
