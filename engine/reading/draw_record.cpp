/*
 * Decides whether two recorded drawing operations match, allowing small numeric differences.
 * same_op first compares the exact fields. It then checks alpha and colour within 1e-3, areas and
 * translations within kPlaceTolerance, and the matrix with a relative tolerance. Path commands
 * must be equal and points within the place tolerance; glyphs also compare their font's digest.
 */
#include "draw_record.h"

#include <algorithm>
#include <cmath>

namespace orvessa {

namespace {

bool near(float a, float b, float tolerance)
{
    if (a == b)
        return true;  // also both infinite
    return std::fabs(a - b) <= tolerance;
}

// A matrix's scale and skew are compared relatively, its place absolutely.
bool same_matrix(const std::array<float, 6> &a, const std::array<float, 6> &b)
{
    // The scale and skew tolerance is 1e-3 times the larger of 1 and |a|: 0.2 for a value of 200,
    // 0.001 for 0.5.
    for (int i = 0; i < 4; ++i)
        if (!near(a[i], b[i], 1e-3f * std::max(1.0f, std::fabs(a[i]))))
            return false;
    return near(a[4], b[4], kPlaceTolerance) && near(a[5], b[5], kPlaceTolerance);
}

template <std::size_t N>
bool same_values(const std::array<float, N> &a, const std::array<float, N> &b, float tolerance)
{
    for (std::size_t i = 0; i < N; ++i)
        if (!near(a[i], b[i], tolerance))
            return false;
    return true;
}

bool same_path(const DrawRecord &a, const DrawOp &x, const DrawRecord &b, const DrawOp &y)
{
    // The counts are compared first, so the ranges read from b have the same length as a's.
    if (x.command_count != y.command_count || x.point_count != y.point_count)
        return false;
    if (!std::equal(a.commands.begin() + x.first_command, a.commands.begin() + x.first_command + x.command_count,
                    b.commands.begin() + y.first_command))
        return false;
    for (std::uint32_t i = 0; i < x.point_count; ++i)
        if (!near(a.points[x.first_point + i], b.points[y.first_point + i], kPlaceTolerance))
            return false;
    return true;
}

} // namespace

bool same_op(const DrawRecord &a, const DrawOp &x, const DrawRecord &b, const DrawOp &y)
{
    if (x.kind != y.kind || x.mode != y.mode || x.flags != y.flags || x.ncolor != y.ncolor || x.blend != y.blend ||
        x.what != y.what)
        return false;
    if (!near(x.alpha, y.alpha, 1e-3f) || !same_values(x.color, y.color, 1e-3f))
        return false;
    if (!same_values(x.area, y.area, kPlaceTolerance))
        return false;
    if (!same_matrix(x.m, y.m) || !same_path(a, x, b, y))
        return false;
    if (x.kind == DrawOp::Kind::glyph) {
        if (x.gid != y.gid || x.cid != y.cid || x.ucs != y.ucs)
            return false;
        if ((x.font < 0) != (y.font < 0))
            return false;
        // Fonts are compared by digest, not by handle, because the records may come from different
        // contexts; a glyph with no font matches only another glyph without one.
        if (x.font >= 0 && a.fonts[static_cast<std::size_t>(x.font)].digest !=
                               b.fonts[static_cast<std::size_t>(y.font)].digest)
            return false;
    }
    return true;
}

} // namespace orvessa
