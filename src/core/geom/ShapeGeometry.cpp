// Drawing lists of every shape kind, arrowheads, regular polygons, and flattening of arcs.
#include "core/geom/ShapeGeometry.h"

#include "core/geom/ShapeKindTable.h"
#include "core/geom/Vector.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

using vec::pi;

// Turns a shape kind and its two drag points into paths, arcs and texts, and flattens paths and
// arcs into plain polylines. shapeGeometry finds the kind's row, builds a ShapeBox and hands it to
// the row's geometry function, which appends to the result through small helpers; shapePolylines
// then samples the arcs and closes the closed paths. Axes and number lines also use the visible
// area, to limit how many ticks they draw.
std::string_view textAlignName(TextAlign align) {
    switch (align) {
        case TextAlign::left: return "left";
        case TextAlign::right: return "right";
        case TextAlign::center: return "center";
    }
    return "center";
}

// The two outer points lie behind the tip, 0.45 radians (about 26°) to either side of the shaft,
// and the order side, tip, side lets one open path draw the head. Only the direction of from
// matters, not its distance. The length stays at 12 until size passes about 3.4.
std::array<Point, 3> arrowHead(Point from, Point to, double size) {
    const double theta = vec::angleOf(from, to);
    const double length = std::max(12.0, 3.5 * size);
    return {Point{to[0] - length * std::cos(theta - 0.45), to[1] - length * std::sin(theta - 0.45)}, to,
            Point{to[0] - length * std::cos(theta + 0.45), to[1] - length * std::sin(theta + 0.45)}};
}

std::vector<Point> regularPolygon(int n, double cx, double cy, double rx, double ry) {
    std::vector<Point> pts;
    if (n <= 0) return pts;
    pts.reserve(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        // Starting at −π/2 puts the first point at the top, as y grows downward; the others follow
        // clockwise on screen.
        const double phi = -pi / 2 + k * 2 * pi / n;
        pts.push_back({cx + rx * std::cos(phi), cy + ry * std::sin(phi)});
    }
    return pts;
}

ShapeGeometry shapeGeometry(ItemKind kind, Point a, Point b, double size, double spacing, const std::optional<WorldRect>& visible) {
    ShapeGeometry g;
    if (const shapes::ShapeKindRow* row = shapes::findShapeKind(kind)) {
        shapes::ShapeBox box = shapes::makeShapeBox(kind, a, b, size, spacing);
        box.visible = visible;
        row->geometry(box, g);
    }
    return g;
}

int arcSegmentCount(const GeometryArc& arc) {
    // A full turn gives 48 segments and a half turn 24; sweeps below a sixth of a turn are raised
    // to the minimum of 8.
    const double n = std::ceil((arc.end - arc.start) / (2 * pi) * 48);
    // A reversed or non-finite sweep still gets the minimum rather than a negative count.
    return std::isfinite(n) ? static_cast<int>(std::clamp(n, 8.0, 1e6)) : 8;
}

std::vector<Point> flattenArc(const GeometryArc& arc) {
    const int n = arcSegmentCount(arc);
    std::vector<Point> pts;
    pts.reserve(static_cast<size_t>(n) + 1);
    // Both ends are included, so n segments give n + 1 points, and a full ellipse ends where it
    // began, up to rounding.
    for (int j = 0; j <= n; ++j) {
        const double phi = arc.start + (arc.end - arc.start) * j / n;
        pts.push_back({arc.cx + arc.rx * std::cos(phi), arc.cy + arc.ry * std::sin(phi)});
    }
    return pts;
}

// Lists the paths first and then the arcs, each in stored order. Texts and the dashed flags are
// not carried over, so a hidden edge comes out like any other line.
std::vector<std::vector<Point>> shapePolylines(const ShapeGeometry& geometry) {
    std::vector<std::vector<Point>> lines;
    lines.reserve(geometry.paths.size() + geometry.arcs.size());
    for (const GeometryPath& path : geometry.paths) {
        std::vector<Point>& line = lines.emplace_back();
        line.reserve(path.pts.size() + 1);
        line = path.pts;
        if (path.closed && !path.pts.empty()) line.push_back(path.pts.front());
    }
    for (const GeometryArc& arc : geometry.arcs) lines.push_back(flattenArc(arc));
    return lines;
}

namespace shapes {

namespace {

void path(ShapeGeometry& g, std::vector<Point> pts, bool closed = false, bool dashed = false) {
    g.paths.push_back({std::move(pts), closed, dashed});
}
void closedPath(ShapeGeometry& g, std::vector<Point> pts) { path(g, std::move(pts), true); }
void dashedPath(ShapeGeometry& g, std::vector<Point> pts) { path(g, std::move(pts), false, true); }
void head(ShapeGeometry& g, Point from, Point to, double size) {
    const auto h = arrowHead(from, to, size);
    path(g, {h.begin(), h.end()});
}
void arc(ShapeGeometry& g, double cx, double cy, double rx, double ry, double start, double end, bool dashed = false) {
    g.arcs.push_back({cx, cy, rx, ry, start, end, dashed});
}

// Ticks repeat every `spacing`; a spacing that is not a positive number would never end.
bool usableSpacing(double spacing) { return std::isfinite(spacing) && spacing > 0; }

// Tick indices k from `first` to `last`, for ticks at origin + k·step. Indices are kept in
// doubles: k·step then has the value it had as an integer, and a hostile count never
// passes through an integer type it does not fit.
struct TickRun {
    // The defaults form an empty run: first lies above last, so tickCount gives 0 and a loop from
    // first to last does nothing.
    double first = 1, last = 0;
};

// Beyond 2^53 consecutive indices are no longer distinct doubles, so neither are the ticks.
constexpr double kLastExactIndex = 0x1p53;

// Counts the indices of a run without walking it, so a limit can be checked before anything is
// drawn. The infinite result exceeds any finite limit and stays infinite when the counts of two
// runs are added.
double tickCount(const TickRun& run) {
    if (!(run.first <= run.last)) return 0;  // empty, or not a number at all
    if (std::abs(run.first) > kLastExactIndex || std::abs(run.last) > kLastExactIndex) return INFINITY;
    return run.last - run.first + 1;
}

// The part of first…last whose ticks lie between lo and hi along the axis. An unbounded side
// (or one that is not a number) leaves that end as it was.
TickRun ticksWithin(double first, double last, double origin, double step, double lo, double hi) {
    double from = (lo - origin) / step, to = (hi - origin) / step;
    // With a negative step the lower edge has the higher index, so the two bounds trade places.
    if (step < 0) std::swap(from, to);
    // Rounding outward keeps a tick that lies on or just beyond the edge. With origin 0, step 40
    // and an area from 90 to 210 the bounds are 2.25 and 5.25, so indices 2 to 6 remain, at 80 to
    // 240.
    if (std::floor(from) > first) first = std::floor(from);
    if (std::ceil(to) < last) last = std::ceil(to);
    return {first, last};
}

// The area the ticks must reach into, grown by what a tick draws around its position: its
// half-length, the round cap of its stroke and a number-line label (max(16, 3·size) units
// high, a minus sign and up to 16 digits wide). No area means everywhere.
WorldRect tickArea(const ShapeBox& s, double halfLength) {
    if (!s.visible) return {-INFINITY, -INFINITY, INFINITY, INFINITY};
    // With size 2 and a half-length of 5 the reach is 5 + 2 + 20 + 160 = 187.
    const double reach = halfLength + s.size + 20 + 10 * std::max(16.0, 3 * s.size);
    return {s.visible->left - reach, s.visible->top - reach, s.visible->right + reach, s.visible->bottom + reach};
}

bool within(double v, double lo, double hi) { return v >= lo && v <= hi; }

}  // namespace

void lineGeometry(const ShapeBox& s, ShapeGeometry& g) { path(g, {s.a, s.b}); }

void arrowGeometry(const ShapeBox& s, ShapeGeometry& g) {
    path(g, {s.a, s.b});
    head(g, s.a, s.b, s.size);
}

void doubleArrowGeometry(const ShapeBox& s, ShapeGeometry& g) {
    path(g, {s.a, s.b});
    head(g, s.a, s.b, s.size);
    head(g, s.b, s.a, s.size);
}

void rulerGeometry(const ShapeBox& s, ShapeGeometry& g) {
    path(g, {s.a, s.b});
    const double theta = vec::angleOf(s.a, s.b);
    const double q = std::max(8.0, 2.5 * s.size);
    // Half the length of the end bars. They lie along n, the unit normal of the line, so they
    // stand at right angles to it however it is turned.
    const Point n{-std::sin(theta), std::cos(theta)};
    for (const Point& p : {s.a, s.b}) path(g, {vec::sub(p, vec::mul(n, q)), vec::add(p, vec::mul(n, q))});
}

void angleIconGeometry(const ShapeBox& s, ShapeGeometry& g) {
    const Point corner{s.a[0], s.b[1]};
    path(g, {corner, {s.b[0], s.b[1]}});
    path(g, {corner, {s.b[0], s.a[1]}});
    const double r = 0.45 * (s.b[0] - s.a[0]);
    arc(g, corner[0], corner[1], r, r, -std::atan2(s.b[1] - s.a[1], s.b[0] - s.a[0]), 0);
}

void rectGeometry(const ShapeBox& s, ShapeGeometry& g) {
    closedPath(g, {{s.x0, s.y0}, {s.x1, s.y0}, {s.x1, s.y1}, {s.x0, s.y1}});
}

void ellipseGeometry(const ShapeBox& s, ShapeGeometry& g) { arc(g, s.cx, s.cy, s.w / 2, s.h / 2, 0, 2 * pi); }

void triangleGeometry(const ShapeBox& s, ShapeGeometry& g) {
    closedPath(g, {{s.cx, s.y0}, {s.x1, s.y1}, {s.x0, s.y1}});
}

void rightTriangleGeometry(const ShapeBox& s, ShapeGeometry& g) {
    closedPath(g, {{s.x0, s.y0}, {s.x1, s.y1}, {s.x0, s.y1}});
    // Side of the square that marks the right angle, at most a fifth of either extent: a triangle
    // 200 wide and 40 high gets min(16, 40, 8) = 8. That keeps the mark inside the slanted side at
    // any size.
    const double e = std::min({16.0, s.w / 5, s.h / 5});
    path(g, {{s.x0, s.y1 - e}, {s.x0 + e, s.y1 - e}, {s.x0 + e, s.y1}});
}

void parallelogramGeometry(const ShapeBox& s, ShapeGeometry& g) {
    const double e = 0.25 * s.w;
    closedPath(g, {{s.x0 + e, s.y0}, {s.x1, s.y0}, {s.x1 - e, s.y1}, {s.x0, s.y1}});
}

void rhombusGeometry(const ShapeBox& s, ShapeGeometry& g) {
    closedPath(g, {{s.cx, s.y0}, {s.x1, s.cy}, {s.cx, s.y1}, {s.x0, s.cy}});
}

void trapeziumGeometry(const ShapeBox& s, ShapeGeometry& g) {
    // With a width of 100 the top edge runs from 22 to 78, while the bottom keeps the full width.
    const double e = 0.22 * s.w;
    closedPath(g, {{s.x0 + e, s.y0}, {s.x1 - e, s.y0}, {s.x1, s.y1}, {s.x0, s.y1}});
}

void pentagonGeometry(const ShapeBox& s, ShapeGeometry& g) { closedPath(g, regularPolygon(5, s.cx, s.cy, s.w / 2, s.h / 2)); }
void hexagonGeometry(const ShapeBox& s, ShapeGeometry& g) { closedPath(g, regularPolygon(6, s.cx, s.cy, s.w / 2, s.h / 2)); }
void octagonGeometry(const ShapeBox& s, ShapeGeometry& g) { closedPath(g, regularPolygon(8, s.cx, s.cy, s.w / 2, s.h / 2)); }

void semicircleGeometry(const ShapeBox& s, ShapeGeometry& g) {
    path(g, {{s.x0, s.y1}, {s.x1, s.y1}});
    // The centre lies on the base line and the vertical radius is the full height; as y grows
    // downward, π to 2π is the upper half. The curve is a true half circle only if the height is
    // half the width.
    arc(g, s.cx, s.y1, s.w / 2, s.h, pi, 2 * pi);
}

// The front face sits at the lower left and the back face is shifted by e to the right and up. The
// twelve edges are drawn once each: four of the front, five more in solid lines, and three dashed
// ones that meet at bbl, the corner hidden behind the front.
void boxSolidGeometry(const ShapeBox& s, ShapeGeometry& g) {
    const double e = s.boxDepth();
    const Point ftl{s.x0, s.y0 + e}, ftr{s.x1 - e, s.y0 + e}, fbr{s.x1 - e, s.y1}, fbl{s.x0, s.y1};
    const Point btl{s.x0 + e, s.y0}, btr{s.x1, s.y0}, bbr{s.x1, s.y1 - e}, bbl{s.x0 + e, s.y1 - e};
    closedPath(g, {ftl, ftr, fbr, fbl});
    path(g, {ftl, btl, btr, bbr, fbr});
    path(g, {ftr, btr});
    dashedPath(g, {btl, bbl, bbr});
    dashedPath(g, {bbl, fbl});
}

// The sides stop e short of the top and bottom, where they meet the rims at their widest points.
// The lower rim is split in two: 0 to π is the near half, drawn solid, and π to 2π the far half,
// dashed. The cone and the sphere split their ellipses the same way.
void cylinderGeometry(const ShapeBox& s, ShapeGeometry& g) {
    const double e = s.rimDepth();
    path(g, {{s.x0, s.y0 + e}, {s.x0, s.y1 - e}});
    path(g, {{s.x1, s.y0 + e}, {s.x1, s.y1 - e}});
    arc(g, s.cx, s.y0 + e, s.w / 2, e, 0, 2 * pi);
    arc(g, s.cx, s.y1 - e, s.w / 2, e, 0, pi);
    arc(g, s.cx, s.y1 - e, s.w / 2, e, pi, 2 * pi, true);
}

void coneGeometry(const ShapeBox& s, ShapeGeometry& g) {
    const double e = s.rimDepth();
    const double yb = s.y1 - e;
    path(g, {{s.x0, yb}, {s.cx, s.y0}, {s.x1, yb}});
    // The dashed line runs from the tip down the axis to the centre of the base and out along a
    // radius.
    dashedPath(g, {{s.cx, s.y0}, {s.cx, yb}, {s.x1, yb}});
    arc(g, s.cx, yb, s.w / 2, e, 0, pi);
    arc(g, s.cx, yb, s.w / 2, e, pi, 2 * pi, true);
}

void sphereGeometry(const ShapeBox& s, ShapeGeometry& g) {
    arc(g, s.cx, s.cy, s.w / 2, s.h / 2, 0, 2 * pi);
    // Both radii of the equator come from the width, so its flatness does not depend on the height
    // of the box.
    arc(g, s.cx, s.cy, s.w / 2, 0.28 * s.w / 2, 0, pi);
    arc(g, s.cx, s.cy, s.w / 2, 0.28 * s.w / 2, pi, 2 * pi, true);
}

void hemisphereGeometry(const ShapeBox& s, ShapeGeometry& g) {
    // Drawn as a bowl: the flat face on top, the dome below it.
    const double e = s.bowlDepth();
    arc(g, s.cx, s.y0 + e, s.w / 2, e, 0, 2 * pi);
    // The rim is centred e below the top and the dome reaches s.h − e further, so the bowl ends
    // exactly s.h below s.y0.
    arc(g, s.cx, s.y0 + e, s.w / 2, s.h - e, 0, pi);
}

void pyramidGeometry(const ShapeBox& s, ShapeGeometry& g) {
    const double e = s.pyramidDepth();
    // A, B, C and D are the base and T is the tip. D is the hidden back corner, so the three edges
    // that meet there are the dashed ones.
    const Point A{s.x0, s.y1}, B{s.x1 - e, s.y1}, C{s.x1, s.y1 - e}, D{s.x0 + e, s.y1 - e}, T{s.cx, s.y0};
    path(g, {A, B, C});
    path(g, {A, T, B});
    path(g, {T, C});
    dashedPath(g, {C, D, A});
    dashedPath(g, {T, D});
}

void axesGeometry(const ShapeBox& s, ShapeGeometry& g) {
    const Point o{s.cx, s.cy};
    path(g, {{s.x0, s.cy}, {s.x1, s.cy}});
    head(g, o, {s.x1, s.cy}, s.size);
    head(g, o, {s.x0, s.cy}, s.size);
    path(g, {{s.cx, s.y1}, {s.cx, s.y0}});
    head(g, o, {s.cx, s.y0}, s.size);
    head(g, o, {s.cx, s.y1}, s.size);

    const double sp = s.spacing;
    if (usableSpacing(sp)) {
        const double t = std::max(5.0, 1.5 * s.size);
        const WorldRect area = tickArea(s, t);
        // Each loop ends at its tip (the exact test below); the index bounds only keep it within
        // the area, one past the tip for rounding.
        const bool xShows = within(s.cy, area.top, area.bottom), yShows = within(s.cx, area.left, area.right);
        // Index 0 is left out, so no tick falls on the origin. With 200 units from the centre to
        // s.x1 and a spacing of 40, the bound is floor(176 / 40) + 2 = 6, while the drawing loop
        // stops after index 4, as 5 · 40 is not below 176. An axis whose line lies outside the
        // area gets an empty run.
        const TickRun right = xShows ? ticksWithin(1, std::floor((s.x1 - 0.6 * sp - s.cx) / sp) + 2, s.cx, sp, area.left, area.right) : TickRun{};
        const TickRun left = xShows ? ticksWithin(1, std::floor((s.cx - s.x0 - 0.6 * sp) / sp) + 2, s.cx, -sp, area.left, area.right) : TickRun{};
        const TickRun down = yShows ? ticksWithin(1, std::floor((s.y1 - 0.6 * sp - s.cy) / sp) + 2, s.cy, sp, area.top, area.bottom) : TickRun{};
        const TickRun up = yShows ? ticksWithin(1, std::floor((s.cy - s.y0 - 0.6 * sp) / sp) + 2, s.cy, -sp, area.top, area.bottom) : TickRun{};
        // Both halves of an axis count together, and each axis is judged by itself: one over the
        // limit loses all its ticks while the other may keep its own. The counts use the index
        // bounds, so they can be slightly higher than the number drawn.
        const bool xTicks = tickCount(right) + tickCount(left) <= kMaxAxisTicks;
        const bool yTicks = tickCount(down) + tickCount(up) <= kMaxAxisTicks;
        g.ticksLeftOut = !xTicks || !yTicks;
        // Positions are k·spacing from the origin, not a running sum, so they stay exact.
        if (xTicks) {
            for (double k = right.first; k <= right.last && s.cx + k * sp < s.x1 - 0.6 * sp; ++k)
                path(g, {{s.cx + k * sp, s.cy - t}, {s.cx + k * sp, s.cy + t}});
            for (double k = left.first; k <= left.last && s.cx - k * sp > s.x0 + 0.6 * sp; ++k)
                path(g, {{s.cx - k * sp, s.cy - t}, {s.cx - k * sp, s.cy + t}});
        }
        if (yTicks) {
            for (double k = down.first; k <= down.last && s.cy + k * sp < s.y1 - 0.6 * sp; ++k)
                path(g, {{s.cx - t, s.cy + k * sp}, {s.cx + t, s.cy + k * sp}});
            for (double k = up.first; k <= up.last && s.cy - k * sp > s.y0 + 0.6 * sp; ++k)
                path(g, {{s.cx - t, s.cy - k * sp}, {s.cx + t, s.cy - k * sp}});
        }
    }

    // The axis names do not depend on the ticks and are added even when the spacing is unusable or
    // the ticks were left out.
    g.texts.push_back({s.x1 - 4, s.cy + 26, "X", TextAlign::right});
    g.texts.push_back({s.x0 + 4, s.cy + 26, "X\u2032", TextAlign::left});
    g.texts.push_back({s.cx + 12, s.y0 + 16, "Y", TextAlign::left});
    g.texts.push_back({s.cx + 12, s.y1 - 4, "Y\u2032", TextAlign::left});
    g.texts.push_back({s.cx - 8, s.cy + 22, "O", TextAlign::right});
}

void numberLineGeometry(const ShapeBox& s, ShapeGeometry& g) {
    const Point o{s.cx, s.cy};
    path(g, {{s.x0, s.cy}, {s.x1, s.cy}});
    head(g, o, {s.x1, s.cy}, s.size);
    head(g, o, {s.x0, s.cy}, s.size);

    const double sp = s.spacing;
    if (!usableSpacing(sp)) return;
    const double t = std::max(7.0, 2 * s.size);
    // Highest index on each side of the centre, keeping 0.6 of a spacing free before the tip. A
    // width of 400 with spacing 40 gives floor(176 / 40) = 4, so the ticks run from −4 to 4, zero
    // included.
    const double n = std::floor((s.w / 2 - 0.6 * sp) / sp);
    // A line too short for that free space gets no tick at all, not even the zero. The negated
    // test also stops a NaN.
    if (!(n >= 0)) return;
    const WorldRect area = tickArea(s, t);
    const TickRun run = within(s.cy, area.top, area.bottom) ? ticksWithin(-n, n, s.cx, sp, area.left, area.right) : TickRun{};
    // All ticks or none: this is decided before the first one is added, and the line with its two
    // heads is already in place.
    if (tickCount(run) > kMaxAxisTicks) {
        g.ticksLeftOut = true;
        return;
    }
    for (double k = run.first; k <= run.last; ++k) {
        const double x = s.cx + k * sp;
        path(g, {{x, s.cy - t}, {x, s.cy + t}});
        // Whole numbers within 2^53: exact as integers.
        const auto whole = static_cast<long long>(k);
        // The sign is written as U+2212 in front of the negated value, because to_string would put
        // a hyphen there. Zero takes the other branch and has no sign, even when k is −0.
        std::string label = whole < 0 ? "\u2212" + std::to_string(-whole) : std::to_string(whole);
        g.texts.push_back({x, s.cy + t + 20, std::move(label), TextAlign::center});
    }
}

}  // namespace shapes

}  // namespace quorvel
