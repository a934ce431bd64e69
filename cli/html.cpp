/*
 * Builds HTML fragments by string concatenation. escape reads its input as UTF-8 through utf32 and
 * writes entity-escaped UTF-8; number groups digits in threes; bar_chart lays out an SVG of fixed
 * proportions in which every label, class and value passes through escape or number before it
 * enters the markup.
 */
#include "html.h"

#include "json.h"

#include <algorithm>

namespace orvessa::cli::html {

std::string escape(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (const char32_t c : utf32(s)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // C0 controls other than tab and line feed (carriage return included) and DEL through
            // the C1 controls are replaced, one replacement per code point.
            if ((c < 0x20 && c != '\t' && c != '\n') || (c >= 0x7F && c <= 0x9F))
                out += "\xEF\xBF\xBD";
            else
                out += utf8(std::u32string_view(&c, 1));
        }
    }
    return out;
}

std::string number(long long n)
{
    // Digits are grouped from the right: a separator goes before digit i when the count of digits
    // from i to the end is a multiple of three, so 1234567 gives "1 234 567"; the sign is put back
    // afterwards.
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += "\xE2\x80\xAF";  // narrow no-break space
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

std::string bar_chart(const std::string &title, const std::vector<Bar> &bars)
{
    // Each bar gets a 96-pixel slot; 24 pixels above the bars leave room for the value text, 150
    // is the tallest bar, and 28 below hold the labels.
    constexpr int kSlot = 96, kTop = 24, kHeight = 150, kLabels = 28;
    // With no bars the width is still one slot, so the viewBox is never zero wide.
    const int width = std::max<int>(1, static_cast<int>(bars.size())) * kSlot;
    // Starting at 1 keeps the division below from dividing by zero when every value is 0 or there
    // are no bars.
    long long top = 1;
    for (const Bar &b : bars)
        top = std::max(top, b.value);

    // As wide as its box allows, never wider than drawn.
    std::string out = "<svg class=\"chart\" role=\"img\" viewBox=\"0 0 " + std::to_string(width) + " " +
                      std::to_string(kTop + kHeight + kLabels) + "\" style=\"max-width:" + std::to_string(width) +
                      "px\"><title>" + escape(title) + "</title>";
    out += "<line class=\"axis\" x1=\"0\" x2=\"" + std::to_string(width) + "\" y1=\"" +
           std::to_string(kTop + kHeight) + "\" y2=\"" + std::to_string(kTop + kHeight) + "\"/>";
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const Bar &b = bars[i];
        // A value above zero always shows, however small beside the largest.
        const int h = b.value == 0 ? 0 : std::max(2, static_cast<int>(b.value * kHeight / top));
        // The bar is 64 pixels wide, inset 16 from each side of its slot; centre, at x + 32,
        // places the value and label text mid-bar.
        const int x = static_cast<int>(i) * kSlot + 16;
        const int centre = x + (kSlot - 32) / 2;
        const std::string label = escape(b.label);
        out += "<g><title>" + label + ": " + number(b.value) + "</title>";
        out += "<rect class=\"" + escape(b.css_class) + "\" x=\"" + std::to_string(x) + "\" y=\"" +
               std::to_string(kTop + kHeight - h) + "\" width=\"" + std::to_string(kSlot - 32) + "\" height=\"" +
               std::to_string(h) + "\" rx=\"3\"/>";
        out += "<text class=\"value\" x=\"" + std::to_string(centre) + "\" y=\"" +
               std::to_string(kTop + kHeight - h - 6) + "\">" + number(b.value) + "</text>";
        out += "<text class=\"label\" x=\"" + std::to_string(centre) + "\" y=\"" +
               std::to_string(kTop + kHeight + 18) + "\">" + label + "</text></g>";
    }
    return out + "</svg>";
}

} // namespace orvessa::cli::html
