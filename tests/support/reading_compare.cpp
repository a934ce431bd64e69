#include "reading_compare.h"

#include "exact_text.h"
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

// A compatibility form as its plain letter (NFKC, where that is one
// letter): pdf.js and PDFBox read an Arabic presentation form so, poppler
// and MuPDF as it is. A ligature is spelt out, as some readers spell it.
char32_t nfkc_one(char32_t c)
{
    static const UNormalizer2 *nfkc = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2 *n = unorm2_getNFKCInstance(&status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    if (!nfkc || c < 0xA0 || c >= 0x10000)
        return c;
    const UChar in = static_cast<UChar>(c);
    UChar out[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = unorm2_normalize(nfkc, &in, 1, out, 8, &status);
    return U_SUCCESS(status) && n == 1 && (out[0] < 0xD800 || out[0] >= 0xE000) ? out[0] : c;
}

std::u32string plain(const std::u32string &text)
{
    std::u32string out;
    for (char32_t c : text) {
        const std::u32string spelt = as_extracted(std::u32string(1, c));
        if (spelt.size() > 1)
            out += spelt;
        else
            out.push_back(nfkc_one(c));
    }
    return out;
}

// A page's lines without blanks, empty ones left out.
std::vector<std::u32string> lines_of(const std::u32string &page)
{
    std::vector<std::u32string> lines(1);
    for (char32_t c : page) {
        if (c == '\n' || c == '\r') {
            if (!lines.back().empty())
                lines.emplace_back();
        } else if (!white(c)) {
            lines.back().push_back(c);
        }
    }
    if (lines.back().empty())
        lines.pop_back();
    for (std::u32string &l : lines)
        l = plain(l);
    return lines;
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
    std::u32string added;  // characters of the copy that the original lacks there
    std::u32string lost;   // characters of the original that the copy lacks there
};

// Characters of two runs, aligned; past the size above, as multisets.
void diff_chars(const std::u32string &a, const std::u32string &b, Edits &e)
{
    const std::vector<char32_t> x(a.begin(), a.end()), y(b.begin(), b.end());
    if (!x.empty() && !y.empty() && x.size() * y.size() > 16'000'000) {
        std::multiset<char32_t> left(a.begin(), a.end());
        for (char32_t c : b) {
            const auto it = left.find(c);
            if (it == left.end())
                e.added.push_back(c);
            else
                left.erase(it);
        }
        e.lost.append(left.begin(), left.end());
        return;
    }
    const auto pairs = common(x, y);
    std::vector<bool> kept_x(x.size(), false), kept_y(y.size(), false);
    for (const auto &[i, j] : pairs)
        kept_x[i] = kept_y[j] = true;
    for (std::size_t j = 0; j < y.size(); ++j)
        if (!kept_y[j])
            e.added.push_back(y[j]);
    for (std::size_t i = 0; i < x.size(); ++i)
        if (!kept_x[i])
            e.lost.push_back(x[i]);
}

// A character lost in one place of the page and added in another has moved:
// readers order lines by where their glyphs are, and a removed glyph can
// move a line. Moving is no change of what a character reads as.
void cancel_moves(Edits &e)
{
    std::multiset<char32_t> lost(e.lost.begin(), e.lost.end());
    std::u32string added;
    for (char32_t c : e.added) {
        const auto it = lost.find(c);
        if (it == lost.end())
            added.push_back(c);
        else
            lost.erase(it);
    }
    e.added = std::move(added);
    e.lost.assign(lost.begin(), lost.end());
}

Edits diff_page(const std::u32string &before, const std::u32string &after)
{
    const auto a = lines_of(before), b = lines_of(after);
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
        std::u32string x, y;
        for (; i < i_end; ++i)
            x += a[i];
        for (; j < j_end; ++j)
            y += b[j];
        diff_chars(x, y, e);
    };
    for (const auto &[pi, pj] : pairs) {
        hunk(pi, pj);
        ++i;
        ++j;
    }
    hunk(a.size(), b.size());
    cancel_moves(e);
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
        for (char32_t ch : e.added) {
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
