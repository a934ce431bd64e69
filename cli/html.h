#pragma once

// Pieces of a self-contained HTML page: text escaped for it, and bar charts
// drawn as inline SVG whose colours come from the page's style sheet.

#include <string>
#include <string_view>
#include <vector>

namespace orvessa::cli::html {

// s as HTML text or attribute value: markup characters as entities, bytes
// that are not UTF-8 and control characters (tab and line feed aside) as
// U+FFFD, so that nothing in s can open a tag, end an attribute or break
// the page's encoding.
std::string escape(std::string_view s);

// A number with a thin space between thousands, "12 345".
std::string number(long long n);

struct Bar {
    std::string label;  // plain text; escaped here
    long long value = 0;
    std::string css_class;  // the bar's class, for its colour
};

// Vertical bars over labels, each with its value above it and a <title>,
// scaled to the largest; title names the chart for screen readers.
std::string bar_chart(const std::string &title, const std::vector<Bar> &bars);

} // namespace orvessa::cli::html
