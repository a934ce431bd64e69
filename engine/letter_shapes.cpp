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

bool judged(char32_t c)
{
    const Script s = script_of(c);
    return (c >= '0' && c <= '9') || s == Script::latin || s == Script::greek || s == Script::cyrillic;
}

} // namespace

bool ink_fits_text(const Box &ink_em, const std::u32string &text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), judged))
        return true;
    // Every letter and digit stands on the baseline.
    if (ink_em.y0 > kBaselineSlack)
        return false;
    // Old-style figures descend; letters only where they may.
    const bool may_descend = std::any_of(text.begin(), text.end(), [](char32_t c) {
        return (c >= '0' && c <= '9') || kMayDescend.find(c) != std::u32string_view::npos;
    });
    return may_descend || ink_em.y0 >= -kBaselineSlack;
}

} // namespace orvessa
