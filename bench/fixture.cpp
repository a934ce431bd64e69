/*
 * Generates the benchmark PDF. Each line is built from words picked out of a fixed list by a
 * seed-driven step and cut to kCharsPerLine. Chosen positions are then overwritten with U+F0B7
 * before the page is added.
 */
#include "fixture.h"

#include "pdf_writer.h"

#include <stdexcept>

namespace orvessa::bench {

namespace {

const char32_t *const kWords[] = {
    U"the", U"symbol", U"engine", U"reads", U"every", U"page", U"of", U"a", U"document", U"and",
    U"keeps", U"what", U"it", U"flags", U"text", U"layer", U"boxes", U"copy", U"search", U"index",
    U"letters", U"stay", U"where", U"they", U"were", U"printed", U"report", U"chapter", U"figure",
    U"table", U"section", U"annex", U"number", U"line", U"margin", U"column",
};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

std::u32string line_text(unsigned seed)
{
    std::u32string s;
    // Unsigned arithmetic, so w * 7 + 3 may wrap. Words are joined until the line reaches 85
    // characters, and resize then cuts the last word short.
    for (unsigned w = seed; s.size() < kCharsPerLine; w = w * 7 + 3) {
        if (!s.empty())
            s += U' ';
        s += kWords[w % kWordCount];
    }
    s.resize(kCharsPerLine);
    return s;
}

} // namespace

void write_document(const std::string &path, int pages, int findings_per_page)
{
    // Positions 2, 6, 10, ... of a line take the flagged characters.
    if (findings_per_page > kLinesPerPage * ((kCharsPerLine - 2) / 4))
        throw std::invalid_argument("too many findings for one page");
    testing::PdfWriter w;
    w.pages.reserve(static_cast<std::size_t>(pages));
    for (int p = 0; p < pages; ++p) {
        testing::PageSpec &page = w.add_page();
        std::u32string lines[kLinesPerPage];
        for (int i = 0; i < kLinesPerPage; ++i)
            lines[i] = line_text(static_cast<unsigned>(p * kLinesPerPage + i));
        for (int j = 0; j < findings_per_page; ++j)
            lines[j % kLinesPerPage][static_cast<std::size_t>(2 + 4 * (j / kLinesPerPage))] = U'\uF0B7';
        for (int i = 0; i < kLinesPerPage; ++i)
            page.text.push_back({54, 760.0 - 14.0 * i, 10, lines[i]});
    }
    w.save(path);
}

} // namespace orvessa::bench
