#include "ui/page_marks.h"

#include "ui/repair_text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace orvessa {

namespace {

double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

QString written(const std::u32string &text)
{
    return text == U" " ? QStringLiteral("␣") : visible_text(text);
}

// A line's text boxes share their top and bottom: the font's ascent and
// descent at the pen's height.
using LineKey = std::pair<long, long>;
LineKey line_of(const Box &b)
{
    return {std::lround(b.y0 * 10), std::lround(b.y1 * 10)};
}

} // namespace

PageMarks page_marks(const Findings &findings, const RepairPlan *plan, int page, double zoom)
{
    const auto planned = [&](std::size_t i) -> const PlannedFinding * {
        return plan && i < plan->findings.size() ? &plan->findings[i] : nullptr;
    };
    std::map<LineKey, std::pair<std::vector<double>, std::vector<double>>> inked;
    std::vector<double> heights;
    for (std::size_t i = 0; i < findings.size(); ++i)
        if (const PlannedFinding *p = planned(i); p && p->ink && findings[i].page == page) {
            auto &[tops, bottoms] = inked[line_of(findings[i].bbox)];
            tops.push_back(p->ink->y0);
            bottoms.push_back(p->ink->y1);
            heights.push_back(p->ink->y1 - p->ink->y0);
        }
    std::map<LineKey, std::pair<double, double>> bands;
    for (const auto &[line, ys] : inked)
        bands[line] = {median(ys.first), median(ys.second)};

    PageMarks out;
    if (!heights.empty())
        out.text_pixels = std::clamp(static_cast<int>(std::lround(median(heights) * zoom * 1.25)), 9, 40);
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding &f = findings[i];
        if (f.page != page)
            continue;
        const PlannedFinding *p = planned(i);
        Box b = f.bbox;
        if (p && p->ink) {
            b = *p->ink;
        } else if (const auto band = bands.find(line_of(f.bbox)); p && band != bands.end()) {
            b.y0 = band->second.first;
            b.y1 = band->second.second;
        }
        PageMark m;
        m.finding = i;
        m.rect = QRectF(b.x0 * zoom, b.y0 * zoom, (b.x1 - b.x0) * zoom, (b.y1 - b.y0) * zoom);
        if (p && p->repairable())
            m.text = written(p->text);
        out.marks.push_back(std::move(m));
    }
    return out;
}

} // namespace orvessa
