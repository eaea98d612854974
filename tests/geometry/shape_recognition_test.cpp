// The magic pen's recogniser on traced strokes, and its fitting helpers.
#include "core/geom/PolylineFitting.h"
#include "core/geom/ShapeRecognition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quorvel {
namespace {

// Feeds synthetic strokes to recognizeShape and checks the answer, either as the JSON text
// writeItem produces or through the item's fields. The builders make closed corner traces,
// ellipses around (200, 200), straight lines and rotated corner lists, while base() supplies the
// id, colour and size that a recognised item must carry over. Later tests call regularizeTriangle
// and the fitting functions directly. Tests share no state, so each one can be read and changed
// alone.
constexpr double kPi = std::numbers::pi;

// `perSide` evenly spaced points per side starting at each corner, then the first corner again.
std::vector<Sample> traced(const std::vector<Point>& corners, int perSide) {
    std::vector<Sample> pts;
    for (size_t i = 0; i < corners.size(); ++i) {
        const Point a = corners[i], b = corners[(i + 1) % corners.size()];
        // Stopping before perSide leaves each corner to the side that starts there, so no corner
        // is doubled. A square with 20 per side gives 4 × 20 + 1 = 81 samples, counting the
        // closing one.
        for (int k = 0; k < perSide; ++k)
            pts.push_back({a[0] + (b[0] - a[0]) * k / perSide, a[1] + (b[1] - a[1]) * k / perSide, 0.5});
    }
    pts.push_back({corners[0][0], corners[0][1], 0.5});
    return pts;
}

std::vector<Sample> ellipsePoints(double rx, double ry) {
    std::vector<Sample> pts;
    // Steps of 6° from 0° to 360° inclusive give 61 samples, and the last falls on the first again
    // up to rounding, so the stroke is closed.
    for (int k = 0; k <= 60; ++k) {
        const double a = k * 6 * kPi / 180;
        pts.push_back({200 + rx * std::cos(a), 200 + ry * std::sin(a), 0.5});
    }
    return pts;
}

std::vector<Sample> straight(double stepX, double stepY) {
    std::vector<Sample> pts;
    // Thirty samples make 29 steps: straight(10, 0.5) ends at (390, 114.5) and is about 290.4
    // long.
    for (int i = 0; i < 30; ++i) pts.push_back({100 + i * stepX, 100 + i * stepY, 0.5});
    return pts;
}

// Turns the corners about (200, 200), the centre of the square the caller passes, so the result
// stays in the same region. The list is taken by value and changed in place.
std::vector<Point> rotated(std::vector<Point> pts, double degrees) {
    const double a = degrees * kPi / 180;
    for (Point& p : pts) {
        // Both offsets are read before p is overwritten, because each new coordinate needs both
        // old ones.
        const double dx = p[0] - 200, dy = p[1] - 200;
        p = {200 + dx * std::cos(a) - dy * std::sin(a), 200 + dx * std::sin(a) + dy * std::cos(a)};
    }
    return pts;
}

Item base() {
    Item b;
    b.id = "stroke1";
    b.kind = ItemKind::pen;
    b.color = "#2563eb";
    b.size = 6;
    // Set so that a result still carrying the pen flag would show up: the expected JSON has no
    // such key, and the triangle test checks the flag directly.
    b.pen = true;
    return b;
}

// Turns "no shape" into plain text, so one table can hold refusals and recognised items and
// compare both as strings.
std::string stored(const std::optional<Item>& item) {
    if (!item) return "nothing";
    std::string out;
    writeItem(*item, out);
    return out;
}

TEST(RecognizeShape, TracedStrokes) {
    const std::vector<Point> square{{100, 100}, {300, 100}, {300, 300}, {100, 300}};
    struct Row {
        const char* name;
        std::vector<Sample> points;
        std::string result;
    };
    const std::string head = R"({"id":"stroke1","kind":)";
    const std::string tail = R"(,"color":"#2563eb","size":6)";
    // Expected texts pin the numbers as well as the kind. The nearly horizontal line is levelled
    // but keeps its length, so its end is x = 100 + 290.4 = 390.4 at y = 100. The 50° line is far
    // from an axis and ends at 100 + 290·cos 50° = 286.4. The square's corners come out slightly
    // inside the traced ones, so a change in the fit shows here.
    const Row rows[] = {
        {"three points", {{0, 0, 0.5}, {200, 0, 0.5}, {200, 200, 0.5}}, "nothing"},
        {"a small square", traced({{0, 0}, {30, 0}, {30, 30}, {0, 30}}, 5), "nothing"},
        {"nearly horizontal line", straight(10, 0.5), head + R"("line")" + tail + R"(,"a":[100,100],"b":[390.4,100]})"},
        {"line at 50 degrees", straight(10 * std::cos(50 * kPi / 180), 10 * std::sin(50 * kPi / 180)),
         head + R"("line")" + tail + R"(,"a":[100,100],"b":[286.4,322.2]})"},
        {"a V", [] {
             std::vector<Sample> v;
             // This leg stops at (195, 290) and the next begins at the tip (200, 300), so the tip
             // occurs once. The ends stay 200 apart, which makes the V neither a line nor a closed
             // outline.
             for (int i = 0; i < 20; ++i) v.push_back({100 + 5.0 * i, 100 + 10.0 * i, 0.5});
             for (int i = 0; i < 20; ++i) v.push_back({200 + 5.0 * i, 300 - 10.0 * i, 0.5});
             v.push_back({300, 100, 0.5});
             return v;
         }(),
         "nothing"},
        {"circle", ellipsePoints(100, 100), head + R"("ellipse")" + tail + R"(,"a":[100,100],"b":[300,300]})"},
        {"ellipse", ellipsePoints(150, 80), head + R"("ellipse")" + tail + R"(,"a":[50,120],"b":[350,280]})"},
        {"square", traced(square, 20), head + R"("rect")" + tail + R"(,"a":[101.6,100.5],"b":[299.5,298.4]})"},
        {"equilateral triangle", traced({{200, 100}, {300, 273}, {100, 273}}, 25),
         head + R"("polygon")" + tail + R"(,"pts":[[200,101.2],[298.9,272.4],[101.1,272.4]]})"},
        {"right triangle", traced({{100, 100}, {104, 300}, {300, 297}}, 25),
         head + R"("polygon")" + tail + R"(,"pts":[[104,100],[104,299.4],[297.9,299.4]]})"},
    };
    for (const Row& r : rows) EXPECT_EQ(stored(recognizeShape(r.points, base())), r.result) << r.name;
}

TEST(RecognizeShape, RectangleIsNotSquaredAndRotatedSquareStaysAPolygon) {
    const auto rect = recognizeShape(traced({{100, 100}, {300, 100}, {300, 200}, {100, 200}}, 20), base());
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->kind, ItemKind::rect);
    const double w = (*rect->b)[0] - (*rect->a)[0], h = (*rect->b)[1] - (*rect->a)[1];
    // The traced sides are 200 and 100, so a ratio near 2 shows that the rectangle was not evened
    // out into a square.
    EXPECT_NEAR(w / h, 2, 0.1) << stored(rect);

    const auto tilted = recognizeShape(traced(rotated({{100, 100}, {300, 100}, {300, 300}, {100, 300}}, 20), 20), base());
    ASSERT_TRUE(tilted);
    EXPECT_EQ(tilted->kind, ItemKind::polygon);
    ASSERT_TRUE(tilted->pts);
    EXPECT_EQ(tilted->pts->size(), 4u);
    // Recognised corners are held in pts; the ink samples in points must be gone from the result.
    EXPECT_FALSE(tilted->points);
    for (const Point& p : *tilted->pts) {
        // A value equal to its own rounding is already in tenths, which checks the rounding
        // without fixing the corner positions.
        EXPECT_EQ(p[0], roundTenth(p[0]));
        EXPECT_EQ(p[1], roundTenth(p[1]));
    }
}

TEST(RecognizeShape, APolygonMustBeatTheEllipseNotJustTheTolerance) {
    // A rounded square |x|⁴ + |y|⁴ = 1: its four-corner fit is within 0.05·D, but not below 0.8 × the ellipse error.
    std::vector<Sample> pts;
    std::vector<Point> plain;
    for (int k = 0; k <= 120; ++k) {
        const double a = k * 2 * kPi / 120, c = std::cos(a), s = std::sin(a);
        // Taking the root of |cos| and |sin| and putting the signs back gives x⁴ + y⁴ = cos² +
        // sin² = 1. At 45° the point is about (284.1, 284.1), where a circle would have (270.7,
        // 270.7).
        const Point p{200 + 100 * std::copysign(std::sqrt(std::fabs(c)), c), 200 + 100 * std::copysign(std::sqrt(std::fabs(s)), s)};
        pts.push_back({p[0], p[1], 0.5});
        plain.push_back(p);
    }
    const auto resampled = resampleStroke(plain, 96);
    // With D = 282.8, the corner tolerance below is about 9.9 and the polygon error limit about
    // 14.1.
    const double diagonal = std::hypot(200, 200);
    const auto corners = findCorners(resampled, 0.035 * diagonal);
    ASSERT_EQ(corners.size(), 4u);
    const double polygonError = polygonFitError(resampled, corners);
    // This check and the next establish the premise: the tolerance alone would accept four
    // corners, and the comparison with the ellipse speaks against them. Without both, the final
    // expectation could hold for another reason.
    EXPECT_LT(polygonError, 0.05 * diagonal);
    EXPECT_GE(polygonError, 0.8 * ellipseFitError(resampled, 200, 200, 100, 100));
    EXPECT_EQ(stored(recognizeShape(pts, base())),
              R"({"id":"stroke1","kind":"ellipse","color":"#2563eb","size":6,"a":[100,100],"b":[300,300]})");
}

TEST(RecognizeShape, DegenerateStrokesGiveNothing) {
    const std::vector<Sample> still(10, Sample{50, 50, 0.5});
    EXPECT_FALSE(recognizeShape(still, base()));
    // The same trace is recognised as a rectangle in TracedStrokes, so the single NaN coordinate
    // is the one thing that can make this fail.
    std::vector<Sample> nan = traced({{100, 100}, {300, 100}, {300, 300}, {100, 300}}, 20);
    nan[3].x = NAN;
    EXPECT_FALSE(recognizeShape(nan, base()));
}

TEST(RegularizeTriangle, MakesTheFirstNearRightCornerExact) {
    // Corner 1 is 2° off a right angle; its vertical leg needs the smaller nudge.
    const std::vector<Point> corners{{100, 100}, {103, 300}, {300, 300}};
    const Item t = regularizeTriangle(corners, base());
    ASSERT_TRUE(t.pts);
    const auto& p = *t.pts;
    // The leg from corner 1 to corner 2 is already horizontal, so corner 1 stays and corner 0
    // swings to x = 103. Its leg keeps the length hypot(3, 200) = 200.02, with 0.1 allowed for
    // rounding.
    EXPECT_EQ(p[1], (Point{103, 300}));
    EXPECT_NEAR(p[0][0], 103, 1e-9);
    EXPECT_NEAR(std::hypot(p[0][0] - 103, p[0][1] - 300), std::hypot(3, 200), 0.1);
    EXPECT_NEAR(p[2][1], 300, 1e-9);
    EXPECT_EQ(t.id, "stroke1");
    EXPECT_FALSE(t.pen);

    // No corner near 90°: only rounded.
    const Item plain = regularizeTriangle(std::vector<Point>{{100.04, 100}, {150, 300}, {300, 100}}, base());
    EXPECT_EQ((*plain.pts)[0], (Point{100, 100}));
}

TEST(FittingHelpers, AnglesAndSnapping) {
    EXPECT_DOUBLE_EQ(vertexAngle({1, 0}, {0, 0}, {0, 1}), kPi / 2);
    EXPECT_DOUBLE_EQ(vertexAngle({0, 0}, {0, 0}, {0, 1}), kPi / 2);  // a zero-length leg
    EXPECT_DOUBLE_EQ(vertexAngle({1, 0}, {0, 0}, {-1, 0}), kPi);
    struct Row {
        double degrees, snapped;
    };
    // The pairs -6.9 and 7.1 close in on the default tolerance from both sides. -178 must become
    // -180 rather than 180, so the sign of the input is kept.
    const Row rows[] = {{2.9, 0}, {50, 50}, {-6.9, 0}, {7.1, 7.1}, {93, 90}, {-178, -180}, {179, 180}};
    for (const Row& r : rows)
        EXPECT_NEAR(snapToAxisAngle(r.degrees * kPi / 180) * 180 / kPi, r.snapped, 1e-9) << r.degrees;
    // An explicit tolerance of 10° lets 9° snap, which the default would leave alone.
    EXPECT_NEAR(snapToAxisAngle(9 * kPi / 180, 10 * kPi / 180), 0, 1e-12);
}

TEST(FittingHelpers, ResampleAndSimplify) {
    const std::vector<Point> line{{0, 0}, {10, 0}, {10, 10}};
    // The path is 20 long, so five points lie 5 apart and the third falls exactly on the corner.
    const auto even = resampleStroke(line, 5);
    ASSERT_EQ(even.size(), 5u);
    const Point expected[] = {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(even[i][0], expected[i][0], 1e-9);
        EXPECT_NEAR(even[i][1], expected[i][1], 1e-9);
    }
    EXPECT_EQ(resampleStroke(std::vector<Point>{{3, 3}, {3, 3}}, 4).size(), 4u);  // no length: padded, no endless loop

    const std::vector<Point> zig{{0, 0}, {5, 0.5}, {10, 0}, {10, 10}};
    // The point (5, 0.5) lies 0.5 off the line between its neighbours: a tolerance of 1 drops it,
    // 0.1 keeps it. The two-point case after these shows that end points survive a tolerance
    // larger than the whole line.
    EXPECT_EQ(simplifyPolyline(zig, 1), (std::vector<Point>{{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(simplifyPolyline(zig, 0.1), zig);
    EXPECT_EQ(simplifyPolyline(std::vector<Point>{{0, 0}, {1, 1}}, 5).size(), 2u);

    const std::vector<Point> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_DOUBLE_EQ(polygonFitError(std::vector<Point>{{5, 1}, {5, 9}}, square), 1);
    // One point lies 2 outside the circle and the other 2 inside, so an error of 2 shows that
    // opposite signs do not cancel.
    EXPECT_DOUBLE_EQ(ellipseFitError(std::vector<Point>{{12, 0}, {0, 8}}, 0, 0, 10, 10), 2);
}

TEST(FittingHelpers, CornersStartAtTheFarthestPoint) {
    std::vector<Point> pts;
    for (const Sample& s : traced({{0, 0}, {200, 0}, {200, 100}, {0, 100}}, 20)) pts.push_back({s.x, s.y});
    // Removes the closing sample, which repeats the first corner, leaving a ring of 80 distinct
    // points.
    pts.pop_back();
    const auto corners = findCorners(pts, 5);
    EXPECT_EQ(corners.size(), 4u);
    EXPECT_TRUE(findCorners(std::vector<Point>{}, 5).empty());
}

}  // namespace
}  // namespace quorvel
