// Cubic fitting of closed outlines: how far the curves stray from the polygon both ways, corners, and degenerate input.
#include "core/geom/CurveFitting.h"
#include "core/geom/InkPath.h"
#include "core/geom/OutlinePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>

namespace quorvel {
namespace {

constexpr double kPi = 3.14159265358979323846;

double segmentDistance(Point p, Point a, Point b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2, 0.0, 1.0) : 0;
    return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

/// Distance from p to the closed polyline.
double toLoop(Point p, const std::vector<Point>& loop) {
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < loop.size(); ++i) best = std::min(best, segmentDistance(p, loop[i], loop[(i + 1) % loop.size()]));
    return best;
}

/// The fitted loop sampled finely enough that its chords are far inside any tolerance here.
std::vector<Point> sampled(const CurveLoop& loop) {
    std::vector<Point> out;
    Point from = loop.start;
    for (const CurvePiece& piece : loop.pieces) {
        for (int k = 0; k < 64; ++k) {
            const double u = k / 64.0, v = 1 - u;
            const double b0 = v * v * v, b1 = 3 * u * v * v, b2 = 3 * u * u * v, b3 = u * u * u;
            out.push_back({b0 * from[0] + b1 * piece.c1[0] + b2 * piece.c2[0] + b3 * piece.end[0],
                           b0 * from[1] + b1 * piece.c1[1] + b2 * piece.c2[1] + b3 * piece.end[1]});
        }
        from = piece.end;
    }
    return out;
}

/// How far the polygon's vertices lie from the fitted loop, and how far the loop and the edges'
/// midpoints lie from each other.
std::pair<double, double> strayed(const std::vector<Point>& polygon, const CurveLoop& loop) {
    const std::vector<Point> curve = sampled(loop);
    double vertices = 0, between = 0;
    for (const Point& p : curve) between = std::max(between, toLoop(p, polygon));
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        vertices = std::max(vertices, toLoop(a, curve));
        between = std::max(between, toLoop({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2}, curve));
    }
    return {vertices, between};
}

/// The fill path's quadratics cut into short chords, as a renderer flattens them.
std::vector<Point> flattened(const FillPath& path, double scale) {
    std::vector<Point> out{{path.start[0] * scale, path.start[1] * scale}};
    Point from = path.start;
    for (const QuadSegment& q : path.quads) {
        for (int k = 1; k <= 4; ++k) {
            const double u = k / 4.0, v = 1 - u;
            out.push_back({(v * v * from[0] + 2 * u * v * q.control[0] + u * u * q.end[0]) * scale,
                           (v * v * from[1] + 2 * u * v * q.control[1] + u * u * q.end[1]) * scale});
        }
        from = q.end;
    }
    return out;
}

std::vector<Point> inkOutline(std::vector<Sample> points, double size, bool pen, double scale) {
    Item item;
    item.kind = ItemKind::pen;
    item.size = size;
    item.pen = pen;
    item.points = std::move(points);
    return flattened(inkPath(item, false), scale);
}

std::vector<Point> circle(Point c, double r, int n) {
    std::vector<Point> out;
    for (int k = 0; k < n; ++k) out.push_back({c[0] + r * std::cos(2 * kPi * k / n), c[1] + r * std::sin(2 * kPi * k / n)});
    return out;
}

std::vector<Sample> wandering(int count, unsigned seed, double step) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-step, step);
    std::vector<Sample> pts;
    double x = 0, y = 0;
    for (int i = 0; i < count; ++i) {
        x += d(rng) + step / 2;
        y += d(rng);
        pts.push_back({std::round(x * 10) / 10, std::round(y * 10) / 10, 0.3 + 0.01 * (i % 50)});
    }
    return pts;
}

struct Shape {
    std::string name;
    std::vector<Point> polygon;
    double tolerance;
    double grid = 0;
};

std::vector<Shape> shapes() {
    std::vector<Sample> curl;
    for (int i = 0; i < 80; ++i) {
        const double a = i * 0.35, r = 2 + i * 0.15;  // a tight spiral
        curl.push_back({std::round(r * std::cos(a) * 10) / 10, std::round(r * std::sin(a) * 10) / 10, 0.5});
    }
    std::vector<Sample> zigzag;  // turns back on itself: corner arcs on both sides
    for (int i = 0; i < 12; ++i) zigzag.push_back({(i % 2) * 40.0, i * 3.0, 0.5});
    return {
        {"a straight stroke", inkOutline({{0, 0, 0.5}, {300, 0, 0.5}}, 6, false, 44), 3},
        {"a wandering pen stroke at the page's scale", inkOutline(wandering(60, 7, 4), 6, true, 44), 3},
        {"a wandering stroke on a crowded page", inkOutline(wandering(60, 11, 6), 3, true, 7.3), 3},
        {"a tight curl", inkOutline(curl, 6, false, 44), 3},
        {"a stroke that turns back on itself", inkOutline(zigzag, 6, false, 44), 3},
        {"a very short stroke", inkOutline({{0, 0, 0.5}, {2, 1, 0.5}}, 6, false, 44), 3},
        {"a dot", inkOutline({{5, 5, 0.5}}, 6, false, 44), 3},
        {"a circle of few corners", circle({0, 0}, 100, 12), 2},
        {"a finely flattened circle", circle({0, 0}, 500, 720), 0.5},
        {"a square", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 1},
        {"a cusp", {{0, 0}, {50, 1}, {100, 0}, {50, 2}, {-1, 30}, {-2, 60}, {-1, 90}, {0, 120}, {1, 60}}, 1},
        // As the lesson PDF writes them: on a grid nearly as coarse as the tolerance allows.
        {"a wandering pen stroke on the page's grid", inkOutline(wandering(60, 7, 4), 6, true, 44), 9, 10},
        {"a crowded page's stroke on the grid", inkOutline(wandering(60, 11, 6), 3, true, 7.3), 9, 10},
        {"a dot on the grid", inkOutline({{5, 5, 0.5}}, 6, false, 7.3), 9, 10},
        {"a turn on itself on the grid", inkOutline(zigzag, 6, false, 44), 9, 10},
    };
}

TEST(CurveFitting, StaysWithinTheToleranceOfTheOutlineBothWays) {
    for (const Shape& shape : shapes()) {
        SCOPED_TRACE(shape.name);
        ASSERT_GE(shape.polygon.size(), 3u);
        const CurveLoop loop = fitClosedCurve(shape.polygon, shape.tolerance, shape.grid);
        ASSERT_FALSE(loop.pieces.empty());
        EXPECT_EQ(loop.pieces.back().end, loop.start);
        // Vertices within the tolerance; the sampled curve and the edges' midpoints within twice it
        // (the edges are chords), with a little for the sampling.
        const auto [vertices, between] = strayed(shape.polygon, loop);
        EXPECT_LE(vertices, shape.tolerance * 1.01);
        EXPECT_LE(between, 2 * shape.tolerance * 1.01);
        if (shape.grid > 0) {
            auto onGrid = [&](Point p) { return std::fmod(p[0], shape.grid) == 0 && std::fmod(p[1], shape.grid) == 0; };
            EXPECT_TRUE(onGrid(loop.start));
            for (const CurvePiece& piece : loop.pieces)
                EXPECT_TRUE(onGrid(piece.end) && (piece.straight || (onGrid(piece.c1) && onGrid(piece.c2))));
        }
    }
}

TEST(CurveFitting, ACurvedOutlineTakesFarFewerPiecesThanItHasPoints) {
    const std::vector<Point> stroke = inkOutline(wandering(60, 7, 4), 6, true, 44);
    EXPECT_LT(fitClosedCurve(stroke, 3).pieces.size() * 5, stroke.size());
    EXPECT_LE(fitClosedCurve(circle({0, 0}, 500, 720), 0.5).pieces.size(), 8u);
}

TEST(CurveFitting, SmoothJoinsShareTheirTangentAndCornersStay) {
    auto tangentsAtJoins = [](const CurveLoop& loop) {
        std::vector<double> turns;  // turn of the direction at each join, in radians
        Point from = loop.start;
        for (size_t i = 0; i < loop.pieces.size(); ++i) {
            const CurvePiece& a = loop.pieces[i];
            const CurvePiece& b = loop.pieces[(i + 1) % loop.pieces.size()];
            const Point in{a.end[0] - a.c2[0], a.end[1] - a.c2[1]}, out{b.c1[0] - a.end[0], b.c1[1] - a.end[1]};
            turns.push_back(std::abs(std::atan2(in[0] * out[1] - in[1] * out[0], in[0] * out[0] + in[1] * out[1])));
            from = a.end;
        }
        return turns;
    };
    const CurveLoop round = fitClosedCurve(circle({0, 0}, 500, 720), 0.5);
    for (const double turn : tangentsAtJoins(round)) EXPECT_LT(turn, 1e-6);

    const CurveLoop square = fitClosedCurve(std::vector<Point>{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 1);
    ASSERT_EQ(square.pieces.size(), 4u);
    for (const CurvePiece& piece : square.pieces) EXPECT_TRUE(piece.straight);
    for (const double turn : tangentsAtJoins(square)) EXPECT_NEAR(turn, kPi / 2, 1e-9);
}

TEST(CurveFitting, DegenerateInputGivesAnEmptyLoopOrStraightPieces) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(fitClosedCurve({}, 1).pieces.empty());
    EXPECT_TRUE(fitClosedCurve(std::vector<Point>{{3, 4}, {3, 4}, {3, 4}}, 1).pieces.empty());
    EXPECT_TRUE(fitClosedCurve(std::vector<Point>{{nan, 0}, {inf, 1}, {2, 2}}, 1).pieces.empty());
    // Points that are not finite are passed over; the rest still form the loop.
    const CurveLoop kept = fitClosedCurve(std::vector<Point>{{0, 0}, {nan, 5}, {10, 0}, {10, 10}}, 0.1);
    ASSERT_EQ(kept.pieces.size(), 3u);
    EXPECT_EQ(kept.pieces[0].end, (Point{10, 0}));
    // A loop well inside the tolerance of one point still keeps an extent of its own.
    const CurveLoop speck = fitClosedCurve(circle({0, 0}, 2, 24), 9);
    double reach = 0;
    for (const CurvePiece& piece : speck.pieces)
        for (const Point& p : {piece.c1, piece.c2, piece.end}) reach = std::max(reach, std::hypot(p[0] - speck.start[0], p[1] - speck.start[1]));
    EXPECT_GT(reach, 1);
    // A tolerance that is not a positive number fits exactly: every edge a straight piece.
    for (const double tolerance : {0.0, -1.0, nan}) {
        const CurveLoop exact = fitClosedCurve(circle({0, 0}, 10, 16), tolerance);
        EXPECT_EQ(exact.pieces.size(), 16u);
    }
}

}  // namespace
}  // namespace quorvel
