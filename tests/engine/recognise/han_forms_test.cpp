/*
 * Tests how the Han writing a font draws is told: vote_form judges one glyph's shape against a
 * reading with a ReferenceFace's help, and writing_of turns the tallies of such votes into one
 * verdict for the whole font.
 */
#include "han_forms.h"

#include <gtest/gtest.h>

namespace orvessa::glyphs {
namespace {

TEST(HanForms, AGlyphVotesForTheWritingItIsDrawnIn)
{
    const mu::Context ctx;
    const ReferenceFace face(ctx);
    const struct {
        char32_t drawn, read;
        FormVote vote;
    } cases[] = {
        {U'圖', U'图', FormVote::other},    // the simplified model's reading of a traditional glyph
        {U'图', U'圖', FormVote::other},    // and the other way round
        {U'圖', U'圖', FormVote::reading},
        {U'书', U'书', FormVote::reading},
        {U'的', U'的', FormVote::neither},  // written alike in both
    };
    for (const auto &c : cases)
        EXPECT_EQ(vote_form(face.shape(c.drawn), c.read, face), c.vote) << static_cast<int>(c.drawn);
    EXPECT_EQ(vote_form(Shape{}, U'图', face), FormVote::neither);  // no ink
}

TEST(HanForms, AFontsWritingNeedsEnoughVotesAndAClearMajority)
{
    // Both the count and the margin matter: 40 to 2 and 3 to 9 decide, 2 to 1 and 0 to 3 are too
    // few votes, and 6 to 4 is too close.
    const struct {
        int for_reading, for_other;
        Writing writing;
    } cases[] = {
        {40, 2, Writing::as_read}, {3, 30, Writing::other}, {2, 1, Writing::unsure},
        {0, 3, Writing::unsure},   {6, 4, Writing::unsure}, {3, 9, Writing::other},
    };
    for (const auto &c : cases)
        EXPECT_EQ(writing_of(c.for_reading, c.for_other), c.writing) << c.for_reading << " " << c.for_other;
}

} // namespace
} // namespace orvessa::glyphs
