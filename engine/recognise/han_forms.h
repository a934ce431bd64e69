#pragma once

// Tesseract's two models of Chinese each write their own writing whatever
// the glyph shows: the simplified model reads 圖 as 图, the traditional one
// reads 图 as 圖, and each is about as sure of it as of a right reading. So
// the writing of a font is told by its glyphs: a reading that has a form in
// the other writing is drawn in a reference face in both forms, and the
// glyph's shape is matched with each.

#include "mupdf.h"
#include "render.h"

#include <vector>

namespace orvessa::glyphs {

// The character's forms in the other writing; none when both write it alike.
std::vector<char32_t> other_writing_forms(char32_t c);

// Where something puts ink, row by row, 0 (none) to 255.
struct InkImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> ink;
};

// Ink is what is darker than the lightest pixel of the image.
InkImage ink_of(const PageImage &image);

// The ink cropped to where it is, scaled to a square and blurred, so that
// two faces' drawings of one character match closely and different
// characters less; none when there is no ink.
struct Shape {
    std::vector<float> v;  // zero mean, unit length
};
Shape shape_of(const InkImage &image);

// 1 for the same shape, near 0 for unrelated ones.
double likeness(const Shape &a, const Shape &b);

// Characters drawn in MuPDF's built-in CJK face. One per thread, as its context.
class ReferenceFace {
public:
    explicit ReferenceFace(fz_context *ctx);

    // None when the face has no glyph for it.
    Shape shape(char32_t c) const;

private:
    fz_context *ctx_;
    mu::Handle<fz_font, fz_drop_font> font_;
};

// A glyph read as `reading` whose shape is closer to a form in the other
// writing by at least kFormMargin votes for that writing; closer to the
// reading by as much, for the reading's; else it does not vote.
inline constexpr double kFormMargin = 0.02;
enum class FormVote { reading, other, neither };
FormVote vote_form(const Shape &glyph, char32_t reading, const ReferenceFace &face);

// A font's writing is the one that at least kFormMajority of at least
// kMinFormVotes votes give; else it is unsure.
inline constexpr int kMinFormVotes = 4;
inline constexpr double kFormMajority = 0.75;
enum class Writing { as_read, other, unsure };
Writing writing_of(int for_reading, int for_other);

} // namespace orvessa::glyphs
