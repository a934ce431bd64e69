#include "figures.h"

namespace orvessa::corpus {

namespace {

struct Entry {
    const char *file;
    Figures figures;
};

const Entry kFigures[] = {
    // Incomplete ToUnicode maps: dot leaders read by their glyph names.
    {"tabula-rotated_page.pdf", {1397, 0, 1397, {}}},
    {"unstructured-failure-after-repair.pdf", {457, 0, 454, {}}},
    // CID fonts whose ToUnicode misses the CIDs used, tiny text.
    {"doclingparse-ligatures_01.pdf", {617, 0, 612, {}}},
    {"pdf2htmlex-geneve_1564.pdf", {419, 0, 97, {}}},
    // An ActualText over a glyph whose pen the next word starts at.
    {"pymupdf-test-3820.pdf", {204, 6, 141, {}}},
    // Blank glyphs between words, mapped to private use.
    {"pdflib-us_constitution.pdf", {68, 0, 68, {}}},
    // Type 3: ligatures in words, dvips bitmap fonts, and hatching set as text.
    {"olmocr-large_prompt_hint3.pdf", {146, 0, 122, {}}},  // its en dash no more read as "-"
    {"cermine-complex.pdf", {3399, 0, 2187, {}}},
    // TeX bitmap fonts at a tenth of a point, each letter drawn with no
    // advance and its pen at the top, a blank after it carrying the advance.
    {"sejda-type3.pdf", {1079, 3, 24, {}}},
    {"formatcorpus-219789.pdf", {4042, 1151, 0, 0}},
    // Symbolic TrueType subsets without ToUnicode; a blank that the next
    // line's first letter is drawn over, at its pen.
    {"pdf2json-dc_ins_40.pdf", {1580, 0, 1466, {}}},
    // Recognition: glyphs named by number, no names, Polish small print,
    // Chinese in a damaged file.
    {"pdfjs-TAMReview.pdf", {50733, 0, 50623, {}}},  // the en dash of "40–75" no more "-"
    {"pymupdf-test_2791_content.pdf", {4586, 0, 4419, {}}},  // a Q without a tail, two lone accents
    {"pymupdf-test_3362.pdf", {5947, 0, 4688, {}}},
    {"pymupdf-test_3072.pdf", {0, 990, 773, {}}},  // its dates and Latin words read by the Latin model too
    // Exact sources: ZapfDingbats names, an Arabic font's embedded cmap.
    {"pdfjs-ZapfDingbats.pdf", {29, 0, 29, {}}},
    {"pdfjs-ThuluthFeatures.pdf", {1980, 0, 231, {}}},
};

struct Lying {
    const char *file;
    std::vector<int> fonts;
};

const Lying kLying[] = {
    // A Type 3 font whose codes read as ASCII: "!*:!" for "cząc".
    {"pymupdf-test_3362.pdf", {4}},
    // OCRB: "*446&" for "ISSUE".
    {"pdfjs-issue9915_reduced.pdf", {7}},
    // Calibri subsets of charts: "!\"#$!\"#%" for "0% 10%".
    {"pdfjs-tracemonkey.pdf", {206, 221, 797}},
    // The date and number in the header: "第›Ÿ˜" for "第4817".
    {"pdfminer-kampo.pdf", {18}},
    // The body's TeX bitmap font, codes read as ASCII: "O1@UQVDeRSHJT" for
    // "Section", each letter followed by the blank that carries its advance.
    {"sejda-type3.pdf", {17}},
};

} // namespace

std::vector<int> lying_fonts_of(std::string_view file)
{
    for (const Lying &l : kLying)
        if (file == l.file)
            return l.fonts;
    return {};
}

std::optional<Figures> figures_of(std::string_view file)
{
    for (const Entry &e : kFigures)
        if (file == e.file)
            return e.figures;
    return std::nullopt;
}

std::string short_of(const Figures &expected, int removed, int remaining, int repaired)
{
    std::string out;
    const auto say = [&](const char *what, int got, int want, const char *how) {
        out += std::string(out.empty() ? "" : ", ") + what + " " + std::to_string(got) + " " + how + " " +
               std::to_string(want);
    };
    if (removed != expected.removed)
        say("removed", removed, expected.removed, "where the figure is");
    if (remaining != expected.remaining)
        say("remaining", remaining, expected.remaining, "where the figure is");
    if (repaired < expected.repaired)
        say("repaired", repaired, expected.repaired, "below");
    if (expected.repaired_at_most && repaired > *expected.repaired_at_most)
        say("repaired", repaired, *expected.repaired_at_most, "above");
    return out;
}

} // namespace orvessa::corpus
