#pragma once

// Text shaped by HarfBuzz, as a word processor sets scripts whose letters
// join, stack or reorder (Indic, Khmer, Myanmar, Sinhala, Tibetan, Thai,
// Lao, Syriac): the font's glyphs, where each goes, and the characters each
// one shows.

#include <memory>
#include <string>
#include <vector>

struct hb_font_t;

namespace orvessa::testing {

struct ShapedGlyph {
    int gid = 0;
    // In font units: the pen's move after it, and its ink's shift from the pen.
    int advance = 0;
    int x_offset = 0, y_offset = 0;
    // The characters it shows: a conjunct or ligature several, a vowel sign
    // drawn before its consonant its own, a glyph that only completes
    // another (the second half of a split vowel) none.
    std::u32string text;
};

class Shaper {
public:
    // program: the font file's bytes.
    explicit Shaper(const std::string &program);
    ~Shaper();
    Shaper(const Shaper &) = delete;
    Shaper &operator=(const Shaper &) = delete;

    // In drawing order, left to right; the direction and script are guessed
    // from the text.
    std::vector<ShapedGlyph> shape(const std::u32string &text) const;

private:
    struct FontDeleter {
        void operator()(hb_font_t *f) const;
    };
    std::unique_ptr<hb_font_t, FontDeleter> font_;
};

} // namespace orvessa::testing
