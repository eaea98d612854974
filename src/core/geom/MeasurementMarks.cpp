// Measurement annotations per item as plain marks, and the placement of edge labels and angle marks.
#include "core/geom/MeasurementMarks.h"

#include "core/geom/ItemSize.h"
#include "core/geom/Measurements.h"
#include "core/geom/Rounding.h"
#include "core/geom/ShapeKindTable.h"
#include "core/geom/Vector.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

using namespace vec;

namespace {

constexpr double kShapeFont = 15;

std::string degreesText(double degrees) {
    return formatFixed(roundHalfUp(degrees), 0) + "\u00b0";
}

}  // namespace

// For p = (0, 0), q = (100, 0), size 6 and font 15 the normal is (0, -1) and the distance 3 +
// 14.25, so the label sits at (50, -17.25). A reference at (50, -40) flips it to (50, 17.25).
Point edgeLabelPosition(const EdgeLabelMark& mark) {
    const Point middle = mid(mark.p, mark.q);
    const Point d = unitDirection(mark.p, mark.q);
    Point n{d[1], -d[0]};
    // Away from the reference: for a shape's centre, that is outside the shape. A reference on
    // the edge's own line (a cube's centre lies on its depth edge's line) has no side; rounding
    // would pick one at random as the shape moves, so such a label stays on the left.
    if (mark.reference) {
        const Point away = sub(middle, *mark.reference);
        // The tolerance is scaled by the length of `away`, so it limits the angle and works alike
        // for small and large shapes.
        if (dot(away, n) < -1e-9 * len(away)) n = neg(n);
    }
    return add(middle, mul(n, mark.size / 2 + 0.95 * mark.fontSize));
}

AngleMarkShape angleMarkShape(const AngleMark& mark) {
    AngleMarkShape s;
    s.degrees = angleDegrees(mark.v, mark.p, mark.q);
    const Point u1 = unitDirection(mark.v, mark.p), u2 = unitDirection(mark.v, mark.q);
    // A quarter of the shorter arm, capped by maxRadius, but at least 12 whatever the cap. With a
    // cap of 34, a shorter arm of 100 gives 25, one of 400 gives 34 and one of 20 gives 12.
    s.radius = std::max(12.0, std::min(mark.maxRadius, 0.25 * std::min(dist(mark.p, mark.v), dist(mark.q, mark.v))));
    s.lineWidth = std::max(1.5, mark.fontSize / 9);
    // The right-angle case returns early and leaves the arc fields and text at their defaults, so
    // a painter has to test `right` first.
    if (std::fabs(s.degrees - 90) < 0.6) {
        s.right = true;
        const double k = 0.6 * s.radius;
        // The points run from one arm over the far corner to the other arm. The sum of two
        // perpendicular unit vectors reaches that corner; the vertex itself is not in the list.
        s.square = {add(mark.v, mul(u1, k)), add(mark.v, mul(add(u1, u2), k)), add(mark.v, mul(u2, k))};
        return s;
    }
    s.startAngle = std::atan2(u1[1], u1[0]);
    // The raw difference can lie outside the half turn and is wrapped back: from 170° to -170° it
    // is -340°, which becomes 20°, so the arc takes the short way round.
    double sweep = std::atan2(u2[1], u2[0]) - s.startAngle;
    while (sweep <= -pi) sweep += 2 * pi;
    while (sweep > pi) sweep -= 2 * pi;
    s.sweep = sweep;
    Point b = add(u1, u2);
    // A straight angle has no bisector between its arms; the label goes to the side.
    b = len(b) < 0.001 ? Point{-u1[1], u1[0]} : unit(b);
    s.labelAt = add(mark.v, mul(b, s.radius + 1.1 * mark.fontSize));
    s.text = degreesText(s.degrees);
    return s;
}

// The centre is the mean of the vertices, not the centroid of the area. It serves only as the
// reference that turns edge labels away from the middle.
std::vector<MeasureMark> polygonMarks(std::span<const Point> vertices, std::string_view unit, double fontSize, double size) {
    std::vector<MeasureMark> marks;
    const size_t n = vertices.size();
    if (n < 3) return marks;
    Point centre{0, 0};
    for (const Point& p : vertices) centre = add(centre, p);
    centre = mul(centre, 1.0 / static_cast<double>(n));
    // Edge pills first, so corner pills are drawn over them where they meet.
    for (size_t i = 0; i < n; ++i) {
        // The modulo closes the outline: with four vertices the last edge runs from 3 to 0.
        // Corners below add n before subtracting 1, as the unsigned index would wrap at 0.
        const Point p = vertices[i], q = vertices[(i + 1) % n];
        marks.emplace_back(EdgeLabelMark{p, q, formatLength(dist(p, q), unit), fontSize, size, centre});
    }
    if (n <= 8)
        for (size_t i = 0; i < n; ++i) marks.emplace_back(AngleMark{vertices[i], vertices[(i + n - 1) % n], vertices[(i + 1) % n], fontSize, 34});
    return marks;
}

std::vector<MeasureMark> measurementMarks(const Item& item, std::string_view unit) {
    std::vector<MeasureMark> marks;
    if (kindTraits(item.kind).drawn == Drawn::vertex) {
        if (item.v && item.a && item.b && dist(*item.b, *item.v) > 2) marks.emplace_back(AngleMark{*item.v, *item.a, *item.b, 17, 48});
        return marks;
    }
    if (kindTraits(item.kind).drawn == Drawn::vertices) {
        if (item.pts) marks = polygonMarks(*item.pts, unit, kShapeFont, itemSize(item));
        return marks;
    }
    if (!item.a || !item.b) return marks;
    const shapes::ShapeKindRow* row = shapes::findShapeKind(item.kind);
    if (row && row->marks) row->marks(shapes::makeShapeBox(item.kind, *item.a, *item.b, itemSize(item), 40), unit, marks);
    return marks;
}

namespace shapes {

namespace {

// Marks scale with the line but keep a minimum: size 6 gives dashes 3.6 wide and a dot of radius
// 4.2, size 2 gives 1.5 and 2.5.
double dashWidth(const ShapeBox& s) { return std::max(1.5, 0.6 * s.size); }
double dotRadius(const ShapeBox& s) { return std::max(2.5, 0.7 * s.size); }
Point centre(const ShapeBox& s) { return {s.cx, s.cy}; }

void centreDot(std::vector<MeasureMark>& m, const ShapeBox& s, Point c) { m.emplace_back(DotMark{c, dotRadius(s)}); }
void dashed(std::vector<MeasureMark>& m, const ShapeBox& s, Point p, Point q) { m.emplace_back(DashedLineMark{p, q, dashWidth(s)}); }
void pill(std::vector<MeasureMark>& m, Point at, std::string text) { m.emplace_back(PillMark{at, std::move(text), kShapeFont}); }
void edge(std::vector<MeasureMark>& m, const ShapeBox& s, Point p, Point q, std::string text, std::optional<Point> reference) {
    m.emplace_back(EdgeLabelMark{p, q, std::move(text), kShapeFont, s.size, reference});
}

}  // namespace

void lengthMarks(const ShapeBox& s, std::string_view unit, std::vector<MeasureMark>& m) {
    const double length = dist(s.a, s.b);
    // There is no reference, so the label stays on the left of a → b and changes sides when the
    // ends are swapped.
    if (length > 4) edge(m, s, s.a, s.b, formatLength(length, unit), std::nullopt);
}

void circleMarks(const ShapeBox& s, std::string_view unit, std::vector<MeasureMark>& m) {
    const double r = s.w / 2;
    centreDot(m, s, centre(s));
    dashed(m, s, centre(s), {s.cx + r, s.cy});
    pill(m, {s.cx + r / 2, s.cy - 15}, "r = " + formatLength(r, unit));
}

// `a` is the horizontal half axis and `b` the vertical one, whichever is longer: a 200 by 100 box
// gives a = 100 and b = 50.
void ellipseMarks(const ShapeBox& s, std::string_view unit, std::vector<MeasureMark>& m) {
    centreDot(m, s, centre(s));
    dashed(m, s, centre(s), {s.x1, s.cy});
    dashed(m, s, centre(s), {s.cx, s.y0});
    pill(m, {s.cx + s.w / 4, s.cy + 15}, "a = " + formatLength(s.w / 2, unit));
    pill(m, {s.cx - 39, s.cy - s.h / 4}, "b = " + formatLength(s.h / 2, unit));
}

void semicircleMarks(const ShapeBox& s, std::string_view unit, std::vector<MeasureMark>& m) {
    centreDot(m, s, {s.cx, s.y1});
    pill(m, {s.cx, s.y1 + 18}, "d = " + formatLength(s.w, unit));
}

void boxSolidMarks(const ShapeBox& s, std::string_view unit, std::vector<MeasureMark>& m) {
    // The box encloses the front face and its offset back, so the depth comes off both sides. With
    // w = 120, h = 100 and e = 20 the labels measure 100, 80 and about 28.3.
    const double e = s.boxDepth();
    edge(m, s, {s.x0, s.y1}, {s.x1 - e, s.y1}, "l = " + formatLength(s.w - e, unit), centre(s));
    edge(m, s, {s.x0, s.y0 + e}, {s.x0, s.y1}, "h = " + formatLength(s.h - e, unit), centre(s));
    // The drawn depth edge runs diagonally, √2·e long.
    edge(m, s, {s.x1 - e, s.y0 + e}, {s.x1, s.y0}, "b = " + formatLength(std::sqrt(2.0) * e, unit), centre(s));
}

void cylinderMarks(const ShapeBox& s, std::string_view unit, std::vector<MeasureMark>& m) {
    const double e = s.rimDepth();
    centreDot(m, s, {s.cx, s.y0 + e});
    dashed(m, s, {s.cx, s.y0 + e}, {s.x1, s.y0 + e});
    pill(m, {s.cx + s.w / 4, s.y0 + e - 14.25}, "r = " + formatLength(s.w / 2, unit));
    // The wall runs between the two rim centres' heights, so a rim depth comes off at both ends: h
    // = 100 and e = 10 give 80.
    edge(m, s, {s.x1, s.y0 + e}, {s.x1, s.y1 - e}, "h = " + formatLength(s.h - 2 * e, unit), centre(s));
}

void coneMarks(const ShapeBox& s, std::string_view unit, std::vector<MeasureMark>& m) {
    const double yb = s.y1 - s.rimDepth();
    const double r = s.w / 2, height = yb - s.y0;
    pill(m, {s.cx + r / 2, yb - 14.25}, "r = " + formatLength(r, unit));
    pill(m, {s.cx - 36, s.y0 + 0.55 * height}, "h = " + formatLength(height, unit));
    // The slant is the hypotenuse of radius and height, 50 for 30 and 40. The base centre as
    // reference puts its label outside the cone.
    edge(m, s, {s.cx, s.y0}, {s.x1, yb}, "l = " + formatLength(std::hypot(r, height), unit), Point{s.cx, yb});
}

void sphereMarks(const ShapeBox& s, std::string_view unit, std::vector<MeasureMark>& m) {
    const double r = s.w / 2;
    centreDot(m, s, centre(s));
    // 0.7071 is about the cosine of 45°, so the diagonal line ends on the outline at distance r.
    dashed(m, s, centre(s), {s.cx + 0.7071 * r, s.cy - 0.7071 * r});
    pill(m, {s.cx + 0.42 * r, s.cy - 0.42 * r - 13.5}, "r = " + formatLength(r, unit));
}

void hemisphereMarks(const ShapeBox& s, std::string_view unit, std::vector<MeasureMark>& m) {
    const double e = s.bowlDepth();
    centreDot(m, s, {s.cx, s.y0 + e});
    dashed(m, s, {s.cx, s.y0 + e}, {s.x1, s.y0 + e});
    pill(m, {s.cx + s.w / 4, s.y0 + e + 15}, "r = " + formatLength(s.w / 2, unit));
}

void pyramidMarks(const ShapeBox& s, std::string_view unit, std::vector<MeasureMark>& m) {
    const double e = s.pyramidDepth();
    edge(m, s, {s.x0, s.y1}, {s.x1 - e, s.y1}, formatLength(s.w - e, unit), centre(s));
}

void outlinePolygonMarks(const ShapeBox& s, std::string_view unit, std::vector<MeasureMark>& m) {
    // The first path is the outline; the right-angle mark of a right triangle comes after it.
    ShapeGeometry g;
    // The outline is built anew by the kind's own geometry function, so labels follow its
    // vertices. `s.kind` must be in the table, because the row is dereferenced directly.
    findShapeKind(s.kind)->geometry(s, g);
    if (g.paths.empty()) return;
    std::vector<MeasureMark> polygon = polygonMarks(g.paths.front().pts, unit, kShapeFont, s.size);
    m.insert(m.end(), std::make_move_iterator(polygon.begin()), std::make_move_iterator(polygon.end()));
}

}  // namespace shapes

}  // namespace quorvel
