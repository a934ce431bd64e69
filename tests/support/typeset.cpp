/*
 * Breaks each paragraph into words, gives each word glyphs in its spans' fonts, and fills lines
 * across the frame, moving down the page and onto new pages. words() splits spans at spaces, and
 * in CJK paragraphs around each Han character; shape() picks glyphs through HarfBuzz, Arabic
 * joining forms, or a plain lookup with ligatures. typeset() measures each word, puts a space
 * glyph between spaced words, and closes a line when the next word would pass the frame's width.
 * Each typeset() call has one Shapers cache, so each face gets at most one Shaper.
 */
#include "typeset.h"

#include "arabic_forms.h"
#include "font_fixtures.h"
#include "pdf_objects.h"
#include "shaping.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <stdexcept>

namespace orvessa::testing {

namespace {

// A unit that never breaks across lines; outside CJK paragraphs its glyphs can come from several
// spans' fonts when no space separates them.
struct Word {
    std::vector<SetGlyph> glyphs;
    bool spaced = true;  // a space stands before it
};

// Code points from U+2E80 up count as Han characters and signs, and each is a word of its own in a
// CJK paragraph.
bool breaks_anywhere(char32_t c) { return c >= 0x2E80; }

struct Ligature {
    std::u32string_view letters;
    char32_t glyph;
};

// Longest first.
constexpr std::array<Ligature, 5> kLigatures = {{
    {U"ffi", 0xFB03}, {U"ffl", 0xFB04}, {U"ff", 0xFB00}, {U"fi", 0xFB01}, {U"fl", 0xFB02}}};

// A gid of 0 means the face has no glyph for c, so typesetting stops with an exception instead of
// setting the missing glyph.
int glyph_of(const OutlineFace &face, char32_t c)
{
    const int g = face.gid(c);
    if (!g)
        throw std::invalid_argument(face.postscript_name() + " has no glyph for U+" + pdf::hex(static_cast<int>(c), 4));
    return g;
}

// A glyph set at the font's own advance.
SetGlyph plain(int font, int gid, std::u32string text) { return {font, gid, std::move(text), std::nullopt, 0, 0}; }

// A Shaper for each font that shaped paragraphs use, made on first use.
class Shapers {
public:
    // Each Shaper sits behind a unique_ptr in the map, so the returned reference stays valid when
    // later faces are added.
    const Shaper &of(const OutlineFace &face)
    {
        auto &s = shapers_[&face];
        if (!s)
            s = std::make_unique<Shaper>(face.program());
        return *s;
    }

private:
    std::map<const OutlineFace *, std::unique_ptr<Shaper>> shapers_;
};

// One font's part of a word.
void shape(const OutlineFace &face, int font, std::u32string_view text, const Paragraph &p, Shapers &shapers,
           std::vector<SetGlyph> &out)
{
    if (p.shaped) {
        std::vector<ShapedGlyph> shaped = shapers.of(face).shape(std::u32string(text));
        // A right-to-left line is reversed into drawing order once it is full.
        if (p.rtl)
            std::reverse(shaped.begin(), shaped.end());
        for (ShapedGlyph &g : shaped) {
            if (!g.gid)
                throw std::invalid_argument(face.postscript_name() + " has no glyph for " + utf8(std::u32string(text)));
            // Only an advance that differs from the face's own is kept, so line_content moves the
            // pen for those glyphs alone.
            const std::optional<int> advance =
                g.advance == face.advance(g.gid) ? std::nullopt : std::optional<int>(g.advance);
            out.push_back({font, g.gid, std::move(g.text), advance, g.x_offset, g.y_offset});
        }
        return;
    }
    // Unshaped right-to-left text gets one glyph for each joining form from arabic_forms, carrying
    // that form's text.
    if (p.rtl) {
        for (const ArabicGlyph &g : arabic_forms(text))
            out.push_back(plain(font, glyph_of(face, g.form), g.text));
        return;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The table is longest first, so in "office" the whole "ffi" is taken before "ff" could
        // match and strand the i. A ligature counts only when the paragraph asks for ligatures and
        // the face has a glyph at that code point.
        const auto lig = std::find_if(kLigatures.begin(), kLigatures.end(), [&](const Ligature &l) {
            return p.ligatures && text.substr(i, l.letters.size()) == l.letters && face.gid(l.glyph);
        });
        if (lig != kLigatures.end()) {
            out.push_back(plain(font, face.gid(lig->glyph), std::u32string(lig->letters)));
            // This skips the ligature's other letters, and the loop's ++i passes the last one:
            // "ffi" found at i=1 leaves i=3, and the next letter read is at 4.
            i += lig->letters.size() - 1;
        } else {
            out.push_back(plain(font, glyph_of(face, text[i]), std::u32string(1, text[i])));
        }
    }
}

// The paragraph's words in reading order, each shaped in the fonts of its
// spans; in Chinese, each Han character and sign is a word of its own.
std::vector<Word> words(const std::vector<const OutlineFace *> &faces, const Paragraph &p, Shapers &shapers)
{
    // Starts with one empty spaced word so the first text has a word to go into. Empty words, left
    // by this start or by runs of spaces, are erased at the end, so two spaces make one gap.
    std::vector<Word> out(1);
    for (const Span &s : p.spans) {
        const OutlineFace &face = *faces.at(static_cast<std::size_t>(s.font));
        std::size_t at = 0;
        while (at < s.text.size()) {
            if (s.text[at] == U' ') {
                out.push_back({{}, true});
                ++at;
                continue;
            }
            std::size_t end = std::min(s.text.find(U' ', at), s.text.size());
            if (p.cjk) {
                const bool one = breaks_anywhere(s.text[at]);
                // A Han character ends its word after itself; any other run goes on up to a space
                // or the next Han character, so "Word中文" gives "Word", "中", "文".
                end = one ? at + 1 : at;
                while (!one && end < s.text.size() && s.text[end] != U' ' && !breaks_anywhere(s.text[end]))
                    ++end;
                // A new unspaced word opens only when the current one already has glyphs, so a
                // word just opened by a space keeps its spaced mark.
                if (!out.back().glyphs.empty())
                    out.push_back({{}, false});
            }
            shape(face, s.font, std::u32string_view(s.text).substr(at, end - at), p, shapers, out.back().glyphs);
            at = end;
        }
    }
    std::erase_if(out, [](const Word &w) { return w.glyphs.empty(); });
    return out;
}

} // namespace

// Right-to-left lines are stored in drawing order, so their glyph texts are read back to front to
// give reading order; the gaps are the space glyphs that typeset inserts.
std::u32string SetLine::text() const
{
    std::u32string out;
    for (const SetGlyph &g : glyphs)
        out += g.text;
    if (rtl) {
        out.clear();
        for (auto g = glyphs.rbegin(); g != glyphs.rend(); ++g)
            out += g->text;
    }
    return out;
}

std::vector<SetLine> typeset(const std::vector<const OutlineFace *> &faces, const std::vector<Paragraph> &paragraphs,
                             const Frame &frame)
{
    std::vector<SetLine> lines;
    Shapers shapers;
    int page = 0;
    double y = frame.top;
    bool page_empty = true;
    for (const Paragraph &p : paragraphs) {
        // Width in points is the glyph's advance (shaped, or the face's own) times size over units
        // per em: 500 units of a 1000-unit face at 11 pt is 5.5 pt.
        const auto width = [&](const SetGlyph &g) {
            const OutlineFace &face = *faces[static_cast<std::size_t>(g.font)];
            return static_cast<double>(g.advance.value_or(face.advance(g.gid))) * p.size / face.units();
        };
        // A new page starts only when the current page has lines, and space_before is never
        // applied at the top of a page.
        if (p.new_page && !page_empty) {
            ++page;
            y = frame.top;
            page_empty = true;
        } else if (!page_empty) {
            y -= p.space_before;
        }
        std::vector<SetGlyph> line;
        double line_width = 0;
        const auto finish = [&] {
            // The page check comes before the line is placed. With the default frame, 11 pt lines
            // fall 15.95 pt apart (720, 704.05, … 82), so 41 fit on a page and the 42nd, at 66.05,
            // moves over.
            if (y < frame.bottom) {
                ++page;
                y = frame.top;
            }
            SetLine set{page, frame.left, y, p.size, p.rtl, std::move(line)};
            if (p.rtl) {
                // After reversal the glyphs run left to right, so x is set to where the leftmost
                // one must start for the line to end flush right.
                set.x = frame.left + frame.width - line_width;
                std::reverse(set.glyphs.begin(), set.glyphs.end());
            }
            lines.push_back(std::move(set));
            page_empty = false;
            y -= p.size * frame.leading;
            line.clear();
            line_width = 0;
        };
        for (const Word &w : words(faces, p, shapers)) {
            double ww = 0;
            for (const SetGlyph &g : w.glyphs)
                ww += width(g);
            // An unspaced (CJK) word breaks the line only when it overflows. A spaced word also
            // needs room for the space glyph, and that space is dropped when the line breaks.
            if (!line.empty() && !w.spaced && line_width + ww > frame.width) {
                finish();
            } else if (!line.empty() && w.spaced) {
                // The gap takes the font of the word before it.
                const OutlineFace &face = *faces[static_cast<std::size_t>(line.back().font)];
                const SetGlyph space = plain(line.back().font, glyph_of(face, U' '), U" ");
                if (line_width + width(space) + ww > frame.width) {
                    finish();
                } else {
                    line.push_back(space);
                    line_width += width(space);
                }
            }
            // A word is appended even when it alone is wider than the frame, so an overlong word
            // overflows its own line.
            line.insert(line.end(), w.glyphs.begin(), w.glyphs.end());
            line_width += ww;
        }
        if (!line.empty())
            finish();
    }
    return lines;
}

} // namespace orvessa::testing
