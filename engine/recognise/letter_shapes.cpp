#include "letter_shapes.h"

#include "scripts.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace orvessa {

namespace {

// Letters whose ink may reach below the baseline in some face: descenders,
// cedillas and ogoneks, the tails of Q and J, an italic f.
constexpr std::u32string_view kMayDescend =
    U"fgjpqyQJþçÇşŞţŢąĄęĘįĮųŲǫǪģķĶļĻņŅŗŖșȘțȚƒ"
    U"βγζημξρφχψςϕϱ"
    U"руфдцщДЦЩўЎҷҶҳҲҗҖқҚңҢҫҪүҮұҰ";

// The accented Greek letters that descend: those of eta and rho, and those
// with the iota written below.
bool greek_descender(char32_t c)
{
    return c == 0x3AE || (c >= 0x1F20 && c <= 0x1F27) || c == 0x1F74 || c == 0x1F75 || (c >= 0x1F80 && c <= 0x1FAF) ||
           (c >= 0x1FB2 && c <= 0x1FB4) || c == 0x1FB7 || (c >= 0x1FC2 && c <= 0x1FC7) || c == 0x1FE4 ||
           c == 0x1FE5 || (c >= 0x1FF2 && c <= 0x1FF4) || c == 0x1FF7;
}

// Letters whose ink reaches below the baseline in every face: one read for
// a glyph that does not descend is a look-alike's (Q for Ω), with how far
// they reach at least, in ems.
constexpr std::u32string_view kMustDescend = U"gjpqy";
constexpr double kDescent = 0.1, kTailDescent = 0.005;  // Q: a round foot overshoots, Ω stands flat

// Signs that stand on the baseline as letters do: "?" read for a "²".
constexpr std::u32string_view kStandingSigns = U"?!%&#";

// Signs whose neighbour adds a bar beneath, down to the baseline: "<"
// stands above it where "≤" reaches it, "+" where "±" does (by 0.05 to
// 0.1 em in Liberation and DejaVu).
constexpr std::u32string_view kLiftedSigns = U"<>+";
constexpr double kLift = 0.02;

// An en dash lies at the height of a hyphen, a minus higher, at the
// middle of the digits: the middle of their ink measured 0.23 to 0.28 em
// against 0.31 to 0.34 in Liberation and DejaVu.
constexpr double kEnDashHighest = 0.29;
// A hyphen's ink is a quarter to a third of an em wide (0.25 to 0.31), an
// en dash's 0.4 to 0.6, a monospace face's too.
constexpr double kHyphenWidest = 0.35, kEnDashNarrowest = 0.37;

// Latin letters with a dot below (Vietnamese ạ ệ ợ, and ḍ ṣ ṭ of
// transliteration): the dot hangs below the baseline.
bool dot_below(char32_t c)
{
    constexpr std::u32string_view dotted = U"ẠạẬậẶặẸẹỆệỊịỌọỘộỢợỤụỰựỴỵḄḅḌḍḤḥḲḳḶḷṂṃṆṇṚṛṢṣṬṭṾṿẈẉẒẓ";
    return dotted.find(c) != std::u32string_view::npos;
}

bool judged(char32_t c)
{
    const Script s = script_of(c);
    return (c >= '0' && c <= '9') || s == Script::latin || s == Script::greek || s == Script::cyrillic;
}

} // namespace

bool ink_fits_text(const Box &ink_em, const std::u32string &text)
{
    if (ink_em.y0 < kLowestInk || ink_em.y1 > kHighestInk)
        return false;
    if (text.size() == 1) {
        const char32_t c = text[0];
        if (kMustDescend.find(c) != std::u32string_view::npos && ink_em.y0 > -kDescent)
            return false;
        if (c == 'Q' && ink_em.y0 > -kTailDescent)
            return false;
        if (kStandingSigns.find(c) != std::u32string_view::npos && std::abs(ink_em.y0) > kBaselineSlack)
            return false;
        if (kLiftedSigns.find(c) != std::u32string_view::npos && ink_em.y0 < kLift)
            return false;
        const double ink_width = ink_em.x1 - ink_em.x0;
        if (c == '-' && ink_width > kHyphenWidest)
            return false;
        if (c == 0x2013 && ((ink_em.y0 + ink_em.y1) / 2 > kEnDashHighest || ink_width < kEnDashNarrowest))
            return false;
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), judged))
        return true;
    // Every letter and digit stands on the baseline.
    if (ink_em.y0 > kBaselineSlack)
        return false;
    // Old-style figures descend; letters only where they may.
    const bool may_descend = std::any_of(text.begin(), text.end(), [](char32_t c) {
        return (c >= '0' && c <= '9') || kMayDescend.find(c) != std::u32string_view::npos || greek_descender(c) ||
               dot_below(c);
    });
    return may_descend || ink_em.y0 >= -kBaselineSlack;
}

std::u32string sign_by_place(const GlyphShape &shape, const std::u32string &text, const std::optional<MathAxis> &axis)
{
    const Box &ink_em = shape.ink_em;
    const double width_em = shape.width_em;
    // Measured in Liberation and Times: a minus lies on the axis of "=" to
    // a thousandth of an em, a hyphen and an en dash 0.03 lower.
    constexpr double kOnAxis = 0.012, kSameAdvance = 0.01;
    // Superscript figures start 0.25 em above the baseline and stand 0.4
    // high, figures 0.66.
    constexpr double kRaised = 0.2, kSuperscriptHighest = 0.5;
    if (text.size() != 1)
        return text;
    const char32_t c = text[0];
    const double middle = (ink_em.y0 + ink_em.y1) / 2;
    const bool operator_place = axis && std::abs(middle - axis->middle) <= kOnAxis &&
                                std::abs(width_em - axis->advance) <= kSameAdvance;
    if (operator_place && (c == '-' || c == 0x2013 || c == 0x2014) && ink_em.y1 - ink_em.y0 < kBaselineSlack * 2 &&
        std::abs(ink_em.x1 - ink_em.x0 - axis->ink_width) <= kSameAdvance * 2)
        return U"\u2212";
    if (operator_place && c == 'x')
        return U"\u00D7";
    if (shape.bar_below && (c == '<' || c == '>' || c == '+'))
        return std::u32string(1, c == '<' ? 0x2264 : c == '>' ? 0x2265 : 0xB1);
    if (c >= '0' && c <= '9' && ink_em.y0 >= kRaised && ink_em.y1 - ink_em.y0 <= kSuperscriptHighest) {
        constexpr char32_t latin1[] = {0xB9, 0xB2, 0xB3};
        return std::u32string(1, c >= '1' && c <= '3' ? latin1[c - '1'] : static_cast<char32_t>(0x2070 + (c - '0')));
    }
    return text;
}

bool advance_fits_text(double width_em, const std::u32string &text)
{
    if (width_em <= 0 || (text != U"\u2014" && text != U"\u2013"))
        return true;
    return (width_em >= kEmDashLeast) == (text[0] == 0x2014);
}

bool shape_fits_text(const std::optional<Box> &ink_em, double width_em, const std::u32string &text)
{
    if (!ink_em && (text == U"-" || text == U"\u2013"))
        return false;
    return (!ink_em || ink_fits_text(*ink_em, text)) && advance_fits_text(width_em, text);
}

} // namespace orvessa
