/*
 * Turns a drawn glyph into a shape that can be compared, and weighs it against a reference face's
 * drawings of a reading and of that reading's forms in the other Chinese writing. ink_of makes an
 * ink map from a rendered RGB area. shape_of crops that map to its ink, samples it onto a kSide
 * square, blurs it and normalises it, and likeness compares two such shapes. ReferenceFace draws
 * characters through MuPDF into the same kind of shape. vote_form picks the closer writing for one
 * glyph, and writing_of turns a font's tally of those votes into its writing.
 */
#include "han_forms.h"

#include "mupdf.h"
#include "tables/han_variant_table.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orvessa::glyphs {

namespace {

// The square a shape is scaled to, the blur over it, and the ink that
// counts for its bounds: sizes at which two faces' drawings of a character
// look alike and its two writings' forms apart.
constexpr int kSide = 32;
constexpr double kBlurSigma = 1.5;
constexpr int kInkThreshold = 96;
// The reference face draws at this size of its em, in pixels.
constexpr double kReferencePixels = 96;

using Font = mu::Handle<fz_font, fz_drop_font>;
using Pixmap = mu::Handle<fz_pixmap, fz_drop_pixmap>;

std::vector<float> blurred(const std::vector<float> &in)
{
    // The blur is a separable Gaussian: a row pass, then a column pass. With sigma 1.5 the radius
    // is ceil(4.5) = 5, which gives 11 taps. Taps that fall outside the square add nothing, so ink
    // near the edges fades a little more than ink inside.
    const int radius = static_cast<int>(std::ceil(3 * kBlurSigma));
    std::vector<float> kernel(static_cast<std::size_t>(2 * radius + 1));
    for (int i = -radius; i <= radius; ++i)
        kernel[static_cast<std::size_t>(i + radius)] =
            static_cast<float>(std::exp(-i * i / (2 * kBlurSigma * kBlurSigma)));
    // The taps are scaled to sum to 1, so a flat area keeps its value.
    const float sum = std::accumulate(kernel.begin(), kernel.end(), 0.0f);
    for (float &k : kernel)
        k /= sum;
    auto pass = [&](const std::vector<float> &src, bool across) {
        std::vector<float> out(src.size(), 0);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                float acc = 0;
                for (int i = -radius; i <= radius; ++i) {
                    const int sx = across ? x + i : x, sy = across ? y : y + i;
                    if (sx >= 0 && sx < kSide && sy >= 0 && sy < kSide)
                        acc += kernel[static_cast<std::size_t>(i + radius)] *
                               src[static_cast<std::size_t>(sy * kSide + sx)];
                }
                out[static_cast<std::size_t>(y * kSide + x)] = acc;
            }
        return out;
    };
    return pass(pass(in, true), false);
}

} // namespace

std::vector<char32_t> other_writing_forms(char32_t c)
{
    const auto all = tables::han_variants();
    // equal_range needs the table sorted by form. Every entry whose form is c adds its other, so a
    // character with several forms yields them all, and one absent from the table yields none.
    const auto [from, to] = std::equal_range(all.begin(), all.end(), tables::HanVariant{c, 0},
                                             [](const tables::HanVariant &a, const tables::HanVariant &b) {
                                                 return a.form < b.form;
                                             });
    std::vector<char32_t> out;
    for (auto it = from; it != to; ++it)
        out.push_back(it->other);
    return out;
}

InkImage ink_of(const PageImage &image)
{
    InkImage out{image.width, image.height, {}};
    const std::size_t n = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    std::vector<int> lum(n);
    // Rec. 601 luma weights in thousandths, kept in integers. For example, pure red at 255 gives
    // 76.
    for (std::size_t i = 0; i < n && 3 * i + 2 < image.rgb.size(); ++i)
        lum[i] = (299 * image.rgb[3 * i] + 587 * image.rgb[3 * i + 1] + 114 * image.rgb[3 * i + 2]) / 1000;
    // The lightest pixel stands for paper, so ink is relative to it. With paper at 250, a stroke
    // of luma 40 gets ink 210.
    const int paper = lum.empty() ? 0 : *std::max_element(lum.begin(), lum.end());
    out.ink.reserve(n);
    for (const int l : lum)
        out.ink.push_back(static_cast<unsigned char>(paper - l));
    return out;
}

Shape shape_of(const InkImage &image)
{
    // The bounds start inverted, so x1 staying -1 means no pixel reached kInkThreshold.
    int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.ink[static_cast<std::size_t>(y * image.width + x)] >= kInkThreshold) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return {};
    // Each cell of the square is the mean of a grid of samples over its part
    // of the ink's bounds.
    constexpr int kSamples = 4;
    const double w = x1 - x0 + 1, h = y1 - y0 + 1;
    std::vector<float> cells(kSide * kSide, 0);
    for (int cy = 0; cy < kSide; ++cy)
        for (int cx = 0; cx < kSide; ++cx) {
            float acc = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Example: ink 64 pixels wide gives each cell 2 columns. For cx 0 the four
                    // samples fall at offsets 0.25, 0.75, 1.25 and 1.75, that is columns x0, x0,
                    // x0+1 and x0+1. The min with x1 and y1 keeps the last samples inside the
                    // bounds.
                    const int x = x0 + static_cast<int>((cx + (sx + 0.5) / kSamples) * w / kSide);
                    const int y = y0 + static_cast<int>((cy + (sy + 0.5) / kSamples) * h / kSide);
                    acc += image.ink[static_cast<std::size_t>(std::min(y, y1) * image.width + std::min(x, x1))];
                }
            cells[static_cast<std::size_t>(cy * kSide + cx)] = acc / (kSamples * kSamples);
        }
    std::vector<float> v = blurred(cells);
    // Subtracting the mean and dividing by the length makes likeness a correlation that ignores
    // how dark the ink is overall. A uniform square has zero length and yields no shape.
    const float mean = std::accumulate(v.begin(), v.end(), 0.0f) / static_cast<float>(v.size());
    double norm = 0;
    for (float &x : v) {
        x -= mean;
        norm += static_cast<double>(x) * x;
    }
    if (norm <= 0)
        return {};
    for (float &x : v)
        x = static_cast<float>(x / std::sqrt(norm));
    return {std::move(v)};
}

double likeness(const Shape &a, const Shape &b)
{
    // Both shapes are unit vectors, so their dot product lies in -1..1. A missing shape, or shapes
    // of different sizes, score 0.
    if (a.v.empty() || a.v.size() != b.v.size())
        return 0;
    return std::inner_product(a.v.begin(), a.v.end(), b.v.begin(), 0.0);
}

ReferenceFace::ReferenceFace(fz_context *ctx)
    : ctx_(ctx), font_(mu::own<Font>(ctx, fz_new_cjk_font, static_cast<int>(FZ_ADOBE_GB)))
{
}

Shape ReferenceFace::shape(char32_t c) const
{
    const int gid = mu::call(ctx_, fz_encode_character, font_.get(), static_cast<int>(c));
    // Glyph id 0 is the font's missing-glyph slot, so it counts as no glyph.
    if (gid <= 0)
        return {};
    fz_matrix ctm = fz_scale(kReferencePixels, -kReferencePixels);  // its em is y up
    const Pixmap pix = mu::own<Pixmap>(ctx_, fz_render_glyph_pixmap, font_.get(), gid, &ctm,
                                       static_cast<const fz_irect *>(nullptr), 8);
    // Only one-component grey pixmaps are used. Each row's w samples are copied without the
    // stride's padding, and the rendered coverage already serves as ink.
    if (!pix || pix->n != 1)
        return {};
    InkImage image{pix->w, pix->h, {}};
    image.ink.reserve(static_cast<std::size_t>(pix->w) * static_cast<std::size_t>(pix->h));
    for (int y = 0; y < pix->h; ++y)
        image.ink.insert(image.ink.end(), pix->samples + y * pix->stride, pix->samples + y * pix->stride + pix->w);
    return shape_of(image);
}

FormVote vote_form(const Shape &glyph, char32_t reading, const ReferenceFace &face)
{
    const Shape as_read = face.shape(reading);
    if (glyph.v.empty() || as_read.v.empty())
        return FormVote::neither;
    // other stays -1 when no form in the other writing could be drawn, and the test below turns
    // that into no vote.
    double other = -1;
    for (const char32_t f : other_writing_forms(reading))
        if (const Shape s = face.shape(f); !s.v.empty())
            other = std::max(other, likeness(glyph, s));
    if (other < -0.5)
        return FormVote::neither;
    const double read = likeness(glyph, as_read);
    // Example: a likeness of 0.81 to the reading and 0.78 to the best other form gives reading. A
    // likeness of 0.80 against 0.79 is within kFormMargin either way and gives neither.
    if (read >= other + kFormMargin)
        return FormVote::reading;
    if (other >= read + kFormMargin)
        return FormVote::other;
    return FormVote::neither;
}

Writing writing_of(int for_reading, int for_other)
{
    // Example: 5 votes for the reading and 1 for the other make n 6, and 5 ≥ 4.5, so as_read.
    // Votes of 3 and 1 give 3 ≥ 3, also as_read. Votes of 2 and 1 fall short of kMinFormVotes and
    // stay unsure.
    const int n = for_reading + for_other;
    if (n < kMinFormVotes)
        return Writing::unsure;
    if (for_reading >= kFormMajority * n)
        return Writing::as_read;
    if (for_other >= kFormMajority * n)
        return Writing::other;
    return Writing::unsure;
}

} // namespace orvessa::glyphs
