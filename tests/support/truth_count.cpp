/*
 * Scores a PDF copy against its truth document. count_against_truth reads the copy's characters
 * with MuPDF, puts each on the nearest truth line of its page, and orders each line's characters
 * with in_reading_order. count_line then expands ligatures and presentation forms, aligns the
 * result with the truth by weighted edit distance, and gives each aligned pair a verdict.
 * Characters on no line are scored as reads with an empty truth. The TruthCounts are summed with
 * operator+=, which keeps only the first kMisreadingsKept misreadings in the order they are added.
 */
#include "truth_count.h"

#include "arabic_forms.h"
#include "font_fixtures.h"
#include "reader.h"

#include "scan.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace orvessa::testing {

namespace {

bool is_space(char32_t c)
{
    return c == U' ' || c == U'\t' || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// What a read character stands for: a presentation form its letters, a
// Latin ligature its letters.
std::u32string letters(char32_t c)
{
    // Indexed by c - 0xFB00 over U+FB00 to U+FB06, seven entries for seven code points; the last
    // two both read as st. Any other character goes to arabic_letters.
    static const std::u32string_view latin[] = {U"ff", U"fi", U"fl", U"ffi", U"ffl", U"st", U"st"};
    if (c >= 0xFB00 && c <= 0xFB06)
        return std::u32string(latin[c - 0xFB00]);
    return arabic_letters(c);
}

// Costs of the alignment: a letter's fault weighs far more than a space's,
// so that spaces only settle ties.
constexpr int kLetter = 100, kSpace = 1;

// A truth space matches any read space at no cost and a corrupt symbol at a space's cost; a truth
// letter only matches itself, and a read space in its place costs a full letter.
int substitution(char32_t t, char32_t r)
{
    if (is_space(t))
        return is_space(r) ? 0 : is_garbage_char(r) ? kSpace : kLetter;
    return t == r ? 0 : kLetter;
}

int deletion(char32_t t) { return is_space(t) ? kSpace : kLetter; }
int insertion(char32_t r) { return is_space(r) ? kSpace : kLetter; }

struct Pair {
    std::optional<char32_t> truth, read;
};

// Weighted edit distance over a row-major (n + 1) × (m + 1) table, where entry (i, j) is the
// cheapest alignment of the first i truth characters with the first j read ones.
std::vector<Pair> align(std::u32string_view t, std::u32string_view r)
{
    const std::size_t n = t.size(), m = r.size();
    std::vector<int> d((n + 1) * (m + 1));
    const auto at = [&](std::size_t i, std::size_t j) -> int & { return d[i * (m + 1) + j]; };
    for (std::size_t i = 1; i <= n; ++i)
        at(i, 0) = at(i - 1, 0) + deletion(t[i - 1]);
    for (std::size_t j = 1; j <= m; ++j)
        at(0, j) = at(0, j - 1) + insertion(r[j - 1]);
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j)
            at(i, j) = std::min({at(i - 1, j - 1) + substitution(t[i - 1], r[j - 1]), at(i - 1, j) + deletion(t[i - 1]),
                                 at(i, j - 1) + insertion(r[j - 1])});
    // Back from the end, a character for a character where that is as good.
    std::vector<Pair> out;
    // Truth "ab" against read "b" ends at cost 100: the diagonal step b/b adds 0, then a is paired
    // with nothing. The diagonal is tried first, so among equal paths the one pairing characters
    // wins; the last branch is an insertion, which must hold when the other two fail.
    std::size_t i = n, j = m;
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && at(i, j) == at(i - 1, j - 1) + substitution(t[i - 1], r[j - 1])) {
            out.push_back({t[--i], r[--j]});
        } else if (i > 0 && at(i, j) == at(i - 1, j) + deletion(t[i - 1])) {
            out.push_back({t[--i], std::nullopt});
        } else {
            out.push_back({std::nullopt, r[--j]});
        }
    }
    // Pairs were collected from the end, so they are reversed into reading order.
    std::reverse(out.begin(), out.end());
    return out;
}

enum class Verdict { none, right, unread, wrong };

// A truth letter with nothing or a corrupt symbol in its place is unread. Against a truth space or
// nothing, a read space never counts; a corrupt symbol counts only as an insertion, where it is
// wrong; any letter read there is wrong.
Verdict verdict(const Pair &p)
{
    if (p.truth && !is_space(*p.truth)) {
        if (!p.read || is_garbage_char(*p.read))
            return Verdict::unread;
        return *p.read == *p.truth ? Verdict::right : Verdict::wrong;
    }
    // A space of the truth, or nothing: only a character read there counts.
    if (!p.read || is_space(*p.read) || (p.truth && is_garbage_char(*p.read)))
        return Verdict::none;
    return Verdict::wrong;
}

void keep_misreading(TruthCount &count, Misreading m)
{
    // Beyond the cap a misreading is dropped, though count.wrong still counts it.
    if (count.misreadings.size() < kMisreadingsKept)
        count.misreadings.push_back(std::move(m));
}

// The characters read on one truth line, in its reading order. A character
// of no width drawn at the end of another is the rest of that glyph's text
// ("fi" from one glyph): it follows it. So does a mark of no width, in the
// order drawn, whatever its place across: the glyph drawn before it, or,
// right to left, the glyph it stands over.
std::u32string in_reading_order(const std::vector<reader::Char> &chars, bool rtl)
{
    constexpr float kSame = 0.05f;
    const auto wide = [&](std::size_t k) { return std::abs(chars[k].x1 - chars[k].x0) >= kSame; };
    std::vector<std::size_t> heads;
    std::vector<std::vector<std::size_t>> rest(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const reader::Char &c = chars[i];
        std::optional<std::size_t> head;
        if (!wide(i) && !is_space(static_cast<char32_t>(c.cp))) {
            // A narrow character drawn where a wide glyph's right edge ends is that glyph's rest;
            // of several such glyphs, the last in drawn order is taken.
            for (std::size_t k = 0; k < chars.size(); ++k)
                if (k != i && wide(k) && std::abs(chars[k].x1 - c.origin_x) < kSame)
                    head = k;
            // The nearest wide glyph drawn before it or after it, or only one it stands over.
            const auto near = [&](bool before, bool over_it) -> std::optional<std::size_t> {
                for (std::size_t d = 1; d <= chars.size(); ++d) {
                    if (before ? d > i : i + d >= chars.size())
                        break;
                    const std::size_t k = before ? i - d : i + d;
                    if (wide(k) && (!over_it || (std::min(chars[k].x0, chars[k].x1) - kSame <= c.origin_x &&
                                                 c.origin_x <= std::max(chars[k].x0, chars[k].x1) + kSame)))
                        return k;
                }
                return std::nullopt;
            };
            // Left to right, the nearest wide glyph drawn before it replaces any end match, and
            // with none it becomes a head of its own. Right to left, with no end match, it tries a
            // following glyph it stands over, then a preceding one it stands over, then any
            // following glyph.
            if (!rtl)
                head = near(true, false);
            for (const auto &[before, over_it] : {std::pair{false, true}, {true, true}, {false, false}})
                if (rtl && !head)
                    head = near(before, over_it);
        }
        if (head)
            rest[*head].push_back(i);
        else
            heads.push_back(i);
    }
    // Stable, so heads at the same origin keep their drawn order; each head is then followed by
    // its rests in drawn order.
    std::stable_sort(heads.begin(), heads.end(), [&](std::size_t a, std::size_t b) {
        return rtl ? chars[a].origin_x > chars[b].origin_x : chars[a].origin_x < chars[b].origin_x;
    });
    std::u32string out;
    for (const std::size_t h : heads) {
        out.push_back(static_cast<char32_t>(chars[h].cp));
        for (const std::size_t k : rest[h])
            out.push_back(static_cast<char32_t>(chars[k].cp));
    }
    return out;
}

} // namespace

TruthCount &TruthCount::operator+=(const TruthCount &o)
{
    characters += o.characters;
    right += o.right;
    unread += o.unread;
    wrong += o.wrong;
    for (const Misreading &m : o.misreadings)
        keep_misreading(*this, m);
    return *this;
}

TruthCount count_line(std::u32string_view truth, std::u32string_view read, int page)
{
    constexpr std::size_t kAround = 8;
    TruthCount count;
    std::u32string read_letters;
    // Expanding the read side first lets a ligature ﬁ align with the two truth letters f and i.
    for (const char32_t c : read)
        read_letters += letters(c);
    const std::vector<Pair> pairs = align(truth, read_letters);
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const Pair &p = pairs[k];
        count.characters += p.truth && !is_space(*p.truth);
        switch (verdict(p)) {
        case Verdict::none: break;
        case Verdict::right: ++count.right; break;
        case Verdict::unread: ++count.unread; break;
        case Verdict::wrong: {
            ++count.wrong;
            Misreading m{p.truth ? std::u32string(1, *p.truth) : U"", std::u32string(1, *p.read), page, {}, {}};
            // Up to kAround pairs on each side, clipped at both ends: for k = 3 the window is
            // pairs 0 to 11.
            for (std::size_t i = k < kAround ? 0 : k - kAround; i < std::min(pairs.size(), k + kAround + 1); ++i) {
                if (pairs[i].truth)
                    m.truth_around.push_back(*pairs[i].truth);
                if (pairs[i].read)
                    m.read_around.push_back(*pairs[i].read);
            }
            keep_misreading(count, std::move(m));
            break;
        }
        }
    }
    return count;
}

TruthCount count_against_truth(const std::string &copy_path, const TruthDocument &document)
{
    std::string error;
    const auto pages = reader::chars_with_mupdf(copy_path, error, reader::Extraction::text_output);
    if (!pages)
        throw std::runtime_error("MuPDF cannot read " + copy_path + ": " + error);
    TruthCount count;
    std::vector<std::vector<reader::Char>> on_line(document.lines.size());
    for (std::size_t p = 0; p < pages->size(); ++p)
        for (const reader::Char &c : (*pages)[p]) {
            std::optional<std::size_t> best;
            for (std::size_t l = 0; l < document.lines.size(); ++l) {
                const TruthLine &line = document.lines[l];
                // A character joins a line of its page (line pages count from 1, p from 0) whose
                // baseline lies less than 0.7 of the line's size away, the nearest if several: for
                // a size of 10, within 7.
                const double off = std::abs(c.origin_y - line.baseline);
                if (line.page == static_cast<int>(p) + 1 && off < 0.7 * line.size &&
                    (!best || off < std::abs(c.origin_y - document.lines[*best].baseline)))
                    best = l;
            }
            if (best)
                on_line[*best].push_back(c);
            else
                count += count_line(U"", std::u32string(1, static_cast<char32_t>(c.cp)), static_cast<int>(p) + 1);
        }
    for (std::size_t l = 0; l < document.lines.size(); ++l) {
        const TruthLine &line = document.lines[l];
        // Every line is scored, so a line with nothing read on it counts all its letters as
        // unread.
        count += count_line(line.text, in_reading_order(on_line[l], line.rtl), line.page);
    }
    return count;
}

std::string describe(const Misreading &m)
{
    return "«" + utf8(m.truth) + "» read as «" + utf8(m.read) + "» on page " + std::to_string(m.page) + ": «" +
           utf8(m.truth_around) + "» → «" + utf8(m.read_around) + "»";
}

} // namespace orvessa::testing
