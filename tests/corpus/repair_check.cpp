#include "repair_check.h"

#include "reader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <tuple>

namespace orvessa::corpus {

namespace {

// How MuPDF's extraction spells a ligature out.
char32_t first_extracted(char32_t c)
{
    return c >= 0xFB00 && c <= 0xFB04 ? U'f' : (c == 0xFB05 || c == 0xFB06) ? U's' : c;
}

bool inside(const reader::Char &c, const Box &b)
{
    const double x = (c.x0 + c.x1) / 2, y = (c.y0 + c.y1) / 2;
    return x >= b.x0 - 0.1 && x <= b.x1 + 0.1 && y >= b.y0 - 0.1 && y <= b.y1 + 0.1;
}

} // namespace

RepairCheck check_repair(const std::string &path, const std::string &out, const Findings &findings)
{
    RepairCheck c;
    const auto start = std::chrono::steady_clock::now();
    const RepairPlan plan = plan_repair(path, findings);
    c.report = repair_pdf_checked(path, out, plan);
    c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::string error;
    const auto drawn_a = reader::draw_pages(path, 0.5f, error);  // 36 dpi
    const auto drawn_b = reader::draw_pages(out, 0.5f, error);
    const auto chars_a = reader::chars_with_mupdf(path, error);
    const auto chars_b = reader::chars_with_mupdf(out, error);
    if (!drawn_a || !drawn_b || !chars_a || !chars_b || drawn_a->size() != drawn_b->size() ||
        chars_a->size() != chars_b->size()) {
        c.pages_drawn_otherwise = static_cast<int>(drawn_a ? drawn_a->size() : 1);
        return c;
    }
    for (std::size_t i = 0; i < drawn_a->size(); ++i)
        if ((*drawn_a)[i].gray != (*drawn_b)[i].gray || (*drawn_a)[i].width != (*drawn_b)[i].width)
            ++c.pages_drawn_otherwise;

    for (std::size_t p = 0; p < chars_a->size(); ++p) {
        std::vector<const PlannedFinding *> repaired;
        for (const PlannedFinding &f : plan.findings)
            if (f.finding.page == static_cast<int>(p) + 1 && f.repairable())
                repaired.push_back(&f);
        auto kept = [&](const std::vector<reader::Char> &chars) {
            std::vector<reader::Char> k;
            for (const reader::Char &ch : chars)
                if (ch.cp != ' ' && std::none_of(repaired.begin(), repaired.end(),
                                                 [&](const PlannedFinding *f) { return inside(ch, f->finding.bbox); }))
                    k.push_back(ch);
            std::sort(k.begin(), k.end(), [](const reader::Char &x, const reader::Char &y) {
                return std::tie(x.cp, x.y0, x.x0) < std::tie(y.cp, y.y0, y.x0);
            });
            return k;
        };
        const auto a = kept((*chars_a)[p]), b = kept((*chars_b)[p]);
        std::size_t same = 0;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            same += a[i].cp == b[i].cp && std::fabs(a[i].x0 - b[i].x0) <= 0.05 && std::fabs(a[i].y0 - b[i].y0) <= 0.05;
        c.characters_changed += static_cast<int>(std::max(a.size(), b.size()) - same);

        // The glyph keeps its box, which its finding rounded to a tenth.
        auto at_box = [](const reader::Char &ch, const Box &b) {
            return std::fabs(ch.x0 - b.x0) <= 0.06 && std::fabs(ch.y0 - b.y0) <= 0.06 &&
                   std::fabs(ch.x1 - b.x1) <= 0.06 && std::fabs(ch.y1 - b.y1) <= 0.06;
        };
        for (const PlannedFinding *f : repaired) {
            const auto it = std::find_if((*chars_b)[p].begin(), (*chars_b)[p].end(),
                                         [&](const reader::Char &ch) { return at_box(ch, f->finding.bbox); });
            if (it == (*chars_b)[p].end() || static_cast<char32_t>(it->cp) != first_extracted(f->text[0]))
                ++c.misread;
        }
    }
    return c;
}

} // namespace orvessa::corpus
