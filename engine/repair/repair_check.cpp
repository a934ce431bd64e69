#include "repair_check.h"

#include "exact_text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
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

// A glyph whose reading a correction changes, as each reading draws it.
struct Corrected {
    const DrawOp *before, *after;
};

// Whether t is op's char: at its pen, of its value and, in upright text, as
// wide as its advance, since two glyphs may share a pen (a letter of no
// advance and the blank that carries it).
bool shows(const TextChar &t, const DrawOp &op)
{
    if (op.kind != DrawOp::Kind::glyph || op.ucs != t.cp || !same_point(t.origin, {op.m[4], op.m[5]}))
        return false;
    const bool upright = std::fabs(op.m[1]) < 1e-4f && std::fabs(op.m[2]) < 1e-4f && op.m[0] > 0;
    return !upright || std::fabs(t.box.x1 - t.box.x0 - op.advance) <= kPlaceTolerance;
}

using GlyphKey = std::tuple<long, long, int>;  // pen in hundredths of a point, CID

GlyphKey glyph_key(const DrawOp &op)
{
    return {std::lround(op.m[4] * 100), std::lround(op.m[5] * 100), op.cid};
}

fz_point pen_after(const DrawOp &op)
{
    const float scale = std::hypot(op.m[0], op.m[1]);
    return scale > 0 ? fz_make_point(op.m[4] + op.advance * op.m[0] / scale, op.m[5] + op.advance * op.m[1] / scale)
                     : fz_make_point(op.m[4], op.m[5]);
}

// The glyphs whose char the extraction may leave out as fake bold: the
// same value as the glyph before, leaving the pen where that one did. A
// letter of no advance drawn after a blank, at the pen that blank left,
// folds into it once it reads as the blank does (both unread, say): in one
// reading and not in the other.
std::set<GlyphKey> folded_glyphs(const DrawRecord &d)
{
    std::set<GlyphKey> out;
    const DrawOp *last = nullptr;
    for (const DrawOp &op : d.ops) {
        if (op.kind != DrawOp::Kind::glyph || op.gid < 0)
            continue;
        if (last && op.ucs == last->ucs && same_point(pen_after(*last), pen_after(op)))
            out.insert(glyph_key(op));
        last = &op;
    }
    return out;
}

// The glyphs of d that either reading may fold, whose chars are not
// compared: the extraction folds only at the very pen, to the last bit.
std::vector<const DrawOp *> may_fold(const DrawRecord &d, const std::set<GlyphKey> &folds)
{
    std::vector<const DrawOp *> out;
    if (!folds.empty())
        for (const DrawOp &op : d.ops)
            if (op.kind == DrawOp::Kind::glyph && folds.contains(glyph_key(op)))
                out.push_back(&op);
    return out;
}

bool shown_by_any(const TextChar &t, const std::vector<const DrawOp *> &ops)
{
    return std::any_of(ops.begin(), ops.end(), [&](const DrawOp *op) { return shows(t, *op); });
}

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
                corrected.push_back({&x[i], &y[j]});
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
    // Each corrected glyph stands for its own char in each reading, if any:
    // a letter of no advance and the blank that carries it share a pen, and
    // the blank may read as what the letter now does.
    std::vector<bool> claimed;
    const auto cell = [](fz_point p) { return std::pair{std::lround(p.x / kPlaceTolerance), std::lround(p.y / kPlaceTolerance)}; };
    std::map<std::pair<long, long>, std::vector<std::size_t>> corrected_at;
    for (std::size_t k = 0; k < corrected.size(); ++k)
        corrected_at[cell({corrected[k].before->m[4], corrected[k].before->m[5]})].push_back(k);
    auto corrected_char = [&](const TextChar &t, bool copy) {
        const auto [cx, cy] = cell(t.origin);
        for (long dx = -1; dx <= 1; ++dx)
            for (long dy = -1; dy <= 1; ++dy) {
                const auto it = corrected_at.find({cx + dx, cy + dy});
                if (it == corrected_at.end())
                    continue;
                for (const std::size_t k : it->second)
                    if (!claimed[k] && shows(t, copy ? *corrected[k].after : *corrected[k].before)) {
                        claimed[k] = true;
                        return true;
                    }
            }
        return false;
    };
    std::set<GlyphKey> folds = folded_glyphs(before.draw);
    folds.merge(folded_glyphs(after.draw));
    const std::vector<const DrawOp *> fold_before = may_fold(before.draw, folds), fold_after = may_fold(after.draw, folds);
    std::vector<const TextChar *> a, b;
    claimed.assign(corrected.size(), false);
    for (const TextChar &t : before.chars)
        if (!blank(t.cp) && !repaired_char(t) && !corrected_char(t, false) && !shown_by_any(t, fold_before))
            a.push_back(&t);
    claimed.assign(corrected.size(), false);
    for (const TextChar &t : after.chars)
        if (!blank(t.cp) && !repaired_char(t) && !corrected_char(t, true) && !shown_by_any(t, fold_after))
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
