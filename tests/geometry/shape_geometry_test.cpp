// The shape catalogue, drag constraint, drawing lists of the kinds, flattening and icon path texts.
#include "core/geom/ShapeCatalogue.h"
#include "core/geom/ShapeConstraint.h"
#include "core/geom/ShapeGeometry.h"
#include "core/geom/ShapeIcons.h"
#include "core/geom/ShapeKindTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvel {
namespace {

TEST(ShapeCatalogue, GroupsAndLabelsInMenuOrder) {
    const auto& groups = shapeCatalogue();
    // Pairing each title with its item count pins the group order and sizes without repeating the
    // kinds. The counts 3 + 2 + 13 + 7 + 2 add up to the 27 kinds checked next.
    std::vector<std::pair<std::string_view, size_t>> shape;
    for (const ShapeGroup& g : groups) shape.push_back({g.title, g.items.size()});
    const std::vector<std::pair<std::string_view, size_t>> expected{
        {"Lines", 3}, {"Measure", 2}, {"2D shapes", 13}, {"3D solids", 7}, {"Graphs", 2}};
    EXPECT_EQ(shape, expected);
    // Has to stop the test on a mismatch, since front() and back() on an empty list are undefined.
    ASSERT_EQ(shapeKinds().size(), 27u);
    EXPECT_EQ(shapeKinds().front(), "line");
    EXPECT_EQ(shapeKinds().back(), "numberLine");

    // A kind that is not in the catalogue gets its own id back as its label. That covers polygon,
    // an item kind that the catalogue does not offer, as well as a name that means nothing.
    const std::pair<const char*, const char*> labels[] = {
        {"doubleArrow", "Line (both ways)"}, {"axes", "X\u2013Y axes"}, {"rightTriangle", "Right triangle"},
        {"angle", "Angle (degrees)"},        {"polygon", "polygon"},     {"squiggle", "squiggle"}};
    for (auto [kind, label] : labels) EXPECT_EQ(shapeLabel(kind), label) << kind;
}

TEST(ShapeCatalogue, KindSets) {
    // The three lists are filled in one pass over shapeKinds(), so the expected values below are
    // in catalogue order, and moving a shape in the catalogue means moving it here.
    std::vector<std::string_view> lines, equal, polygons;
    for (std::string_view k : shapeKinds()) {
        if (isLineKind(k)) lines.push_back(k);
        if (isEqualSideKind(k)) equal.push_back(k);
        if (isPolygonKind(k)) polygons.push_back(k);
    }
    EXPECT_EQ(lines, (std::vector<std::string_view>{"line", "arrow", "doubleArrow", "ruler"}));
    EXPECT_EQ(equal, (std::vector<std::string_view>{"square", "circle", "cube", "sphere"}));
    EXPECT_EQ(polygons, (std::vector<std::string_view>{"rect", "square", "triangle", "rightTriangle", "parallelogram", "rhombus",
                                                       "trapezium", "pentagon", "hexagon", "octagon"}));
    // The free polygon is an item kind but not a catalogue shape, whereas angle is a catalogue
    // shape although it is in none of the three sets above.
    EXPECT_FALSE(isShapeKind("polygon"));
    EXPECT_TRUE(isShapeKind("angle"));
}

TEST(ShapeCatalogue, EveryKindIsAKnownItemKind) {
    // The table and the kinds the document reads must name the same shapes, or a new shape
    // would be stored but never drawn.
    for (std::string_view kind : shapeKinds()) {
        const ItemKind parsed = parseItemKind(kind);
        EXPECT_EQ(kindName(parsed), kind);
        EXPECT_EQ(isTwoPointKind(parsed), kind != "angle") << kind;
    }
    for (const ItemKindRow& row : kItemKinds) {
        if (row.drawn != Drawn::twoPoints) continue;
        EXPECT_NE(std::find(shapeKinds().begin(), shapeKinds().end(), row.name), shapeKinds().end()) << row.name;
    }
}

TEST(ShapeCatalogue, LabelsAsTheItemKindTableSays) {
    // Painters ask the item kind table whether a kind has labels, the marks come from the shape
    // table: a kind with marks but no labels in the one would never show them.
    for (const shapes::ShapeKindRow& row : shapes::shapeKindRows()) {
        if (kindTraits(row.kind).drawn != Drawn::twoPoints) continue;  // the angle's row only draws its icon
        EXPECT_EQ(row.marks != nullptr, kindTraits(row.kind).labels != Labels::none) << kindName(row.kind);
    }
}

TEST(ConstrainShapeEnd, PerKind) {
    struct Row {
        const char* kind;
        Point a, p, b;
    };
    const Row rows[] = {
        {"square", {0, 0}, {30, -10}, {30, -30}},
        {"square", {0, 0}, {-5, 0}, {-5, 5}},  // a zero dy counts as positive
        {"cube", {10, 10}, {0, 40}, {-20, 40}},
        {"sphere", {0, 0}, {0, 0}, {0, 0}},
        {"semicircle", {0, 0}, {40, -7}, {40, -20}},
        {"semicircle", {0, 0}, {-40, 7}, {-40, 20}},
        {"rect", {0, 0}, {30, -10}, {30, -10}},
        {"line", {1, 2}, {3, 4}, {3, 4}},
        {"unknown", {1, 2}, {3, 4}, {3, 4}},
    };
    for (const Row& r : rows) EXPECT_EQ(constrainShapeEnd(parseItemKind(r.kind), r.a, r.p), r.b) << r.kind << " " << r.p[0] << "," << r.p[1];
}

TEST(ArrowHeadAndRegularPolygon, Builders) {
    // The three points run from one barb end through the tip to the other barb end, so a single
    // open path draws the head. Each barb leans 0.45 rad off the shaft, which puts its end near x
    // = 100 - 12 * 0.9 = 89.2.
    const auto head = arrowHead({0, 0}, {100, 0}, 2);  // barb length 12
    EXPECT_EQ(head[1], (Point{100, 0}));
    EXPECT_NEAR(head[0][0], 100 - 12 * std::cos(-0.45), 1e-12);
    EXPECT_NEAR(head[0][1], -12 * std::sin(-0.45), 1e-12);
    EXPECT_NEAR(head[2][1], -12 * std::sin(0.45), 1e-12);
    // A thicker line gets a longer barb, 21 at size 6, which moves the barb end back to about x =
    // 81.1.
    EXPECT_NEAR(arrowHead({0, 0}, {100, 0}, 6)[0][0], 100 - 21 * std::cos(0.45), 1e-12);

    // The last two arguments are separate horizontal and vertical radii, so the result can be
    // stretched to fill a box that is not square.
    const auto square = regularPolygon(4, 0, 0, 10, 20);
    ASSERT_EQ(square.size(), 4u);
    EXPECT_NEAR(square[0][0], 0, 1e-12);
    EXPECT_NEAR(square[0][1], -20, 1e-12);  // top centre first
    EXPECT_NEAR(square[1][0], 10, 1e-12);   // then clockwise on screen
    // No corners gives an empty list, with no division of the full turn by zero.
    EXPECT_TRUE(regularPolygon(0, 0, 0, 1, 1).empty());
}

// The dashed counts are subsets of paths and arcs, not additions to them: a cube's {5, 2, ...}
// means five paths, two of them dashed.
struct Counts {
    size_t paths, dashedPaths, arcs, dashedArcs, texts;
    bool operator==(const Counts&) const = default;
};

Counts counts(const ShapeGeometry& g) {
    Counts c{g.paths.size(), 0, g.arcs.size(), 0, g.texts.size()};
    // A bool adds as 0 or 1, so the sum is the number of dashed entries.
    for (const auto& p : g.paths) c.dashedPaths += p.dashed;
    for (const auto& a : g.arcs) c.dashedArcs += a.dashed;
    return c;
}

TEST(ShapeGeometry, EveryKindHasItsDrawingList) {
    // A 200 × 160 box from (100, 100), size 3, spacing 40.
    struct Row {
        const char* kind;
        Counts counts;
    };
    const Row rows[] = {
        {"line", {1, 0, 0, 0, 0}},          {"arrow", {2, 0, 0, 0, 0}},         {"doubleArrow", {3, 0, 0, 0, 0}},
        {"ruler", {3, 0, 0, 0, 0}},         {"angle", {2, 0, 1, 0, 0}},         {"rect", {1, 0, 0, 0, 0}},
        {"square", {1, 0, 0, 0, 0}},        {"circle", {0, 0, 1, 0, 0}},        {"ellipse", {0, 0, 1, 0, 0}},
        {"triangle", {1, 0, 0, 0, 0}},      {"rightTriangle", {2, 0, 0, 0, 0}}, {"parallelogram", {1, 0, 0, 0, 0}},
        {"rhombus", {1, 0, 0, 0, 0}},       {"trapezium", {1, 0, 0, 0, 0}},     {"pentagon", {1, 0, 0, 0, 0}},
        {"hexagon", {1, 0, 0, 0, 0}},       {"octagon", {1, 0, 0, 0, 0}},       {"semicircle", {1, 0, 1, 0, 0}},
        {"cube", {5, 2, 0, 0, 0}},          {"cuboid", {5, 2, 0, 0, 0}},        {"cylinder", {2, 0, 3, 1, 0}},
        {"cone", {2, 1, 2, 1, 0}},          {"sphere", {0, 0, 3, 1, 0}},        {"hemisphere", {0, 0, 2, 0, 0}},
        {"pyramid", {5, 2, 0, 0, 0}},       {"axes", {6 + 4, 0, 0, 0, 5}},  {"numberLine", {3 + 3, 0, 0, 0, 3}},
        {"polygon", {0, 0, 0, 0, 0}},       {"pen", {0, 0, 0, 0, 0}},
    };
    for (const Row& r : rows) EXPECT_EQ(counts(shapeGeometry(parseItemKind(r.kind), {100, 100}, {300, 260}, 3)), r.counts) << r.kind;
}

void expectNear(const std::vector<Point>& got, const std::vector<Point>& want) {
    // Guards the indexing below. In a helper this ends just the helper, so the calling test goes
    // on with its next check.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i][0], want[i][0], 1e-9) << i;
        EXPECT_NEAR(got[i][1], want[i][1], 1e-9) << i;
    }
}

TEST(ShapeGeometry, ListedPointsOfTheKinds) {
    using P = std::vector<Point>;
    const auto cube = shapeGeometry(ItemKind::cube, {0, 0}, {100, 100}, 3);  // e = 30
    EXPECT_EQ(cube.paths[0].pts, (P{{0, 30}, {70, 30}, {70, 100}, {0, 100}}));
    EXPECT_TRUE(cube.paths[0].closed);
    EXPECT_EQ(cube.paths[1].pts, (P{{0, 30}, {30, 0}, {100, 0}, {100, 70}, {70, 100}}));
    EXPECT_EQ(cube.paths[2].pts, (P{{70, 30}, {100, 0}}));
    EXPECT_EQ(cube.paths[3].pts, (P{{30, 0}, {30, 70}, {100, 70}}));
    EXPECT_EQ(cube.paths[4].pts, (P{{30, 70}, {0, 100}}));

    const auto pyramid = shapeGeometry(ItemKind::pyramid, {0, 0}, {100, 100}, 3);  // e = 28
    expectNear(pyramid.paths[3].pts, P{{100, 72}, {28, 72}, {0, 100}});
    EXPECT_TRUE(pyramid.paths[3].dashed);
    expectNear(pyramid.paths[4].pts, P{{50, 0}, {28, 72}});

    const auto cone = shapeGeometry(ItemKind::cone, {0, 0}, {100, 200}, 3);  // e = min(28, 25) = 25
    EXPECT_EQ(cone.paths[0].pts, (P{{0, 175}, {50, 0}, {100, 175}}));
    EXPECT_EQ(cone.arcs[1], (GeometryArc{50, 175, 50, 25, std::numbers::pi, 2 * std::numbers::pi, true}));

    const auto semicircle = shapeGeometry(ItemKind::semicircle, {0, 0}, {80, 40}, 3);
    EXPECT_EQ(semicircle.arcs[0], (GeometryArc{40, 40, 40, 40, std::numbers::pi, 2 * std::numbers::pi, false}));

    const auto hemisphere = shapeGeometry(ItemKind::hemisphere, {0, 0}, {100, 50}, 3);  // e = min(11, 18) = 11
    EXPECT_EQ(hemisphere.arcs[1], (GeometryArc{50, 11, 50, 39, 0, std::numbers::pi, false}));

    // Mark size min(16, w/5, h/5).
    EXPECT_EQ(shapeGeometry(ItemKind::rightTriangle, {0, 0}, {50, 200}, 3).paths[1].pts, (P{{0, 190}, {10, 190}, {10, 200}}));

    const auto ruler = shapeGeometry(ItemKind::ruler, {0, 0}, {100, 0}, 2);  // q = max(8, 5)
    EXPECT_EQ(ruler.paths[1].pts[0][1], -8);
    EXPECT_EQ(ruler.paths[2].pts[1][1], 8);
}

TEST(ShapeGeometry, BoxKindsIgnoreWhichCornerComesFirst) {
    for (std::string_view kind : shapeKinds()) {
        if (isLineKind(kind) || kind == "angle") continue;
        const auto one = shapeGeometry(parseItemKind(kind), {10, 20}, {210, 140}, 3);
        const auto other = shapeGeometry(parseItemKind(kind), {210, 140}, {10, 20}, 3);
        EXPECT_EQ(one.paths, other.paths) << kind;
        EXPECT_EQ(one.arcs, other.arcs) << kind;
        EXPECT_EQ(one.texts, other.texts) << kind;
    }
}

TEST(ShapeGeometry, ZeroSizeBoxFailsNothing) {
    for (std::string_view kind : shapeKinds()) {
        const auto g = shapeGeometry(parseItemKind(kind), {5, 5}, {5, 5}, 3);
        for (const auto& line : shapePolylines(g))
            for (const Point& p : line) EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1])) << kind;
    }
}

// Picks out vertical two-point strokes, whose x values are exactly equal. firstTick skips the
// fixed paths at the front of the list, which are not ticks.
std::vector<double> tickXs(const ShapeGeometry& g, size_t firstTick) {
    std::vector<double> xs;
    for (size_t i = firstTick; i < g.paths.size(); ++i)
        if (g.paths[i].pts[0][0] == g.paths[i].pts[1][0]) xs.push_back(g.paths[i].pts[0][0]);
    return xs;
}

TEST(ShapeGeometry, NumberLineTicksAndLabels) {
    struct Row {
        double width;
        std::vector<double> ticks;
        std::vector<std::string> labels;
    };
    const Row rows[] = {
        {100, {50}, {"0"}},
        {200, {60, 100, 140}, {"\u22121", "0", "1"}},
        {47, {}, {}},
        {400, {40, 80, 120, 160, 200, 240, 280, 320, 360}, {"\u22124", "\u22123", "\u22122", "\u22121", "0", "1", "2", "3", "4"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.width);
        const auto g = shapeGeometry(ItemKind::numberLine, {0, 0}, {r.width, 40}, 3);
        EXPECT_EQ(tickXs(g, 3), r.ticks);
        std::vector<std::string> labels;
        for (const auto& t : g.texts) {
            labels.push_back(t.text);
            EXPECT_EQ(t.align, TextAlign::center);
            EXPECT_EQ(t.y, 20 + 7 + 20);
        }
        EXPECT_EQ(labels, r.labels);
    }
    // Each tick is followed by its label's position.
    const auto g = shapeGeometry(ItemKind::numberLine, {0, 0}, {200, 40}, 3);
    EXPECT_EQ(g.texts[0].x, 60);
    EXPECT_TRUE(shapeGeometry(ItemKind::numberLine, {0, 0}, {200, 40}, 3, 0).texts.empty());  // no spacing, no ticks
}

TEST(ShapeGeometry, AxesTicksKeepClearOfTheTips) {
    const auto g = shapeGeometry(ItemKind::axes, {0, 0}, {200, 200}, 3);
    ASSERT_EQ(g.paths.size(), 10u);
    using P = std::vector<Point>;
    EXPECT_EQ(g.paths[6].pts, (P{{140, 95}, {140, 105}}));
    EXPECT_EQ(g.paths[7].pts, (P{{60, 95}, {60, 105}}));
    EXPECT_EQ(g.paths[8].pts, (P{{95, 140}, {105, 140}}));
    EXPECT_EQ(g.paths[9].pts, (P{{95, 60}, {105, 60}}));
    const std::vector<GeometryText> texts{{196, 126, "X", TextAlign::right},     {4, 126, "X\u2032", TextAlign::left},
                                          {112, 16, "Y", TextAlign::left},       {112, 196, "Y\u2032", TextAlign::left},
                                          {92, 122, "O", TextAlign::right}};
    EXPECT_EQ(g.texts, texts);
    EXPECT_EQ(shapeGeometry(ItemKind::axes, {0, 0}, {200, 200}, 3, -40).paths.size(), 6u);
}

TEST(ShapePolylines, PathsThenFlattenedArcs) {
    const auto rect = shapePolylines(shapeGeometry(ItemKind::rect, {0, 0}, {10, 10}, 3));
    ASSERT_EQ(rect.size(), 1u);
    EXPECT_EQ(rect[0].size(), 5u);
    EXPECT_EQ(rect[0].front(), rect[0].back());

    struct Row {
        const char* kind;
        std::vector<size_t> sizes;
    };
    const Row rows[] = {
        {"circle", {49}},                   // 48 segments for a full turn
        {"semicircle", {2, 25}},            // the diameter, then 24 segments for a half
        {"cylinder", {2, 2, 49, 25, 25}},
        {"angle", {2, 2, 9}},               // a short arc still gets 8 segments
    };
    for (const Row& r : rows) {
        std::vector<size_t> sizes;
        for (const auto& line : shapePolylines(shapeGeometry(parseItemKind(r.kind), {0, 0}, {100, 80}, 3))) sizes.push_back(line.size());
        EXPECT_EQ(sizes, r.sizes) << r.kind;
    }
    EXPECT_EQ(arcSegmentCount({0, 0, 1, 1, 1, 0, false}), 8);  // reversed
    EXPECT_EQ(arcSegmentCount({0, 0, 1, 1, 0, NAN, false}), 8);
}

TEST(ShapeIconPaths, WorkedPathTexts) {
    struct Row {
        const char* kind;
        std::vector<std::string> d;
    };
    // The rect's box runs from (3, 4) to (21, 20), and the pentagon has the same centre (12, 12)
    // with radii 9 and 8: its second corner is at x = 12 + 9 * sin 72 = 20.56. The arrow's barbs
    // keep the length 12 of a thin line and are not scaled down with the icon.
    const Row rows[] = {
        {"rect", {"M3.00 4.00L21.00 4.00L21.00 20.00L3.00 20.00Z"}},
        {"line", {"M4.00 20.00L20.00 4.00"}},
        {"arrow", {"M4.00 20.00L20.00 4.00", "M16.05 15.33L20.00 4.00L8.67 7.95"}},
        {"pentagon", {"M12.00 4.00L20.56 9.53L17.29 18.47L6.71 18.47L3.44 9.53Z"}},
    };
    for (const Row& r : rows) {
        std::vector<std::string> d;
        for (const IconPath& p : shapeIconPaths(r.kind)) d.push_back(p.d);
        EXPECT_EQ(d, r.d) << r.kind;
    }

    const auto circle = shapeIconPaths("circle");
    ASSERT_EQ(circle.size(), 1u);
    // Arcs are written as straight steps from angle 0. With radius 8 and 7.5 degrees per step, the
    // second point is (12 + 8 * cos 7.5, 12 + 8 * sin 7.5) = (19.93, 13.04).
    EXPECT_EQ(circle[0].d.rfind("M20.00 12.00L19.93 13.04", 0), 0u) << circle[0].d;
    EXPECT_EQ(std::count(circle[0].d.begin(), circle[0].d.end(), 'L'), 48);

    // Ruler ticks reach past the box; the icon keeps them as they are.
    EXPECT_NE(shapeIconPaths("ruler")[1].d.find("-1.66"), std::string::npos);
    // The shaft is diagonal, so a tick reaching 8 to each side moves 8 / sqrt(2) = 5.66 along both
    // axes. From the ends at 4 and 20 this gives 4 - 5.66 = -1.66 and 20 + 5.66 = 25.66.
    EXPECT_NE(shapeIconPaths("ruler")[2].d.find("25.66"), std::string::npos);

    EXPECT_TRUE(shapeIconPaths("polygon").empty());
}

TEST(ShapeIconPaths, GraphIconsAndDashes) {
    const auto numberLine = shapeIconPaths("numberLine");
    ASSERT_EQ(numberLine.size(), 6u);
    const char* ticks[] = {"M8.00 ", "M12.00 ", "M16.00 "};
    // rfind with position 0 can match just at the start, so this tests a prefix. The ticks stand 4
    // apart around x = 12, a much smaller spacing than the 40 used on the page, which would leave
    // no room for side ticks in a 24-unit icon.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(numberLine[3 + i].d.rfind(ticks[i], 0), 0u) << numberLine[3 + i].d;

    const auto axes = shapeIconPaths("axes");
    // Six fixed paths plus two ticks, 5 to either side of the centre at x = 12.
    ASSERT_EQ(axes.size(), 8u);
    EXPECT_EQ(axes[6].d.rfind("M17.00 ", 0), 0u) << axes[6].d;
    EXPECT_EQ(axes[7].d.rfind("M7.00 ", 0), 0u) << axes[7].d;

    std::vector<bool> dashes;
    for (const IconPath& p : shapeIconPaths("cube")) dashes.push_back(p.dashed);
    // The order matches the cube's drawing list: three visible paths, then the two hidden ones.
    EXPECT_EQ(dashes, (std::vector<bool>{false, false, false, true, true}));

    const std::string svg = shapeIconSvg("cube", "#1c1c1f", 30);
    EXPECT_NE(svg.find("width=\"30\""), std::string::npos);
    EXPECT_NE(svg.find("viewBox=\"0 0 24 24\""), std::string::npos);
    // Closed paths end in Z, and the front square is the cube's one closed path. The requested
    // size changes width, while the viewBox stays at 24 so the path numbers remain valid.
    EXPECT_EQ(std::count(svg.begin(), svg.end(), 'Z'), 1);
    EXPECT_NE(svg.find("stroke-dasharray=\"2 2.2\""), std::string::npos);
}

}  // namespace
}  // namespace quorvel
