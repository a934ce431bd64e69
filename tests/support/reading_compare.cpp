#include "reading_compare.h"

#include "font_fixtures.h"
#include "scan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

#include <unicode/unorm2.h>

namespace orvessa::readers {

namespace {

// Blanks, and the marks of direction and joining that readers add around
// text set right to left.
bool white(char32_t c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x2069) ||
           c == 0x3000 || c == 0xFEFF;
}

int letters(const std::u32string &page)
{
    return static_cast<int>(std::count_if(page.begin(), page.end(), [](char32_t c) { return !white(c); }));
}

// A character as its plain letters: compatibility forms and accents
// decomposed (NFKD), a spacing accent as its combining mark. pdf.js and
// PDFBox read ligatures and Arabic presentation forms so, and PDFBox puts
// an accent drawn on its own into the letter before it, as a combining
// mark, poppler and MuPDF read each as it is.
std::u32string plain(char32_t c)
{
    static constexpr std::pair<char32_t, char32_t> kSpacing[] = {
        {0x0060, 0x0300}, {0x00B4, 0x0301}, {0x02C6, 0x0302}, {0x005E, 0x0302}, {0x02DC, 0x0303},
        {0x00AF, 0x0304}, {0x02C9, 0x0304}, {0x02D8, 0x0306}, {0x02D9, 0x0307}, {0x00A8, 0x0308},
        {0x02DA, 0x030A}, {0x02DD, 0x030B}, {0x02C7, 0x030C}, {0x00B8, 0x0327}, {0x02DB, 0x0328},
    };
    for (const auto &[spacing, combining] : kSpacing)
        if (c == spacing)
            return std::u32string(1, combining);
    if (c < 0xA0)
        return std::u32string(1, c);
    thread_local std::map<char32_t, std::u32string> known;
    if (const auto it = known.find(c); it != known.end())
        return it->second;
    std::u32string out(1, c);
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *nfkd = unorm2_getNFKDInstance(&status);
    UChar in[2], buf[32];
    int32_t n_in = 0;
    if (c >= 0x10000) {
        in[n_in++] = static_cast<UChar>(0xD800 + ((c - 0x10000) >> 10));
        in[n_in++] = static_cast<UChar>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        in[n_in++] = static_cast<UChar>(c);
    }
    const int32_t n = U_SUCCESS(status) ? unorm2_normalize(nfkd, in, n_in, buf, 32, &status) : 0;
    if (U_SUCCESS(status) && n > 0) {
        out.clear();
        for (int32_t i = 0; i < n; ++i) {
            const char32_t u = buf[i];
            if (u >= 0xD800 && u < 0xDC00 && i + 1 < n)
                out.push_back(0x10000 + ((u - 0xD800) << 10) + (static_cast<char32_t>(buf[++i]) - 0xDC00));
            else
                out.push_back(u);
        }
    }
    return known.emplace(c, out).first->second;
}

std::u32string plain(const std::u32string &text)
{
    std::u32string out;
    for (char32_t c : text)
        out += plain(c);
    return out;
}

// A line as compared, and for each of its characters the one of the page
// it comes from: what the copy lacks counts in the reader's characters.
struct Line {
    std::u32string text;
    std::vector<int> from;
    bool operator==(const Line &o) const { return text == o.text; }
};

bool hyphen(char32_t c)
{
    return c == '-' || c == 0xAD || c == 0x2010;
}

// A page's lines without blanks, empty ones left out.
struct PageLines {
    std::vector<Line> lines;
    int line_end_hyphens = 0;  // taken off the lines' ends
};

// A hyphen that ends a line is layout too: poppler joins a word broken over
// two lines, and a line broken elsewhere can end in one that stood inside.
PageLines lines_of(const std::u32string &page)
{
    PageLines out;
    std::vector<Line> &lines = out.lines;
    lines.emplace_back();
    const auto end_line = [&] {
        Line &l = lines.back();
        while (!l.text.empty() && hyphen(l.text.back())) {
            const int from = l.from.back();
            while (!l.from.empty() && l.from.back() == from) {
                l.text.pop_back();
                l.from.pop_back();
            }
            ++out.line_end_hyphens;
        }
        if (!l.text.empty())
            lines.emplace_back();
    };
    for (std::size_t i = 0; i < page.size(); ++i) {
        const char32_t c = page[i];
        if (c == '\n' || c == '\r') {
            end_line();
        } else if (!white(c)) {
            for (char32_t p : plain(c)) {
                lines.back().text.push_back(p);
                lines.back().from.push_back(static_cast<int>(i));
            }
        }
    }
    end_line();
    lines.pop_back();
    return out;
}

// A reader's character as its plain letters, and where on the page it is.
struct Glyph {
    std::u32string text;
    int from = 0;
    bool operator==(const Glyph &o) const { return text == o.text; }
};

std::vector<Glyph> glyphs_of(const Line &l)
{
    std::vector<Glyph> out;
    for (std::size_t k = 0; k < l.text.size(); ++k) {
        if (out.empty() || out.back().from != l.from[k])
            out.push_back({{}, l.from[k]});
        out.back().text.push_back(l.text[k]);
    }
    return out;
}

// The longest common subsequence of a and b, as pairs of indices; empty
// (nothing in common) past a size that would cost too much.
template <typename T>
std::vector<std::pair<std::size_t, std::size_t>> common(const std::vector<T> &a, const std::vector<T> &b)
{
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::pair<std::size_t, std::size_t>> out;
    if (n == 0 || m == 0 || n * m > 16'000'000)
        return out;
    std::vector<std::uint16_t> len((n + 1) * (m + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::uint16_t & { return len[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            at(i, j) = a[i] == b[j] ? static_cast<std::uint16_t>(at(i + 1, j + 1) + 1)
                                    : std::max(at(i + 1, j), at(i, j + 1));
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (a[i] == b[j]) {
            out.emplace_back(i++, j++);
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
    return out;
}

struct Edits {
    std::vector<Glyph> added;  // characters of the copy that the original lacks there
    std::vector<Glyph> lost;   // characters of the original that the copy lacks, and whence
};

// The characters of two runs, aligned whole: one that the copy spells
// otherwise is lost and added, not taken apart, so that an accent aligned
// with another letter's never counts a third character as lacking. Past the
// size above, as multisets.
void diff_chars(const Line &a, const Line &b, Edits &e)
{
    const std::vector<Glyph> x = glyphs_of(a), y = glyphs_of(b);
    std::vector<bool> kept_x(x.size(), false), kept_y(y.size(), false);
    if (!x.empty() && !y.empty() && x.size() * y.size() > 16'000'000) {
        std::multimap<std::u32string, std::size_t> left;
        for (std::size_t i = 0; i < x.size(); ++i)
            left.emplace(x[i].text, i);
        for (std::size_t j = 0; j < y.size(); ++j)
            if (const auto it = left.find(y[j].text); it != left.end()) {
                kept_x[it->second] = kept_y[j] = true;
                left.erase(it);
            }
    } else {
        for (const auto &[i, j] : common(x, y))
            kept_x[i] = kept_y[j] = true;
    }
    for (std::size_t j = 0; j < y.size(); ++j)
        if (!kept_y[j])
            e.added.push_back(y[j]);
    for (std::size_t i = 0; i < x.size(); ++i)
        if (!kept_x[i])
            e.lost.push_back(x[i]);
}

// A character lost in one place of the page and added in another has moved:
// readers order lines by where their glyphs are, and a removed glyph can
// move a line. Moving is no change of what a character reads as. Whole
// characters first; then what is left letter by letter, since a reader
// spells a letter and an accent drawn apart as one character, or not, by
// where they stand.
void cancel_moves(Edits &e)
{
    std::multimap<std::u32string, std::size_t> lost;
    for (std::size_t i = 0; i < e.lost.size(); ++i)
        lost.emplace(e.lost[i].text, i);
    std::vector<bool> gone(e.lost.size(), false);
    std::vector<Glyph> added;
    for (const Glyph &g : e.added) {
        const auto it = lost.find(g.text);
        if (it == lost.end()) {
            added.push_back(g);
        } else {
            gone[it->second] = true;
            lost.erase(it);
        }
    }
    std::multimap<char32_t, std::size_t> letters_lost;
    for (const auto &[text, i] : lost)
        for (char32_t c : text)
            letters_lost.emplace(c, i);
    std::vector<Glyph> left;
    for (const Glyph &g : added) {
        Glyph rest{{}, g.from};
        for (char32_t c : g.text) {
            if (const auto it = letters_lost.find(c); it != letters_lost.end())
                letters_lost.erase(it);
            else
                rest.text.push_back(c);
        }
        if (!rest.text.empty())
            left.push_back(std::move(rest));
    }
    // A lost character is lost while any letter of it is.
    std::vector<bool> partly(e.lost.size(), false);
    for (const auto &[c, i] : letters_lost)
        partly[i] = true;
    std::vector<Glyph> still;
    for (std::size_t i = 0; i < e.lost.size(); ++i)
        if (!gone[i] && partly[i])
            still.push_back(e.lost[i]);
    e.added = std::move(left);
    e.lost = std::move(still);
}

// A hyphen that ends a line on one side and stands inside one on the other
// has moved with the line's break.
void cancel_line_end_hyphens(Edits &e, int before, int after)
{
    const auto single_hyphen = [](const Glyph &g) { return g.text.size() == 1 && hyphen(g.text[0]); };
    const auto moved = [&](int &pool) {
        return [&](const Glyph &g) {
            if (!single_hyphen(g) || pool == 0)
                return false;
            --pool;
            return true;
        };
    };
    std::erase_if(e.added, moved(before));
    std::erase_if(e.lost, moved(after));
}

Edits diff_page(const std::u32string &before, const std::u32string &after)
{
    const PageLines pa = lines_of(before), pb = lines_of(after);
    const std::vector<Line> &a = pa.lines, &b = pb.lines;
    const auto pairs = common(a, b);
    Edits e;
    // Between two matched lines: the same number of lines on both sides
    // are taken line by line, any other hunk as one run.
    std::size_t i = 0, j = 0;
    auto hunk = [&](std::size_t i_end, std::size_t j_end) {
        if (i_end - i == j_end - j) {
            for (; i < i_end; ++i, ++j)
                diff_chars(a[i], b[j], e);
            return;
        }
        Line x, y;
        for (; i < i_end; ++i) {
            x.text += a[i].text;
            x.from.insert(x.from.end(), a[i].from.begin(), a[i].from.end());
        }
        for (; j < j_end; ++j) {
            y.text += b[j].text;
            y.from.insert(y.from.end(), b[j].from.begin(), b[j].from.end());
        }
        diff_chars(x, y, e);
    };
    for (const auto &[pi, pj] : pairs) {
        hunk(pi, pj);
        ++i;
        ++j;
    }
    hunk(a.size(), b.size());
    cancel_moves(e);
    cancel_line_end_hyphens(e, pa.line_end_hyphens, pb.line_end_hyphens);
    return e;
}

} // namespace

int count_corrupt(const std::vector<std::u32string> &pages)
{
    int n = 0;
    for (const std::u32string &p : pages)
        n += static_cast<int>(std::count_if(p.begin(), p.end(), [](char32_t c) { return is_garbage_char(c); }));
    return n;
}

Comparison compare_readings(const std::vector<std::u32string> &before, const std::vector<std::u32string> &after,
                            const Allowance &allowed)
{
    Comparison c;
    c.corrupt_before = count_corrupt(before);
    c.corrupt_after = count_corrupt(after);
    // A reader that splits pages otherwise than the document is compared
    // as one page, with everything allowed anywhere.
    std::vector<std::u32string> a = before, b = after;
    std::vector<PageAllowance> pages = allowed.pages;
    if (a.size() != pages.size() || b.size() != pages.size()) {
        PageAllowance all;
        for (const PageAllowance &p : pages) {
            all.repaired += p.repaired;
            all.named += p.named;
            all.glyphs += p.glyphs;
            all.chars += p.chars;
        }
        std::u32string x, y;
        for (const auto &p : a)
            x += p + U"\n";
        for (const auto &p : b)
            y += p + U"\n";
        a = {x};
        b = {y};
        pages = {all};
    }
    for (std::size_t p = 0; p < a.size(); ++p) {
        const Edits e = diff_page(a[p], b[p]);
        // How many times this reader reads the page's text.
        const int times =
            pages[p].chars > 0 ? std::max(1, static_cast<int>(std::lround(static_cast<double>(letters(a[p])) /
                                                                           pages[p].chars)))
                               : 1;
        std::map<char32_t, int> repaired, named;
        for (char32_t ch : plain(pages[p].repaired))
            repaired[ch] += times;
        for (char32_t ch : plain(pages[p].named))
            named[ch] += times;
        const auto take = [](std::map<char32_t, int> &pool, char32_t ch) {
            const auto it = pool.find(ch);
            return it != pool.end() && it->second-- > 0;
        };
        int unexplained = 0;
        std::u32string added;
        for (const Glyph &g : e.added)
            added += g.text;
        for (char32_t ch : added) {
            if (take(repaired, ch))
                continue;
            if (take(named, ch)) {
                ++c.named;
                continue;
            }
            if (++unexplained == 1 && c.example.empty())
                c.example = "page " + std::to_string(p + 1) + " reads \"" + testing::utf8(std::u32string(1, ch)) + "\"";
        }
        const int lost = std::max(0, static_cast<int>(e.lost.size()) - times * pages[p].glyphs);
        if (lost > 0 && c.example.empty())
            c.example = "page " + std::to_string(p + 1) + " lacks " + std::to_string(lost) + " character(s)";
        c.changed += unexplained + lost;
    }
    return c;
}

} // namespace orvessa::readers
