#include "page_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>

namespace orvessa {

namespace {

using BoxKey = std::array<double, 4>;

BoxKey key_of(const Box &b)
{
    return {b.x0, b.y0, b.x1, b.y1};
}

bool visible(const fz_rect &box, const fz_rect &page)
{
    return box.x1 >= page.x0 && box.x0 <= page.x1 && box.y1 >= page.y0 && box.y0 <= page.y1;
}

// The extraction makes blanks up from gaps between glyphs, and a removed
// glyph leaves a gap; real blanks are glyphs, which the drawing compares.
bool blank(int cp)
{
    return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r';
}

bool same_place(const fz_rect &a, const fz_rect &b)
{
    return std::fabs(a.x0 - b.x0) <= kPlaceTolerance && std::fabs(a.y0 - b.y0) <= kPlaceTolerance &&
           std::fabs(a.x1 - b.x1) <= kPlaceTolerance && std::fabs(a.y1 - b.y1) <= kPlaceTolerance;
}

bool compared(const TextChar &c, const fz_rect &page)
{
    return !blank(c.cp) && visible(c.box, page);
}

// The copy's visible characters by value, each list ordered by left edge;
// only those that the walk in step left unmatched.
class CharIndex {
public:
    CharIndex(const PageReading &page, const std::vector<bool> &matched)
    {
        for (std::size_t i = 0; i < page.chars.size(); ++i) {
            const TextChar &c = page.chars[i];
            if (!matched[i] && compared(c, page.bounds))
                by_cp_[c.cp].push_back(Entry{c.box, false});
        }
        for (auto &[cp, list] : by_cp_)
            std::sort(list.begin(), list.end(), [](const Entry &a, const Entry &b) { return a.box.x0 < b.box.x0; });
    }

    // Takes a character of this value at this place, if there is one left.
    bool take(int cp, const fz_rect &box)
    {
        const auto it = by_cp_.find(cp);
        if (it == by_cp_.end())
            return false;
        auto &list = it->second;
        auto at = std::lower_bound(list.begin(), list.end(), box.x0 - kPlaceTolerance,
                                   [](const Entry &e, float x) { return e.box.x0 < x; });
        for (; at != list.end() && at->box.x0 <= box.x0 + kPlaceTolerance; ++at) {
            if (!at->taken && same_place(at->box, box)) {
                at->taken = true;
                return true;
            }
        }
        return false;
    }

    // The characters of each value that no character of the original took.
    std::unordered_map<int, int> left_over() const
    {
        std::unordered_map<int, int> n;
        for (const auto &[cp, list] : by_cp_)
            if (const auto k = std::count_if(list.begin(), list.end(), [](const Entry &e) { return !e.taken; }))
                n[cp] = static_cast<int>(k);
        return n;
    }

private:
    struct Entry {
        fz_rect box;
        bool taken;
    };
    std::unordered_map<int, std::vector<Entry>> by_cp_;
};

using FindingCount = std::map<std::pair<int, BoxKey>, int>;

FindingCount count_findings(const Findings &findings)
{
    FindingCount n;
    for (const Finding &f : findings)
        ++n[{f.codepoint, key_of(f.bbox)}];
    return n;
}

bool take(FindingCount &n, int cp, const BoxKey &box)
{
    const auto it = n.find({cp, box});
    if (it == n.end() || it->second == 0)
        return false;
    --it->second;
    return true;
}

// The box of a removed finding that holds the pen position, if any.
const BoxKey *origin_in(const std::vector<BoxKey> &boxes, float x, float y)
{
    constexpr double margin = 0.1;  // the boxes are rounded to a tenth
    const auto it = std::find_if(boxes.begin(), boxes.end(), [&](const BoxKey &b) {
        return x >= b[0] - margin && x <= b[2] + margin && y >= b[1] - margin && y <= b[3] + margin;
    });
    return it == boxes.end() ? nullptr : &*it;
}

// Walks both drawings in step; an op of the original may be missing from the
// copy only when it is the glyph of a removed finding.
int redrawn_ops(const DrawRecord &before, const DrawRecord &after, const std::vector<BoxKey> &removed,
                std::vector<fz_rect> &removed_ink)
{
    int redrawn = 0;
    std::size_t j = 0;
    for (std::size_t i = 0; i < before.ops.size(); ++i) {
        const DrawOp &op = before.ops[i];
        if (j < after.ops.size() && same_op(before, op, after, after.ops[j])) {
            ++j;
            continue;
        }
        if (const BoxKey *box = op.kind == DrawOp::Kind::glyph ? origin_in(removed, op.m[4], op.m[5]) : nullptr) {
            // A glyph that reads as a letter (an /ActualText gave its
            // finding) has no ink recorded: its character's box stands in.
            const bool inked = op.ink != std::array<float, 4>{};
            removed_ink.push_back(inked ? fz_rect{op.ink[0], op.ink[1], op.ink[2], op.ink[3]}
                                        : fz_rect{static_cast<float>((*box)[0]), static_cast<float>((*box)[1]),
                                                  static_cast<float>((*box)[2]), static_cast<float>((*box)[3])});
            continue;
        }
        ++redrawn;
    }
    return redrawn + static_cast<int>(after.ops.size() - j);
}

} // namespace

PageComparison compare_cleaned_page(const PageReading &before, const PageReading &after,
                                    const std::vector<Finding> &findings)
{
    PageComparison r;

    // What of the findings the copy still holds; the rest went.
    FindingCount in_copy = count_findings(after.findings);
    FindingCount in_original = count_findings(before.findings);
    std::vector<BoxKey> removed;
    for (const Finding &f : findings) {
        const BoxKey box = key_of(f.bbox);
        r.remains.push_back(take(in_copy, f.codepoint, box));
        if (r.remains.back()) {
            ++r.remaining;
            take(in_original, f.codepoint, box);
        } else {
            removed.push_back(box);
        }
    }
    // Any other corrupt symbol of the copy must have been in the original.
    for (const auto &[key, n] : in_copy)
        if (n > 0) {
            const auto it = in_original.find(key);
            r.added += std::max(0, n - (it == in_original.end() ? 0 : it->second));
        }

    // Both readings list the characters in drawing order, and the copy only
    // lacks the removed ones: walked in step, nearly every character meets
    // its copy at once. What is left is looked up by value and place.
    std::vector<bool> matched_before(before.chars.size()), matched_after(after.chars.size());
    for (std::size_t i = 0, j = 0; i < before.chars.size(); ++i) {
        const TextChar &c = before.chars[i];
        if (!compared(c, before.bounds))
            continue;
        while (j < after.chars.size() && !compared(after.chars[j], after.bounds))
            ++j;
        if (j < after.chars.size() && after.chars[j].cp == c.cp && same_place(after.chars[j].box, c.box)) {
            matched_before[i] = matched_after[j] = true;
            ++j;
        }
    }
    CharIndex copy(after, matched_after);
    std::unordered_map<int, int> missing;
    for (std::size_t i = 0; i < before.chars.size(); ++i) {
        const TextChar &c = before.chars[i];
        if (matched_before[i] || !compared(c, before.bounds) || copy.take(c.cp, c.box))
            continue;
        const BoxKey box = key_of(rounded_box(c.box));
        if (std::find(removed.begin(), removed.end(), box) == removed.end())
            ++missing[c.cp];
    }
    // A character missing from its place that the copy has elsewhere moved.
    for (const auto &[cp, n] : copy.left_over()) {
        const auto it = missing.find(cp);
        const int moved = it == missing.end() ? 0 : std::min(n, it->second);
        r.moved += moved;
        r.added += n - moved;
        if (moved)
            it->second -= moved;
    }
    for (const auto &[cp, n] : missing)
        r.lost += n;
    r.redrawn = redrawn_ops(before.draw, after.draw, removed, r.removed_ink);
    r.faithful = r.lost == 0 && r.moved == 0 && r.added == 0 && r.redrawn == 0;
    return r;
}

} // namespace orvessa
