// Measurement values and annotations: length texts, angles, arm snapping, and which marks each kind gets.
#include "core/geom/MeasurementMarks.h"
#include "core/geom/Measurements.h"
#include "core/geom/ShapeCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quorvel {
namespace {

// Rows give angles in degrees while std::cos, std::sin and std::atan2 work in radians, so kPi
// converts them on the way in and on the way out.
constexpr double kPi = std::numbers::pi;

TEST(FormatLength, EveryUnit) {
    struct Row {
        double length;
        // The texts are matched by position, so the order of measureUnits() is part of what is
        // checked: a reordered unit table fails here even if each text is right.
        std::vector<std::string> texts;  // cm, mm, m, in, units
    };
    // 40 units make 1 cm. Length 10 is 0.25 cm, a tie that shows as 0.3, and 4000 is 100 cm, or
    // 100 / 2.54 = 39.37 inches, shown as 39.4. Trailing zeros are dropped, so 0.025 cm reads "0
    // cm" and not "0.0 cm".
    const Row rows[] = {
        {40, {"1 cm", "10 mm", "0.01 m", "0.4 in", "1"}},
        {100, {"2.5 cm", "25 mm", "0.025 m", "1 in", "2.5"}},
        {10, {"0.3 cm", "3 mm", "0.003 m", "0.1 in", "0.3"}},
        {1, {"0 cm", "0 mm", "0 m", "0 in", "0"}},
        {4000, {"100 cm", "1000 mm", "1 m", "39.4 in", "100"}},
    };
    for (const Row& r : rows) {
        std::vector<std::string> texts;
        for (const MeasureUnit& u : measureUnits()) texts.push_back(formatLength(r.length, u.id));
        EXPECT_EQ(texts, r.texts) << r.length;
    }
    // An unknown unit id falls back to centimetres instead of failing or giving an empty text.
    EXPECT_EQ(formatLength(100, "furlong"), "2.5 cm");
    std::vector<std::string_view> labels;
    for (const MeasureUnit& u : measureUnits()) labels.push_back(u.label);
    EXPECT_EQ(labels, (std::vector<std::string_view>{"cm", "mm", "m", "inch", "units"}));
}

TEST(SnapAngleArm, FivesAttractOthersGoToWholeDegrees) {
    struct Row {
        double pointer, arm;
    };
    // A pointer close to a multiple of five is pulled onto it: 43.9 is 1.1 away from 45 and 1.4 is
    // 1.4 away from 0. At 42.4 the nearest five is 2.4 away, so the angle just rounds to 42. The
    // -180 row also needs the sign to survive, because atan2 reports +180 when the y offset is
    // exactly zero.
    const Row rows[] = {{43.9, 45}, {42.4, 42}, {47.5, 48}, {90.4, 90}, {1.4, 0}, {-179.9, -180}, {-44, -45}, {12.3, 12}};
    for (const Row& r : rows) {
        const double a = r.pointer * kPi / 180;
        // The vertex is (10, 10) and the first arm points along +x, so the angle from the first
        // arm equals the angle that atan2 reads back below.
        const Point p = snapAngleArm({10, 10}, {110, 10}, {10 + 200 * std::cos(a), 10 + 200 * std::sin(a)});
        EXPECT_NEAR(std::atan2(p[1] - 10, p[0] - 10) * 180 / kPi, r.arm, 1e-9) << r.pointer;
        EXPECT_NEAR(std::hypot(p[0] - 10, p[1] - 10), 200, 1e-9);  // the arm keeps the pointer's distance
    }
    // 2.5 lies midway between 0 and 5, too far from either to be pulled, so plain whole-degree
    // rounding decides.
    EXPECT_EQ(snapAngleDegrees(-2.5), -2);  // an exact half goes up
    EXPECT_EQ(snapAngleDegrees(2.5), 3);
    // Measured from the first arm, not from the x axis.
    const Point turned = snapAngleArm({0, 0}, {0, 100}, {-100 * std::sin(0.3), 100 * std::cos(0.3)});
    // The first arm points at 90 degrees and the pointer is 0.3 rad, about 17.19 degrees, further
    // on. That snaps to 17 relative to the arm, giving 107 in total.
    EXPECT_NEAR(std::atan2(turned[1], turned[0]) * 180 / kPi, 90 + 17, 1e-9);
    // Here the pointer is about 0.7 units from the vertex, and the comparison is exact: the point
    // has to come back unchanged, not rebuilt from an angle and a distance.
    EXPECT_EQ(snapAngleArm({5, 5}, {50, 5}, {5.5, 5.5}), (Point{5.5, 5.5}));
}

TEST(Angles, DegreesAndDirections) {
    EXPECT_DOUBLE_EQ(angleDegrees({0, 0}, {10, 0}, {0, 10}), 90);
    EXPECT_DOUBLE_EQ(angleDegrees({0, 0}, {10, 0}, {-10, 0}), 180);
    // A zero-length arm has no direction. The expected 90 is what the arc cosine gives for a dot
    // product of zero, so the result stays finite.
    EXPECT_DOUBLE_EQ(angleDegrees({0, 0}, {0, 0}, {-10, 0}), 90);
    // Coinciding points give the zero vector; dividing by their distance would give NaN.
    EXPECT_EQ(unitDirection({1, 1}, {1, 1}), (Point{0, 0}));
    EXPECT_EQ(unitDirection({1, 1}, {1, 4}), (Point{0, 1}));
}

TEST(AngleMarkShape, RadiusSquareArcAndLabel) {
    struct Row {
        double arm, maxRadius, radius;
    };
    // The radius is a quarter of the arm, held between 12 and maxRadius: 40 / 4 = 10 is raised to
    // 12, 100 / 4 = 25 stays, and 400 / 4 = 100 is cut to the row's maximum.
    const Row rows[] = {{40, 34, 12}, {400, 34, 34}, {400, 48, 48}, {100, 34, 25}};
    for (const Row& r : rows)
        EXPECT_EQ(angleMarkShape({{0, 0}, {r.arm, 0}, {0, -r.arm}, 15, r.maxRadius}).radius, r.radius) << r.arm;

    const auto right = angleMarkShape({{0, 0}, {100, 0}, {0, 100}, 15, 34});
    EXPECT_TRUE(right.right);
    EXPECT_TRUE(right.text.empty());
    // The middle point of the square is its corner opposite the vertex, so with arms along +x and
    // +y both coordinates are positive and equal.
    EXPECT_NEAR(right.square[1][0], 15, 1e-12);
    EXPECT_NEAR(right.square[1][1], 15, 1e-12);

    // Opposite arms: a half circle with increasing angle, the label to the side.
    const auto straight = angleMarkShape({{0, 0}, {100, 0}, {-100, 0}, 15, 34});
    EXPECT_EQ(straight.text, "180\u00b0");
    EXPECT_NEAR(straight.sweep, kPi, 1e-12);
    // The middle of a half turn that starts at +x and increases points along +y, which is down on
    // screen. The label therefore sits straight below the vertex, beyond the radius of 25.
    EXPECT_NEAR(straight.labelAt[0], 0, 1e-12);
    EXPECT_NEAR(straight.labelAt[1], 25 + 16.5, 1e-12);

    // Always the shorter way round, inside the angle.
    const auto across = angleMarkShape({{0, 0}, {-100, -1}, {-100, 1}, 15, 34});
    // The arms point at about 179.4 and -179.4 degrees. Subtracting these directly gives nearly a
    // full turn, while the angle between the arms is about 1.15 degrees, or 0.02 rad.
    EXPECT_LT(std::fabs(across.sweep), 0.1);
    EXPECT_EQ(across.text, "1\u00b0");
    EXPECT_EQ(angleMarkShape({{0, 0}, {100, 0}, {100, 100 * std::tan(44.6 * kPi / 180)}, 15, 34}).text, "45\u00b0");
    EXPECT_DOUBLE_EQ(angleMarkShape({{0, 0}, {1, 0}, {1, 1}, 27, 34}).lineWidth, 3);
}

TEST(EdgeLabelPosition, LeftOfTheEdgeOrAwayFromTheReference) {
    EdgeLabelMark mark{{0, 0}, {100, 0}, "", 15, 6, std::nullopt};
    // The distance from the edge's middle is 3 + 14.25 = 17.25, with 15 being the mark's font
    // size.
    const double offset = 3 + 0.95 * 15;
    EXPECT_EQ(edgeLabelPosition(mark), (Point{50, -offset}));  // left of a → b on screen is up
    // The reference lies above the edge, on the side the label would take by default, so the label
    // moves the same distance to the other side.
    mark.reference = Point{50, -40};
    EXPECT_EQ(edgeLabelPosition(mark), (Point{50, offset}));
}

// Zero defaults let a row name just the marks it expects, and the defaulted comparison covers
// every field, so an unexpected extra mark of a counted sort fails too.
struct MarkTally {
    int dots = 0, dashes = 0, pills = 0, edges = 0, rightAngles = 0, degreeTexts = 0;
    bool operator==(const MarkTally&) const = default;
};

MarkTally tally(const std::vector<MeasureMark>& marks) {
    MarkTally t;
    for (const MeasureMark& m : marks) {
        t.dots += std::holds_alternative<DotMark>(m);
        t.dashes += std::holds_alternative<DashedLineMark>(m);
        t.pills += std::holds_alternative<PillMark>(m);
        t.edges += std::holds_alternative<EdgeLabelMark>(m);
        // Whether an angle is drawn as a square or with a degree text is decided by
        // angleMarkShape, not stored as a separate mark type, so the tally has to build the shape
        // to tell them apart.
        if (const auto* a = std::get_if<AngleMark>(&m)) (angleMarkShape(*a).right ? t.rightAngles : t.degreeTexts) += 1;
    }
    return t;
}

// Collects length labels in mark order, so the expected texts also fix the order in which
// measurementMarks emits them. Degree texts are left out; tally counts those.
std::vector<std::string> labelTexts(const std::vector<MeasureMark>& marks) {
    std::vector<std::string> texts;
    for (const MeasureMark& m : marks) {
        if (const auto* p = std::get_if<PillMark>(&m)) texts.push_back(p->text);
        if (const auto* e = std::get_if<EdgeLabelMark>(&m)) texts.push_back(e->text);
    }
    return texts;
}

// Builds an item from two corner or end points. Angles and polygons need a vertex or a point list
// instead, so the tests fill those in by hand.
Item shapeItem(const char* kind, Point a, Point b) {
    Item item;
    item.kind = parseItemKind(kind);
    item.size = 3;
    item.a = a;
    item.b = b;
    return item;
}

TEST(MeasurementMarks, WhatEachKindShows) {
    struct Row {
        Item item;
        MarkTally tally;
        // Left empty when the label texts are not compared; the tally is still checked.
        std::vector<std::string> texts;
    };
    Item angle;
    angle.kind = ItemKind::angle;
    angle.v = Point{0, 0};
    angle.a = Point{100, 0};
    angle.b = Point{0, -100};
    Item shortAngle = angle;
    // An arm of 2 units is too short to carry a mark, so this copy is expected to show nothing
    // although its angle is still 90 degrees.
    shortAngle.b = Point{0, -2};
    Item polygon;
    polygon.kind = ItemKind::polygon;
    // Side lengths are 80, 100 and 60 units, giving 2, 2.5 and 1.5 cm, with the right angle at the
    // first point.
    polygon.pts = std::vector<Point>{{0, 0}, {80, 0}, {0, 60}};
    Item nonagon = polygon;
    // Drops the three points copied from polygon before the nine corners are appended.
    nonagon.pts = std::vector<Point>{};
    for (int k = 0; k < 9; ++k) nonagon.pts->push_back({100 * std::cos(k * 2 * kPi / 9), 100 * std::sin(k * 2 * kPi / 9)});
    Item pen;
    pen.kind = ItemKind::pen;
    pen.points = std::vector<Sample>{{0, 0, 0.5}};

    // Some lengths come from the drawn figure and not from the box. A cube in a box of 100 has a
    // front side of 70, or 1.75 cm, and a depth edge of 30 * sqrt(2) = 42.4, or 1.06 cm. The
    // cone's radius is 120 and its height 172, so its slant is about 209.7, or 5.2 cm. The octagon
    // still gets its eight angles, but the nine-sided polygon gets edge labels alone.
    const Row rows[] = {
        {shapeItem("line", {0, 0}, {80, 0}), {.edges = 1}, {"2 cm"}},
        {shapeItem("ruler", {0, 0}, {4, 0}), {}, {}},  // 4 units or shorter: no label
        {shapeItem("rect", {0, 0}, {80, 40}), {.edges = 4, .rightAngles = 4}, {"2 cm", "1 cm", "2 cm", "1 cm"}},
        {shapeItem("rightTriangle", {0, 0}, {120, 160}), {.edges = 3, .rightAngles = 1, .degreeTexts = 2}, {"5 cm", "3 cm", "4 cm"}},
        {shapeItem("triangle", {0, 0}, {120, 160}), {.edges = 3, .degreeTexts = 3}, {}},
        {shapeItem("octagon", {0, 0}, {200, 200}), {.edges = 8, .degreeTexts = 8}, {}},
        {shapeItem("circle", {0, 0}, {80, 80}), {.dots = 1, .dashes = 1, .pills = 1}, {"r = 1 cm"}},
        {shapeItem("ellipse", {0, 0}, {160, 80}), {.dots = 1, .dashes = 2, .pills = 2}, {"a = 2 cm", "b = 1 cm"}},
        {shapeItem("semicircle", {0, 0}, {160, 80}), {.dots = 1, .pills = 1}, {"d = 4 cm"}},
        {shapeItem("cube", {0, 0}, {100, 100}), {.edges = 3}, {"l = 1.8 cm", "h = 1.8 cm", "b = 1.1 cm"}},
        {shapeItem("cylinder", {0, 0}, {80, 200}), {.dots = 1, .dashes = 1, .pills = 1, .edges = 1}, {"r = 1 cm", "h = 4 cm"}},
        {shapeItem("cone", {0, 0}, {240, 200}), {.pills = 2, .edges = 1}, {"r = 3 cm", "h = 4.3 cm", "l = 5.2 cm"}},
        {shapeItem("sphere", {0, 0}, {80, 80}), {.dots = 1, .dashes = 1, .pills = 1}, {"r = 1 cm"}},
        {shapeItem("hemisphere", {0, 0}, {80, 40}), {.dots = 1, .dashes = 1, .pills = 1}, {"r = 1 cm"}},
        {shapeItem("pyramid", {0, 0}, {100, 100}), {.edges = 1}, {"1.8 cm"}},
        {shapeItem("axes", {0, 0}, {100, 100}), {}, {}},
        {shapeItem("numberLine", {0, 0}, {100, 100}), {}, {}},
        {angle, {.rightAngles = 1}, {}},
        {shortAngle, {}, {}},
        {polygon, {.edges = 3, .rightAngles = 1, .degreeTexts = 2}, {"2 cm", "2.5 cm", "1.5 cm"}},
        {nonagon, {.edges = 9}, {}},
        {pen, {}, {}},
    };
    for (const Row& r : rows) {
        const auto marks = measurementMarks(r.item, "cm");
        EXPECT_EQ(tally(marks), r.tally) << kindName(r.item.kind);
        // Without this guard, rows such as triangle, which do have labels but list no texts, would
        // fail.
        if (!r.texts.empty()) {
            EXPECT_EQ(labelTexts(marks), r.texts) << kindName(r.item.kind);
        }
    }
}

TEST(MeasurementMarks, EdgeLabelsSitOutsideAndAngleItemsUseTheirOwnSizes) {
    for (const MeasureMark& m : measurementMarks(shapeItem("rect", {0, 0}, {80, 40}), "cm")) {
        if (const auto* e = std::get_if<EdgeLabelMark>(&m)) {
            const Point at = edgeLabelPosition(*e);
            EXPECT_TRUE(at[0] < 0 || at[0] > 80 || at[1] < 0 || at[1] > 40) << at[0] << "," << at[1];
        }
    }
    Item angle;
    angle.kind = ItemKind::angle;
    angle.v = Point{0, 0};
    // With arms of 400 and 600, a quarter of either is far above 48, so the radius shows the
    // maximum that measurementMarks hands over for an angle item.
    angle.a = Point{400, 0};
    angle.b = Point{0, 400 * 1.5};
    const auto marks = measurementMarks(angle, "cm");
    // Stops the test before marks[0] is read from an empty list.
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(angleMarkShape(std::get<AngleMark>(marks[0])).radius, 48);
    EXPECT_EQ(std::get<AngleMark>(marks[0]).fontSize, 17);
}

TEST(EdgeLabelPosition, ACubesDepthLabelKeepsItsSideWhereverTheCubeIs) {
    // The cube's centre lies on the line of its depth edge, so the side must not hang on rounding.
    for (const double side : {40.0, 123.4, 333.3}) {
        // Forty positions with uneven tenths, positive and negative, vary the rounding error of
        // the centre; with three sizes that makes 120 cubes.
        for (int i = 0; i < 40; ++i) {
            const Point a{roundTenth(i * 37.3 - 700), roundTenth(i * -91.7 + 1200)};
            const auto marks = measurementMarks(shapeItem("cube", a, {a[0] + side, a[1] + side}), "cm");
            // The depth label is the third mark of a cube, after l and h, as the label order in
            // WhatEachKindShows fixes.
            const auto& depth = std::get<EdgeLabelMark>(marks[2]);
            const Point at = edgeLabelPosition(depth);
            // Smaller y is higher on screen, so the label has to stay above the middle of the
            // depth edge.
            EXPECT_LT(at[1], (depth.p[1] + depth.q[1]) / 2) << a[0] << "," << a[1] << " side " << side;
        }
    }
}

// Walks the whole catalogue, so a newly added shape is expected not to be always measured until
// this condition names it.
TEST(IsAlwaysMeasured, AngleAndRulerOnly) {
    for (std::string_view kind : shapeKinds()) {
        Item item;
        item.kind = parseItemKind(kind);
        EXPECT_EQ(isAlwaysMeasured(item), kind == "angle" || kind == "ruler") << kind;
    }
}

}  // namespace
}  // namespace quorvel
