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

bool is_space(char32_t c)
{
    return c == ' ' || c == 0xA0 || c == '\t' || (c >= 0x2000 && c <= 0x200B) || c == 0x3000;
}

fz_rect inset(const fz_rect &b)
{
    const float d = static_cast<float>((b.x1 - b.x0) * kInkInset);
    return fz_rect{b.x0 + d, b.y0, b.x1 - d, b.y1};
}

std::vector<bool> inked_chars(const GlyphLine &line, const LineImage &image)
{
    std::vector<bool> inked(line.chars.size());
    for (std::size_t i = 0; i < line.chars.size(); ++i)
        inked[i] = !line.chars[i].blank && image.ink(inset(line.chars[i].box)) > 0;
    return inked;
}

// The reads of the word's glyphs. A word of as many symbols as chars is
// read by position alone, else the anchors led it: it says nothing new of
// the anchors' own glyphs.
void append_reads(const Word &word, const Anchors &anchors, std::vector<GlyphRead> &out)
{
    const bool paired = word.chars.size() == word.symbols.size();
    int ignored = 0;
    const std::vector<Assigned> taken = assign(word, anchors, true, ignored);
    for (std::size_t i = 0; i < word.chars.size(); ++i) {
        const int g = word.chars[i].glyph;
        if (g >= 0 && (paired || !anchors.count(g)))
            out.push_back(GlyphRead{g, taken[i].text, taken[i].confidence, taken[i].word_confidence, word.index});
    }
}

} // namespace

LineReading match_symbols(const GlyphLine &line, const LineImage &image, const std::vector<ocr::Symbol> &symbols,
                          bool isolated, const Anchors &anchors, bool one_word)
{
    const std::vector<bool> inked = inked_chars(line, image);
    const std::vector<Word> words = words_of(line, image, symbols, inked, one_word);

    LineReading out;
    out.isolated = isolated;
    int word_count = 0;
    for (std::size_t j = 0; j < symbols.size(); ++j) {
        out.text += symbols[j].text;
        if (j == 0 || symbols[j].word != symbols[j - 1].word) {
            out.word_confidence += symbols[j].word_confidence;
            ++word_count;
        }
    }
    if (word_count > 0)
        out.word_confidence /= word_count;
    std::vector<bool> in_word(line.chars.size());
    int covered = 0, dropped = 0, placed = 0;
    for (const Word &w : words) {
        // The check of the line sees the alignment by position alone.
        int plain_dropped = 0;
        const std::vector<Assigned> plain = assign(w, anchors, false, plain_dropped);
        dropped += plain_dropped;
        placed += static_cast<int>(w.symbols.size()) - plain_dropped;
        WordCheck check;
        for (std::size_t i = 0; i < w.chars.size(); ++i) {
            const WordChar &c = w.chars[i];
            in_word[c.index] = true;
            covered += !plain[i].text.empty();
            if (c.glyph >= 0)
                check.glyphs.push_back(c.glyph);
            if (!c.known.empty() && !is_space(c.known[0])) {
                const bool right = same_text(plain[i].text, c.known);
                ++out.checked;
                out.agreeing += right;
                check.known += c.known;
                check.agreeing += right;
            }
        }
        if (!check.glyphs.empty() && !check.known.empty())
            out.words.push_back(std::move(check));
        if (w.chars.size() != w.symbols.size() && unknown_glyphs(w, anchors) > 1 && !isolated) {
            out.deferred.push_back(w);
            continue;
        }
        append_reads(w, anchors, out.reads);
    }

    int with_ink = 0;
    for (std::size_t i = 0; i < line.chars.size(); ++i) {
        const LineChar &c = line.chars[i];
        with_ink += inked[i];
        if (c.glyph >= 0 && inked[i])
            out.bars.emplace_back(c.glyph, image.bar_below(c.box));
        if (c.glyph >= 0 && !in_word[i] && inked[i])
            out.reads.push_back(GlyphRead{c.glyph, {}, 0, 0, -1});  // ink that Tesseract did not read
    }
    if (isolated)
        out.trusted = true;
    else if (out.checked >= kMinContextChars)
        out.trusted = out.agreeing >= kMinContextAgreement * out.checked;
    else
        out.trusted = with_ink > 0 && covered >= kMinCoverage * with_ink && dropped <= (1 - kMinCoverage) * (placed + dropped);
    return out;
}

LineReading read_line(ocr::Reader &reader, const GlyphLine &line, const LineImage &image, const Anchors &anchors,
                      bool one_word)
{
    const std::vector<bool> inked = inked_chars(line, image);
    const bool isolated = std::count(inked.begin(), inked.end(), true) < 2;
    const ocr::GrayImage gray{image.pixels.data(), image.width, image.height, image.width,
                              static_cast<int>(std::lround(72 * image.zoom))};
    return match_symbols(line, image, reader.read(gray, isolated ? ocr::Layout::word : ocr::Layout::line), isolated,
                         anchors, one_word);
}

std::vector<GlyphRead> resolve(const Word &word, const Anchors &anchors, bool forced)
{
    std::vector<GlyphRead> out;
    if (forced || unknown_glyphs(word, anchors) <= 1)
        append_reads(word, anchors, out);
    return out;
}

std::vector<GlyphRead> every_read(const LineReading &reading, const Anchors &anchors)
{
    std::vector<GlyphRead> reads = reading.reads;
    for (const Word &w : reading.deferred) {
        const std::vector<GlyphRead> resolved = resolve(w, anchors, true);
        reads.insert(reads.end(), resolved.begin(), resolved.end());
    }
    return reads;
}

void Tally::add(const std::u32string &text, float confidence)
{
    if (text.empty())
        return;
    // Tesseract says 0 for a symbol it is unsure of; the vote still counts
    // a little.
    const double w = std::clamp(static_cast<double>(confidence), 1.0, 100.0) / 100;
    auto &[n, weight] = counts_[text];
    ++n;
    weight += w;
    ++votes_;
    weight_ += w;
}

void Tally::remove(const std::u32string &text, float confidence)
{
    const auto it = counts_.find(text);
    if (it == counts_.end())
        return;
    const double w = std::clamp(static_cast<double>(confidence), 1.0, 100.0) / 100;
    --votes_;
    weight_ -= w;
    if (--it->second.first == 0)
        counts_.erase(it);
    else
        it->second.second -= w;
}

std::optional<Verdict> Tally::decide(int min_votes, double min_agreement, double min_mean) const
{
    // Variants together: each text's group, and its most read member.
    struct Group {
        int votes = 0;
        double weight = 0;
        const std::u32string *best = nullptr;
    };
    std::map<std::u32string, Group> groups;
    for (const auto &[text, c] : counts_) {
        std::u32string key;
        for (const auto &[other, m] : counts_)
            if (same_text(text, other)) {
                key = other;  // the first in order names the group
                break;
            }
        Group &g = groups[key];
        g.votes += c.first;
        g.weight += c.second;
        if (!g.best || c.first > counts_.at(*g.best).first)
            g.best = &text;
    }
    const auto lead = std::max_element(groups.begin(), groups.end(),
                                       [](const auto &a, const auto &b) { return a.second.weight < b.second.weight; });
    if (lead == groups.end() || lead->second.votes < min_votes || lead->second.weight < min_agreement * weight_)
        return std::nullopt;
    const bool unanimous = lead->second.votes == votes_;
    if (lead->second.weight < min_mean * lead->second.votes && !(unanimous && lead->second.weight >= kMinSureWeight))
        return std::nullopt;
    return Verdict{*lead->second.best, votes_, lead->second.votes};
}

} // namespace orvessa::glyphs
