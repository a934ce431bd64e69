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
    // Lines of one font at one size have text boxes of one height, and their
    // ink at the same depth in them: from the lines with ink, where the ink
    // of a line without any would be.
    std::map<long, std::pair<std::vector<double>, std::vector<double>>> depths;
    for (const auto &[line, ys] : inked) {
        const auto band = bands[line] = {median(ys.first), median(ys.second)};
        auto &[tops, bottoms] = depths[line.second - line.first];
        tops.push_back(band.first - line.first / 10.0);
        bottoms.push_back(band.second - line.first / 10.0);
    }
    std::map<long, std::pair<double, double>> depth_of;
    for (auto &[height, ds] : depths)
        depth_of[height] = {median(ds.first), median(ds.second)};

    PageMarks out;
    const double typical = heights.empty() ? 0 : median(heights);
    if (typical > 0)
        out.text_pixels = std::clamp(static_cast<int>(std::lround(typical * zoom * 1.25)), 9, 40);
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
        } else if (const LineKey line = line_of(f.bbox); p && depth_of.count(line.second - line.first)) {
            // A blank alone on its line, an empty one.
            const auto [top, bottom] = depth_of[line.second - line.first];
            b.y0 = f.bbox.y0 + top;
            b.y1 = f.bbox.y0 + bottom;
        } else if (p && typical > 0) {
            // Nothing on the page says where: as tall as the page's glyphs,
            // in the middle of its box, not a bar down the margin.
            const double h = std::min(typical, b.y1 - b.y0);
            const double mid = (b.y0 + b.y1) / 2;
            b.y0 = mid - h / 2;
            b.y1 = mid + h / 2;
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
