#include "letter_shapes.h"

#include "scripts.h"

#include <algorithm>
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
    if (text.empty() || !std::all_of(text.begin(), text.end(), judged))
        return true;
    // Every letter and digit stands on the baseline.
    if (ink_em.y0 > kBaselineSlack)
        return false;
    // Old-style figures descend; letters only where they may.
    const bool may_descend = std::any_of(text.begin(), text.end(), [](char32_t c) {
        return (c >= '0' && c <= '9') || kMayDescend.find(c) != std::u32string_view::npos || greek_descender(c);
    });
    return may_descend || ink_em.y0 >= -kBaselineSlack;
}

bool advance_fits_text(double width_em, const std::u32string &text)
{
    if (width_em <= 0 || (text != U"\u2014" && text != U"\u2013"))
        return true;
    return (width_em >= kEmDashLeast) == (text[0] == 0x2014);
}

} // namespace orvessa
