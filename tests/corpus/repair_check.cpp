#include "repair_check.h"

#include "reader.h"
#include "repair_allowance.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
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

bool same_place(const reader::Char &a, const reader::Char &b)
{
    return std::fabs(a.x0 - b.x0) <= 0.05 && std::fabs(a.y0 - b.y0) <= 0.05;
}

// A blank is layout: MuPDF makes one up from a gap, and a tab that an
// /ActualText gave reads as the space its glyph is once that goes.
bool blank(int cp)
{
    return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r';
}

// The characters of two readings of a page, outside the repaired glyphs:
// those found in both in value and place, then those at one place that a
// correction explains, then those the copy adds as it reads the repaired
// glyphs that MuPDF never extracted from the original (unseen); whatever is
// left is changed.
void compare_kept(std::vector<reader::Char> a, std::vector<reader::Char> b,
                  const std::set<std::pair<int, int>> &corrections, std::u32string unseen, int &changed,
                  int &corrected)
{
    const auto order = [](const reader::Char &x, const reader::Char &y) {
        return std::tie(x.cp, x.y0, x.x0) < std::tie(y.cp, y.y0, y.x0);
    };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    std::vector<reader::Char> lost, added;
    std::vector<bool> used(b.size(), false);
    for (const reader::Char &x : a) {
        bool found = false;
        for (auto it = std::lower_bound(b.begin(), b.end(), reader::Char{x.cp, -1e9f, -1e9f, 0, 0}, order);
             it != b.end() && it->cp == x.cp && !found; ++it) {
            const std::size_t k = static_cast<std::size_t>(it - b.begin());
            if (!used[k] && same_place(x, *it))
                used[k] = found = true;
        }
        if (!found)
            lost.push_back(x);
    }
    for (std::size_t k = 0; k < b.size(); ++k)
        if (!used[k])
            added.push_back(b[k]);
    std::vector<bool> taken(added.size(), false);
    std::size_t lost_left = 0;
    for (const reader::Char &x : lost) {
        bool paired = false;
        for (std::size_t k = 0; k < added.size() && !paired; ++k)
            if (!taken[k] && same_place(x, added[k]) && corrections.contains({x.cp, added[k].cp}))
                taken[k] = paired = true;
        corrected += paired;
        // A blank that MuPDF made up from a gap may come and go; one that a
        // correction reads as a glyph was paired here.
        lost_left += !paired && !blank(x.cp);
    }
    std::size_t added_left = 0;
    for (std::size_t k = 0; k < added.size(); ++k) {
        if (taken[k] || blank(added[k].cp))
            continue;
        if (const auto u = unseen.find(static_cast<char32_t>(added[k].cp)); u != std::u32string::npos)
            unseen.erase(u, 1);
        else
            ++added_left;
    }
    changed += static_cast<int>(std::max(lost_left, added_left));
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

    // What MuPDF read for each corrected code, and what it now reads.
    std::set<std::pair<int, int>> corrections;
    for (const FontRepair &f : plan.fonts)
        if (f.writes())
            for (const auto &[code, read] : f.misread)
                corrections.emplace(static_cast<int>(read.front()), static_cast<int>(f.beyond.at(code).front()));
    c.allowance = readers::repair_allowance(plan, *chars_a, *chars_b);
    readers::count_drawn_findings(path, c.allowance);
    const std::vector<std::u32string> unseen = readers::unseen_repairs(path, plan);
    for (std::size_t p = 0; p < unseen.size() && p < c.allowance.pages.size(); ++p)
        c.allowance.pages[p].repaired += unseen[p];

    // What the repair left out (a font, or a page's ActualTexts) is no
    // longer planned.
    std::set<int> fonts_left;
    for (const auto &[object, name] : c.report.fonts_left)
        fonts_left.insert(object);
    const std::set<int> pages_left(c.report.actual_text_pages_left.begin(), c.report.actual_text_pages_left.end());
    const auto written = [&](const PlannedFinding &f) {
        return f.repairable() && !(f.font >= 0 && fonts_left.contains(plan.fonts[static_cast<std::size_t>(f.font)].object)) &&
               !(f.actual_text && pages_left.contains(f.finding.page));
    };
    for (std::size_t p = 0; p < chars_a->size(); ++p) {
        std::vector<const PlannedFinding *> repaired;
        for (const PlannedFinding &f : plan.findings)
            if (f.finding.page == static_cast<int>(p) + 1 && written(f))
                repaired.push_back(&f);
        auto kept = [&](const std::vector<reader::Char> &chars) {
            std::vector<reader::Char> k;
            for (const reader::Char &ch : chars)
                if (std::none_of(repaired.begin(), repaired.end(),
                                                 [&](const PlannedFinding *f) { return inside(ch, f->finding.bbox); }))
                    k.push_back(ch);
            return k;
        };
        compare_kept(kept((*chars_a)[p]), kept((*chars_b)[p]), corrections, p < unseen.size() ? unseen[p] : U"",
                     c.characters_changed, c.corrected);

        // The glyph keeps its box, which its finding rounded to a tenth.
        auto at_box = [](const reader::Char &ch, const Box &b) {
            return std::fabs(ch.x0 - b.x0) <= 0.06 && std::fabs(ch.y0 - b.y0) <= 0.06 &&
                   std::fabs(ch.x1 - b.x1) <= 0.06 && std::fabs(ch.y1 - b.y1) <= 0.06;
        };
        for (const PlannedFinding *f : repaired) {
            // A blank the extraction made up from a gap may share the box;
            // a glyph planned as a blank may read as none, never as a letter,
            // unless another repaired glyph of that box is planned as it (a
            // leader's dot over a blank, both rounded to one box).
            const char32_t planned = first_extracted(f->text[0]);
            const auto other_glyph = [&](const reader::Char &ch) {
                return std::any_of(repaired.begin(), repaired.end(), [&](const PlannedFinding *o) {
                    return o != f && at_box(ch, o->finding.bbox) &&
                           static_cast<char32_t>(ch.cp) == first_extracted(o->text[0]);
                });
            };
            const auto reads = [&](bool as_planned) {
                return std::any_of((*chars_b)[p].begin(), (*chars_b)[p].end(), [&](const reader::Char &ch) {
                    return at_box(ch, f->finding.bbox) &&
                           (static_cast<char32_t>(ch.cp) == planned) == as_planned &&
                           !(!as_planned && (blank(ch.cp) || other_glyph(ch)));
                });
            };
            // A letter may read as nothing: MuPDF's extraction drops a glyph
            // that reads as the char ended at its pen, as a second drawing
            // of it. The repair counts it left, as it is: unread, not misread.
            const bool none = std::none_of((*chars_b)[p].begin(), (*chars_b)[p].end(),
                                           [&](const reader::Char &ch) { return at_box(ch, f->finding.bbox); });
            if (blank(static_cast<int>(planned)) ? reads(false) : !reads(true) && !none)
                ++c.off_plan;
            else if (!blank(static_cast<int>(planned)) && none)
                ++c.unread;
        }
    }
    return c;
}

} // namespace orvessa::corpus
