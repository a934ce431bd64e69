#include "glyph_votes.h"

#include <algorithm>
#include <cmath>

namespace orvessa::glyphs {

namespace {

// A line is trusted when at least this share of its readable chars read as
// themselves; with fewer than kMinContextChars of them, when this share of
// its chars with ink got a symbol and as few symbols fell between chars.
constexpr int kMinContextChars = 3;
constexpr double kMinContextAgreement = 0.8;
constexpr double kMinCoverage = 0.85;
// The ink of a char is looked for inside its box less this share of its
// width on each side, where neighbours' overhangs do not reach.
constexpr double kInkInset = 0.2;
// A glyph without ink narrower than this (in ems) is no space.
constexpr double kMinSpaceWidth = 0.1;

bool is_space(char32_t c)
{
    return c == ' ' || c == 0xA0 || c == '\t' || (c >= 0x2000 && c <= 0x200B) || c == 0x3000;
}

// Readable text and Tesseract disagree on typographic forms only.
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

bool reads_as(const std::u32string &read, char32_t c)
{
    return read.size() == 1 && folded(read[0]) == folded(c);
}

fz_rect inset(const fz_rect &b)
{
    const float d = static_cast<float>((b.x1 - b.x0) * kInkInset);
    return fz_rect{b.x0 + d, b.y0, b.x1 - d, b.y1};
}

// Tesseract's LSTM places its symbols only roughly: a box may start
// inside the previous letter. Its order is right, though, so symbols and
// chars are aligned in order: each symbol goes to one char (or to none,
// as noise), each char takes a run of symbols (a ligature reads as all its
// letters), at the least cost in ems: a symbol's centre outside its char's
// box costs its distance, an inked char left without a symbol, a second
// symbol in one char, a dropped symbol and a symbol on blank paper cost
// the amounts below. With exact boxes this is the centre-in-box rule.
constexpr double kCostEmpty = 0.6, kCostExtra = 0.25, kCostSkip = 0.6, kCostOnBlank = 1.0;

struct Alignment {
    std::vector<std::u32string> text;  // for each char
    int placed = 0, skipped = 0;
};

Alignment align(const GlyphLine &line, const LineImage &image, const std::vector<ocr::Symbol> &symbols,
                const std::vector<bool> &inked)
{
    const double em = line.size > 0 ? line.size : 10;
    const std::size_t n = line.chars.size(), m = symbols.size();
    std::vector<std::size_t> chars(n), order(m);
    std::vector<double> cx(m);
    for (std::size_t i = 0; i < n; ++i)
        chars[i] = i;
    for (std::size_t j = 0; j < m; ++j) {
        order[j] = j;
        cx[j] = image.origin.x + (symbols[j].x0 + symbols[j].x1) / 2.0 / image.zoom;
    }
    std::stable_sort(chars.begin(), chars.end(), [&](std::size_t a, std::size_t b) {
        return line.chars[a].box.x0 + line.chars[a].box.x1 < line.chars[b].box.x0 + line.chars[b].box.x1;
    });
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return cx[a] < cx[b]; });
    auto distance = [&](std::size_t i, std::size_t j) {
        const fz_rect &b = line.chars[chars[i]].box;
        const double x = cx[order[j]];
        return std::max({0.0, b.x0 - x, x - b.x1}) / em + (inked[chars[i]] ? 0 : kCostOnBlank);
    };

    // closed[i][j]: i chars done, j symbols used; open[i][j]: char i has
    // taken at least symbol j - 1. Moves: 0 leave char, 1 skip symbol,
    // 2 first symbol of char, 3 one more symbol.
    constexpr double inf = 1e30;
    const std::size_t w = m + 1;
    std::vector<double> closed((n + 1) * w, inf), open((n + 1) * w, inf);
    std::vector<unsigned char> from_closed((n + 1) * w), from_open((n + 1) * w);
    closed[0] = 0;
    for (std::size_t i = 0; i <= n; ++i)
        for (std::size_t j = 0; j <= m; ++j) {
            const std::size_t k = i * w + j;
            if (i < n && open[k] < inf) {
                if (open[k] < closed[k + w]) {
                    closed[k + w] = open[k];
                    from_closed[k + w] = 2;
                }
            }
            if (closed[k] >= inf && open[k] >= inf)
                continue;
            if (i < n && closed[k] + (inked[chars[i]] ? kCostEmpty : 0) < closed[k + w]) {
                closed[k + w] = closed[k] + (inked[chars[i]] ? kCostEmpty : 0);
                from_closed[k + w] = 0;
            }
            if (j < m && closed[k] + kCostSkip < closed[k + 1]) {
                closed[k + 1] = closed[k] + kCostSkip;
                from_closed[k + 1] = 1;
            }
            if (i < n && j < m) {
                const double d = distance(i, j);
                if (closed[k] + d < open[k + 1]) {
                    open[k + 1] = closed[k] + d;
                    from_open[k + 1] = 2;
                }
                if (open[k] + kCostExtra + d < open[k + 1]) {
                    open[k + 1] = open[k] + kCostExtra + d;
                    from_open[k + 1] = 3;
                }
            }
        }

    Alignment out;
    out.text.resize(n);
    std::vector<std::vector<std::size_t>> taken(n);
    std::size_t i = n, j = m;
    bool in_open = false;
    while (i > 0 || j > 0) {
        const std::size_t k = i * w + j;
        if (!in_open) {
            const unsigned char f = from_closed[k];
            if (f == 0) {
                --i;
            } else if (f == 1) {
                --j;
                ++out.skipped;
            } else {
                --i;  // char i ended open
                in_open = true;
            }
        } else {
            taken[i].push_back(order[j - 1]);
            ++out.placed;
            in_open = from_open[k] == 3;
            --j;
        }
    }
    for (std::size_t c = 0; c < n; ++c) {
        // Tesseract's order within a char: the logical one, also for
        // right-to-left scripts.
        std::sort(taken[c].begin(), taken[c].end());
        for (const std::size_t s : taken[c])
            out.text[chars[c]] += symbols[s].text;
    }
    return out;
}

} // namespace

LineReading match_symbols(const GlyphLine &line, const LineImage &image, const std::vector<ocr::Symbol> &symbols,
                          bool isolated)
{
    const double em = line.size > 0 ? line.size : 10;
    std::vector<bool> inked(line.chars.size());
    for (std::size_t i = 0; i < line.chars.size(); ++i)
        inked[i] = image.ink(inset(line.chars[i].box)) > 0;
    const Alignment a = align(line, image, symbols, inked);
    const std::vector<std::u32string> &text = a.text;
    const int stray = a.skipped, placed = a.placed;

    LineReading out;
    out.isolated = isolated;
    int inked_chars = 0, covered = 0;
    for (std::size_t i = 0; i < line.chars.size(); ++i) {
        const LineChar &c = line.chars[i];
        const bool ink = inked[i];
        if (ink) {
            ++inked_chars;
            covered += !text[i].empty();
        }
        if (c.glyph >= 0) {
            if (ink)
                out.reads.push_back(GlyphRead{c.glyph, text[i]});
            else if (c.box.x1 - c.box.x0 >= kMinSpaceWidth * em && image.ink(c.box) == 0)
                out.reads.push_back(GlyphRead{c.glyph, U" "});
        } else if (!c.flagged && !is_space(c.c) && ink) {
            ++out.checked;
            out.agreeing += reads_as(text[i], c.c);
        }
    }
    if (isolated)
        out.trusted = true;
    else if (out.checked >= kMinContextChars)
        out.trusted = out.agreeing >= kMinContextAgreement * out.checked;
    else
        out.trusted = inked_chars > 0 && covered >= kMinCoverage * inked_chars && stray <= (1 - kMinCoverage) * (placed + stray);
    return out;
}

LineReading read_line(ocr::Reader &reader, const GlyphLine &line, const LineImage &image)
{
    int inked = 0;
    for (const LineChar &c : line.chars)
        inked += image.ink(inset(c.box)) > 0;
    const bool isolated = inked < 2;
    const ocr::GrayImage gray{image.pixels.data(), image.width, image.height, image.width,
                              static_cast<int>(std::lround(72 * image.zoom))};
    return match_symbols(line, image, reader.read(gray, isolated ? ocr::Layout::word : ocr::Layout::line), isolated);
}

std::optional<Verdict> Tally::decide(int min_votes, double min_agreement) const
{
    const auto best = std::max_element(counts_.begin(), counts_.end(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
    if (best == counts_.end() || best->first.empty() || best->second < min_votes ||
        best->second < min_agreement * votes_)
        return std::nullopt;
    return Verdict{best->first, votes_, best->second};
}

} // namespace orvessa::glyphs
