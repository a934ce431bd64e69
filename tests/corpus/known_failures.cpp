/*
 * Looks up the reason a copy may read worse than its original, in a fixed table matched exactly on
 * file name, reader and copy kind; known_failure_count gives the table's size so a caller can
 * report how many entries it holds.
 */
#include "known_failures.h"

#include <iterator>

namespace orvessa::corpus {

namespace {

// Four C strings per entry: the three keys a lookup matches, then the reason returned for them.
struct KnownFailure {
    const char *file, *reader, *copy, *reason;
};

// Each with what the copy reads otherwise there, and why that stays.
constexpr KnownFailure kKnown[] = {
    {"cermine-complex.pdf", "mupdf", "cleaned",
     "the removed glyphs of its dvips bitmap fonts held lines together: without them MuPDF's extraction breaks "
     "a line after a hyphen (\"C0-ER\" reads \"C0\", \"-\", \"ER\"), which the comparison takes for a hyphen "
     "ending a line, layout, and counts as lacking"},
    {"cermine-complex.pdf", "pdfbox", "cleaned",
     "as in MuPDF: PDFBox breaks its lines otherwise around the removed glyphs, and a hyphen that ended a "
     "line, layout, now stands inside one"},
    {"pdf2json-dc_ins_40.pdf", "poppler", "cleaned",
     "poppler reads its symbolic TrueType subsets by their raw codes (letters shifted by 29, U+0003 for a "
     "space); on page 45 it lacks one character more than the one a removed glyph that the comparison allows"},
    {"pdfjs-issue13916.pdf", "poppler", "cleaned",
     "poppler reads the glyphs that MuPDF reads as U+FFFD by a fallback of its own, as Latin letters (Č, Ĝ, "
     "ċ, ě); it lacks one character more than the one a removed glyph that the comparison allows"},
};

} // namespace

const char *known_failure(std::string_view file, std::string_view reader, std::string_view copy)
{
    // A linear scan in which the first entry matching all three keys wins, so a repeated triple
    // further down is never returned.
    for (const KnownFailure &k : kKnown)
        if (file == k.file && reader == k.reader && copy == k.copy)
            return k.reason;
    // Null, not an empty string, means the copy is no known failure.
    return nullptr;
}

std::size_t known_failure_count()
{
    return std::size(kKnown);
}

} // namespace orvessa::corpus
