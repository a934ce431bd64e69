#include "glyph_align.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace orvessa::glyphs {

namespace {

// The costs of the alignment, in ems: a symbol's centre outside its char's
// box costs its distance; a char with ink left without a symbol, a symbol
// beyond a char's first (or beyond its known text), a dropped symbol, and
// a symbol that does not read as a char's known text cost these.
constexpr double kCostEmpty = 0.6, kCostExtra = 0.25, kCostSkip = 0.6, kCostMismatch = 0.8;
// The most symbols one char takes.
constexpr int kMaxRun = 4;
// A char's ink centre may lie this far (in ems) outside its word's box.
constexpr double kWordSlack = 0.05;

char32_t folded(char32_t c)
{
    switch (c) {
    case 0x2018: case 0x2019: case 0x201B: case 0x2032: case 0x00B4: case 0x0060:
        return '\'';
    case 0x201C: case 0x201D: case 0x201E: case 0x2033:
        return '"';
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2212: case 0x00AD:
        return '-';
    default:
        return c;
    }
}

// The ink's centre across, in the frame; the box's for a blank one.
double ink_centre(const LineImage &image, const fz_rect &box)
{
    const fz_irect r = image.pixel_box(box);
    int lo = r.x1, hi = r.x0 - 1;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            if (image.pixels[static_cast<std::size_t>(y) * image.width + x] < 128) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    if (hi < lo)
        return (box.x0 + box.x1) / 2.0;
    return image.origin.x + (lo + hi + 1) / 2.0 / image.zoom;
}

// Scripts whose fonts reorder vowel signs and place marks: Indic, Sinhala,
// Tibetan, Myanmar, Khmer.
bool shaped_script(char32_t c)
{
    return (c >= 0x0900 && c <= 0x0DFF) || (c >= 0x0F00 && c <= 0x0FFF) || (c >= 0x1000 && c <= 0x109F) ||
           (c >= 0x1780 && c <= 0x17FF);
}

// A vowel sign that is drawn before the consonant it follows.
bool pre_base(char32_t c)
{
    switch (c) {
    case 0x093F: case 0x09BF: case 0x09C7: case 0x09C8: case 0x0A3F: case 0x0ABF: case 0x0B47: case 0x0BC6:
    case 0x0BC7: case 0x0BC8: case 0x0D46: case 0x0D47: case 0x0D48: case 0x0DD9: case 0x0DDB: case 0x17C1:
    case 0x17C2: case 0x17C3: case 0x1031: case 0x103C:
        return true;
    default:
        return false;
    }
}

bool virama(char32_t c)
{
    switch (c) {
    case 0x094D: case 0x09CD: case 0x0A4D: case 0x0ACD: case 0x0B4D: case 0x0BCD: case 0x0C4D: case 0x0CCD:
    case 0x0D4D: case 0x0DCA: case 0x17D2: case 0x1039:
        return true;
    default:
        return false;
    }
}

// A sign that follows its consonant: a vowel sign, nukta, virama, a medial.
bool sign(char32_t c)
{
    if (c >= 0x0900 && c <= 0x0D7F) {
        const char32_t o = c & 0x7F;
        return o <= 0x03 || (o >= 0x3A && o <= 0x4F) || (o >= 0x51 && o <= 0x57) || o == 0x62 || o == 0x63;
    }
    return (c >= 0x0D81 && c <= 0x0D83) || (c >= 0x0DCA && c <= 0x0DDF) || (c >= 0x102B && c <= 0x103E) ||
           (c >= 0x1056 && c <= 0x1059) || (c >= 0x17B4 && c <= 0x17D3);
}

// A Khmer sign drawn over or under its base, of no advance.
bool khmer_nonspacing(char32_t c)
{
    return c == 0x17B4 || c == 0x17B5 || (c >= 0x17B7 && c <= 0x17BD) || c == 0x17C6 || (c >= 0x17C9 && c <= 0x17D3) ||
           c == 0x17DD;
}

char32_t only(const WordSymbol &s) { return s.text.size() == 1 ? s.text[0] : 0; }

// Khmer's subscript consonant, which Tesseract gives with its coeng as one
// symbol ("្ស"): it follows its base as a sign does, but the font draws
// subscript ro before the base.
bool subscript(const WordSymbol &s) { return s.text.size() == 2 && s.text[0] == 0x17D2; }
bool pre_base(const WordSymbol &s) { return pre_base(only(s)) || (subscript(s) && s.text[1] == 0x179A); }
bool sign(const WordSymbol &s) { return sign(only(s)) || subscript(s); }

// Tesseract's logical order turned to the order drawn: each vowel sign that
// is drawn first goes before its syllable (the consonant it follows, the
// signs between, and the consonants joined to it by a virama before).
void in_drawn_order(std::vector<WordSymbol> &symbols)
{
    std::stable_sort(symbols.begin(), symbols.end(),
                     [](const WordSymbol &a, const WordSymbol &b) { return a.order < b.order; });
    for (std::size_t j = 1; j < symbols.size(); ++j) {
        if (!pre_base(symbols[j]))
            continue;
        std::size_t k = j;
        while (k > 0 && sign(symbols[k - 1]) && !pre_base(symbols[k - 1]))
            --k;
        if (k == 0)
            continue;
        --k;
        while (k >= 2 && virama(only(symbols[k - 1])) && !sign(symbols[k - 2]))
            k -= 2;
        // Before the signs already drawn first: Myanmar's ေ goes before ြ,
        // Khmer's េ before ្រ.
        while (k > 0 && pre_base(symbols[k - 1]))
            --k;
        std::rotate(symbols.begin() + static_cast<std::ptrdiff_t>(k), symbols.begin() + static_cast<std::ptrdiff_t>(j),
                    symbols.begin() + static_cast<std::ptrdiff_t>(j) + 1);
    }
}

} // namespace

bool same_text(const std::u32string &a, const std::u32string &b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char32_t x, char32_t y) { return folded(x) == folded(y); });
}

std::vector<Word> words_of(const GlyphLine &line, const LineImage &image, const std::vector<ocr::Symbol> &symbols,
                           const std::vector<bool> &inked, bool one_word)
{
    const double em = line.size > 0 ? line.size : 10;
    auto frame_x = [&](double px) { return image.origin.x + px / image.zoom; };
    std::vector<Word> words;
    std::vector<std::pair<double, double>> boxes;
    for (std::size_t j = 0; j < symbols.size(); ++j) {
        const ocr::Symbol &s = symbols[j];
        if (j == 0 || (!one_word && s.word != symbols[j - 1].word)) {
            words.push_back(Word{{}, {}, em, static_cast<int>(words.size())});
            boxes.emplace_back(frame_x(s.word_x0), frame_x(s.word_x1));
        }
        boxes.back().first = std::min(boxes.back().first, frame_x(s.word_x0));
        boxes.back().second = std::max(boxes.back().second, frame_x(s.word_x1));
        // A symbol's own confidence is high for the wrong script's shapes
        // too; its word's tells how well the whole reads.
        words.back().symbols.push_back(
            WordSymbol{s.text, frame_x((s.x0 + s.x1) / 2.0), j, std::min(s.confidence, s.word_confidence),
                       s.word_confidence});
    }
    // Chars go across by their ink's centre, a mark right after the char
    // before it: it stands over that one's ink, in reading order after it.
    std::vector<double> order(line.chars.size());
    for (std::size_t i = 0; i < line.chars.size(); ++i)
        order[i] = line.chars[i].mark && i > 0 ? order[i - 1] + 1e-3 : line.chars[i].box.x0 + line.chars[i].box.x1;
    for (std::size_t i = 0; i < line.chars.size(); ++i) {
        if (!inked[i])
            continue;
        const LineChar &c = line.chars[i];
        const double centre = ink_centre(image, c.box);
        std::size_t best = words.size();
        double best_distance = kWordSlack * em;
        for (std::size_t w = 0; w < words.size(); ++w) {
            const double d = std::max({0.0, boxes[w].first - centre, centre - boxes[w].second});
            if (d <= best_distance) {
                best = w;
                best_distance = d;
            }
        }
        if (best == words.size())
            continue;
        WordChar wc{i, c.glyph, {}, c.box.x0, c.box.x1, order[i], c.mark};
        if (c.glyph < 0 && !c.flagged)
            wc.known = std::u32string(1, c.c);
        words[best].chars.push_back(std::move(wc));
    }
    for (Word &w : words) {
        std::stable_sort(w.chars.begin(), w.chars.end(),
                         [](const WordChar &a, const WordChar &b) { return a.order < b.order; });
        const bool shaped = std::any_of(w.symbols.begin(), w.symbols.end(), [](const WordSymbol &s) {
            return std::any_of(s.text.begin(), s.text.end(), shaped_script);
        });
        if (shaped)
            in_drawn_order(w.symbols);
        else if (!one_word)
            std::stable_sort(w.symbols.begin(), w.symbols.end(),
                             [](const WordSymbol &a, const WordSymbol &b) { return a.centre < b.centre; });
    }
    return words;
}

int unknown_glyphs(const Word &word, const Anchors &anchors)
{
    int n = 0;
    for (const WordChar &c : word.chars)
        n += c.glyph >= 0 && !anchors.count(c.glyph);
    return n;
}

std::vector<Assigned> assign(const Word &word, const Anchors &anchors, bool anchored, int &dropped)
{
    const std::size_t n = word.chars.size(), m = word.symbols.size();
    if (n == 0) {
        dropped += static_cast<int>(m);
        return {};
    }
    std::vector<std::vector<std::size_t>> taken(n);
    if (n == m) {
        for (std::size_t i = 0; i < n; ++i)
            taken[i].push_back(i);
    } else {
        std::vector<const std::u32string *> known(n, nullptr);
        for (std::size_t i = 0; i < n && anchored; ++i) {
            const WordChar &c = word.chars[i];
            if (!c.known.empty())
                known[i] = &c.known;
            else if (const auto it = anchors.find(c.glyph); c.glyph >= 0 && it != anchors.end())
                known[i] = &it->second;
        }
        auto distance = [&](std::size_t i, std::size_t j) {
            const double x = word.symbols[j].centre;
            return std::max({0.0, word.chars[i].x0 - x, x - word.chars[i].x1}) / word.em;
        };
        // The r-th symbol (from 0) of char i being symbol j.
        auto take = [&](std::size_t i, std::size_t j, int r) {
            double c = distance(i, j);
            const std::u32string *k = known[i];
            const bool expected = k ? static_cast<std::size_t>(r) < k->size() : r == 0;
            if (!expected)
                c += kCostExtra;
            if (k && !(expected && same_text(word.symbols[j].text, std::u32string(1, (*k)[static_cast<std::size_t>(r)]))))
                c += kCostMismatch;
            return c;
        };
        auto close = [&](std::size_t i, int r) {
            const std::u32string *k = known[i];
            return k && static_cast<std::size_t>(r) < k->size() ? kCostMismatch * static_cast<double>(k->size() - static_cast<std::size_t>(r)) : 0.0;
        };

        // closed[i][j]: i chars done, j symbols used; open[i][j][r]: char i
        // has taken r symbols, the last symbol j - 1. Moves into closed: 0
        // leave a char empty, 1 drop a symbol, 2 + r close a char of r.
        constexpr double inf = 1e30;
        constexpr std::size_t runs = kMaxRun + 1;
        const std::size_t w = m + 1;
        std::vector<double> closed((n + 1) * w, inf), open((n + 1) * w * runs, inf);
        std::vector<unsigned char> from_closed((n + 1) * w);
        std::vector<bool> open_from_open((n + 1) * w * runs);
        closed[0] = 0;
        for (std::size_t i = 0; i <= n; ++i)
            for (std::size_t j = 0; j <= m; ++j) {
                const std::size_t k = i * w + j;
                for (int r = 1; r <= kMaxRun && i < n; ++r) {
                    const double o = open[k * runs + static_cast<std::size_t>(r)];
                    if (o < inf && o + close(i, r) < closed[k + w]) {
                        closed[k + w] = o + close(i, r);
                        from_closed[k + w] = static_cast<unsigned char>(2 + r);
                    }
                    if (o < inf && j < m && r < kMaxRun) {
                        const double c = o + take(i, j, r);
                        const std::size_t to = (k + 1) * runs + static_cast<std::size_t>(r) + 1;
                        if (c < open[to]) {
                            open[to] = c;
                            open_from_open[to] = true;
                        }
                    }
                }
                if (closed[k] >= inf)
                    continue;
                if (i < n && closed[k] + kCostEmpty + close(i, 0) < closed[k + w]) {
                    closed[k + w] = closed[k] + kCostEmpty + close(i, 0);
                    from_closed[k + w] = 0;
                }
                if (j < m && closed[k] + kCostSkip < closed[k + 1]) {
                    closed[k + 1] = closed[k] + kCostSkip;
                    from_closed[k + 1] = 1;
                }
                if (i < n && j < m && closed[k] + take(i, j, 0) < open[(k + 1) * runs + 1]) {
                    open[(k + 1) * runs + 1] = closed[k] + take(i, j, 0);
                    open_from_open[(k + 1) * runs + 1] = false;
                }
            }
        std::size_t i = n, j = m;
        int r = 0;  // 0: in closed
        while (i > 0 || j > 0) {
            const std::size_t k = i * w + j;
            if (r > 0) {
                taken[i].push_back(j - 1);
                const bool more = open_from_open[k * runs + static_cast<std::size_t>(r)];
                --j;
                r = more ? r - 1 : 0;
            } else if (from_closed[k] == 0) {
                --i;
            } else if (from_closed[k] == 1) {
                --j;
                ++dropped;
            } else {
                r = from_closed[k] - 2;
                --i;
            }
        }
    }
    std::vector<Assigned> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Within one char, Tesseract's logical order, which is the order of
        // reading also in right-to-left scripts.
        std::vector<std::size_t> mine = taken[i];
        std::sort(mine.begin(), mine.end(),
                  [&](std::size_t a, std::size_t b) { return word.symbols[a].order < word.symbols[b].order; });
        out[i].confidence = mine.empty() ? 0.0f : 100.0f;
        for (const std::size_t s : mine) {
            out[i].text += word.symbols[s].text;
            out[i].confidence = std::min(out[i].confidence, word.symbols[s].confidence);
            out[i].word_confidence = word.symbols[s].word_confidence;
        }
        // A Khmer sign of no advance alone on a glyph that advances: the pairing has
        // shifted, and the glyph's own letter went elsewhere.
        if (!word.chars[i].mark && !out[i].text.empty() &&
            std::all_of(out[i].text.begin(), out[i].text.end(), khmer_nonspacing))
            out[i] = Assigned{};
    }
    return out;
}

} // namespace orvessa::glyphs
