// Fuzz target: the cubic fitting of a closed polygon ends where it starts, stays finite, keeps its
// points on the grid it was given, and passes within the tolerance of every vertex.
#include "FuzzCheck.h"
#include "core/geom/CurveFitting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using quorvel::CurveLoop;
using quorvel::CurvePiece;
using quorvel::Point;

double segmentDistance(Point p, Point a, Point b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2, 0.0, 1.0) : 0;
    return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

bool finite(Point p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

std::string describe(double tolerance, double grid, size_t points) {
    return "tolerance " + std::to_string(tolerance) + ", grid " + std::to_string(grid) + ", " + std::to_string(points) + " points";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    // Tolerance 0.25 … 16; a grid of none or up to just under the tolerance's limit (its rounding,
    // grid/√2, below 7/8 of the tolerance); a scale for the points.
    const double tolerance = 0.25 + data[0] / 16.0;
    const double grid = data[1] % 4 == 0 ? 0 : tolerance * std::sqrt(2.0) * (data[1] / 256.0) * 0.87;
    const double scale = std::pow(2.0, (data[2] % 24) - 8);
    std::vector<Point> polygon;
    for (size_t i = 3; i + 4 <= size && polygon.size() < 256; i += 4) {
        const auto x = static_cast<int16_t>(data[i] | data[i + 1] << 8), y = static_cast<int16_t>(data[i + 2] | data[i + 3] << 8);
        polygon.push_back({x * scale, y * scale});
    }
    const CurveLoop loop = quorvel::fitClosedCurve(polygon, tolerance, grid);
    const std::string what = describe(tolerance, grid, polygon.size());
    if (loop.pieces.empty()) return 0;
    if (loop.pieces.back().end != loop.start) quorvel::fuzz::fail("the loop does not end where it starts", what);
    // n · grid as a double: its quotient by the grid is n again, to rounding.
    auto whole = [&](double v) { return std::abs(v / grid - std::nearbyint(v / grid)) <= 1e-9 * std::max(1.0, std::abs(v / grid)); };
    auto onGrid = [&](Point p) { return grid == 0 || (whole(p[0]) && whole(p[1])); };
    std::vector<Point> curve;
    Point from = loop.start;
    for (const CurvePiece& piece : loop.pieces) {
        if (!finite(piece.c1) || !finite(piece.c2) || !finite(piece.end)) quorvel::fuzz::fail("a piece is not finite", what);
        if (!onGrid(piece.end) || (!piece.straight && (!onGrid(piece.c1) || !onGrid(piece.c2)))) quorvel::fuzz::fail("a point is off the grid", what);
        for (int k = 0; k < 64; ++k) {
            const double u = k / 64.0, v = 1 - u;
            const double b0 = v * v * v, b1 = 3 * u * v * v, b2 = 3 * u * u * v, b3 = u * u * u;
            curve.push_back({b0 * from[0] + b1 * piece.c1[0] + b2 * piece.c2[0] + b3 * piece.end[0],
                             b0 * from[1] + b1 * piece.c1[1] + b2 * piece.c2[1] + b3 * piece.end[1]});
        }
        from = piece.end;
    }
    for (const Point& p : polygon) {
        double best = INFINITY;
        for (size_t i = 0; i < curve.size(); ++i) best = std::min(best, segmentDistance(p, curve[i], curve[(i + 1) % curve.size()]));
        if (best > tolerance * 1.05) quorvel::fuzz::fail("a vertex lies beyond the tolerance", what, std::to_string(best));
    }
    return 0;
}
