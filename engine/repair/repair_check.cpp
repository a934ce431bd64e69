#include "repair_check.h"

#include "exact_text.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace orvessa {

namespace {

bool same_point(fz_point a, fz_point b)
{
    return std::fabs(a.x - b.x) <= 0.01f && std::fabs(a.y - b.y) <= 0.01f;
}

bool blank(int cp)
{
    return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r';
}

// A glyph whose reading a correction changes: where it is drawn, its old
// and its new character.
struct Corrected {
    fz_point origin;
    int before, after;
};

} // namespace

Corrections corrections_of(const RepairPlan &plan)
{
    Corrections out;
    for (const FontRepair &f : plan.fonts)
        if (f.writes())
            for (const auto &[code, read] : f.misread)
                out.emplace(Correction{static_cast<int>(f.verified.contains(code) ? f.verified.at(code) : code),
                                       static_cast<int>(read.front()),
                                       static_cast<int>(f.beyond.at(code).front())},
                            CorrectionKind{f.typed.contains(code), f.verified.contains(code)});
    return out;
}

RepairPageCheck check_repaired_page(const PageReading &before, const PageReading &after,
                                    const PlannedOnPage &planned, const Corrections &corrections)
{
    RepairPageCheck c;
    std::vector<Corrected> corrected;
    // What is drawn, glyph for glyph. A text of several characters adds
    // items that draw nothing; the glyphs' text is the part that may change.
    const auto draws = [](const DrawOp &op) { return op.kind != DrawOp::Kind::glyph || op.gid >= 0; };
    const std::vector<DrawOp> &x = before.draw.ops, &y = after.draw.ops;
    c.drawn_alike = true;
    for (std::size_t i = 0, j = 0;; ++i, ++j) {
        while (i < x.size() && !draws(x[i]))
            ++i;
        while (j < y.size() && !draws(y[j]))
            ++j;
        if (i == x.size() || j == y.size()) {
            c.drawn_alike = i == x.size() && j == y.size();
            break;
        }
        DrawOp p = x[i], q = y[j];
        if (p.kind == DrawOp::Kind::glyph && q.kind == DrawOp::Kind::glyph && p.ucs != q.ucs && p.cid == q.cid)
            if (const auto k = corrections.find({p.cid, p.ucs, q.ucs}); k != corrections.end()) {
                corrected.push_back({{p.m[4], p.m[5]}, p.ucs, q.ucs});
                c.corrected_by_user += k->second.typed;
                if (k->second.verified)
                    ++(q.ucs == 0xFFFD ? c.unread_misread : c.corrected_misread);
            }
        p.ucs = q.ucs = 0;
        if (!same_op(before.draw, p, after.draw, q)) {
            c.drawn_alike = false;
            break;
        }
    }

    // Where each planned glyph stands, from the original's reading.
    std::vector<std::optional<fz_point>> at(planned.size());
    std::vector<bool> used(before.findings.size(), false);
    for (std::size_t k = 0; k < planned.size(); ++k)
        for (std::size_t j = 0; j < before.findings.size(); ++j)
            if (!used[j] && before.findings[j] == *planned[k].first) {
                used[j] = true;
                at[k] = before.origins[j];
                break;
            }
    // A repaired glyph's own characters: the one with its box, and those a
    // text of several characters adds at its pen position with no width.
    // Another glyph drawn at the same place (the arrow of TeX's mapsto, say)
    // is no part of it.
    auto own_char = [](const TextChar &t, fz_point o, const Box &box) {
        if (same_point(t.origin, o) && rounded_box(t.box) == box)
            return true;
        // The extraction puts the rest of the text at the glyph's far edge.
        const bool no_width = t.box.x1 - t.box.x0 < 0.01f || t.box.y1 - t.box.y0 < 0.01f;
        return no_width && t.box.x0 >= box.x0 - 0.1 && t.box.x1 <= box.x1 + 0.1 && t.box.y0 >= box.y0 - 0.1 &&
               t.box.y1 <= box.y1 + 0.1;
    };
    auto repaired_char = [&](const TextChar &t) {
        for (std::size_t k = 0; k < planned.size(); ++k)
            if (at[k] && planned[k].second->repairable() && own_char(t, *at[k], planned[k].first->bbox))
                return true;
        return false;
    };
    c.reads_as_planned.assign(planned.size(), false);
    for (std::size_t k = 0; k < planned.size(); ++k) {
        if (!at[k] || !planned[k].second->repairable())
            continue;
        std::u32string read;
        for (const TextChar &t : after.chars)
            if (own_char(t, *at[k], planned[k].first->bbox))
                read.push_back(static_cast<char32_t>(t.cp));
        c.reads_as_planned[k] = read == as_extracted(planned[k].second->text);
    }

    c.corrected = static_cast<int>(corrected.size());
    auto corrected_char = [&](const TextChar &t, bool copy) {
        return std::any_of(corrected.begin(), corrected.end(), [&](const Corrected &k) {
            return t.cp == (copy ? k.after : k.before) && same_point(t.origin, k.origin);
        });
    };
    std::vector<const TextChar *> a, b;
    for (const TextChar &t : before.chars)
        if (!blank(t.cp) && !repaired_char(t) && !corrected_char(t, false))
            a.push_back(&t);
    for (const TextChar &t : after.chars)
        if (!blank(t.cp) && !repaired_char(t) && !corrected_char(t, true))
            b.push_back(&t);
    const auto alike = [](const TextChar *x, const TextChar *y) {
        return x->cp == y->cp && std::fabs(x->box.x0 - y->box.x0) <= kPlaceTolerance &&
               std::fabs(x->box.y0 - y->box.y0) <= kPlaceTolerance &&
               std::fabs(x->box.x1 - y->box.x1) <= kPlaceTolerance &&
               std::fabs(x->box.y1 - y->box.y1) <= kPlaceTolerance;
    };
    c.others_alike = a.size() == b.size();
    if (!c.others_alike || std::equal(a.begin(), a.end(), b.begin(), alike))
        return c;
    // By value and place: a glyph that now reads as a letter or a blank may
    // change where the extraction breaks its lines, not what they hold.
    const auto order = [](const TextChar *x, const TextChar *y) {
        return std::tie(x->cp, x->box.y0, x->box.x0) < std::tie(y->cp, y->box.y0, y->box.x0);
    };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    c.others_alike = std::equal(a.begin(), a.end(), b.begin(), alike);
    return c;
}

} // namespace orvessa
