// Shape recognition: reject, line test, ellipse and polygon fits, and tidying of the winner.
#include "core/geom/ShapeRecognition.h"

#include "core/geom/PolylineFitting.h"
#include "core/geom/Rounding.h"
#include "core/geom/Vector.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvel {

using namespace vec;

namespace {

Item shapeFrom(const Item& base, ItemKind kind) {
    Item item;
    item.id = base.id;
    item.kind = kind;
    item.color = base.color;
    item.size = base.size;
    return item;
}

Item twoPointItem(const Item& base, ItemKind kind, Point a, Point b) {
    Item item = shapeFrom(base, kind);
    item.a = roundedTenth(a);
    item.b = roundedTenth(b);
    return item;
}

Item polygonItem(const Item& base, std::vector<Point> pts) {
    Item item = shapeFrom(base, ItemKind::polygon);
    for (Point& p : pts) p = roundedTenth(p);
    item.pts = std::move(pts);
    return item;
}

// Zero counts as positive, so the result is always a usable direction and never 0.
double sgn(double v) { return v < 0 ? -1 : 1; }

// Distance of θ from the nearest axis direction.
double offAxis(double theta) { return std::fabs(theta - roundHalfUp(theta / (pi / 2)) * (pi / 2)); }

}  // namespace

std::optional<Item> recognizeShape(std::span<const Sample> samples, const Item& base) {
    if (samples.size() < 4) return std::nullopt;
    std::vector<Point> points;
    points.reserve(samples.size());
    for (const Sample& s : samples) points.push_back({s.x, s.y});

    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const Point& p : points) {
        minX = std::min(minX, p[0]);
        maxX = std::max(maxX, p[0]);
        minY = std::min(minY, p[1]);
        maxY = std::max(maxY, p[1]);
    }
    const double w = maxX - minX, h = maxY - minY;
    const double diagonal = std::hypot(w, h);
    // Also rejects NaN coordinates, which fail every comparison.
    if (!(diagonal >= 90)) return std::nullopt;

    double pathLength = 0;
    for (size_t i = 1; i < points.size(); ++i) pathLength += dist(points[i - 1], points[i]);
    const Point first = points.front(), last = points.back();
    const double chord = dist(first, last);

    if (chord > std::max(0.25 * diagonal, 0.15 * pathLength)) {
        // An open stroke is a line or nothing: a curved open stroke is not tried as another shape.
        if (pathLength / chord > 1.06) return std::nullopt;
        const double theta = snapToAxisAngle(angleOf(first, last));
        return twoPointItem(base, ItemKind::line, first, polar(first, chord, theta));
    }

    const std::vector<Point> resampled = resampleStroke(points, 96);
    const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    const double ellipseError = ellipseFitError(resampled, cx, cy, std::max(w / 2, 1.0), std::max(h / 2, 1.0));

    std::vector<Point> bestCorners;
    double bestError = INFINITY;
    for (const double factor : {0.035, 0.05, 0.07, 0.09}) {
        std::vector<Point> corners = findCorners(resampled, factor * diagonal);
        if (corners.size() != 3 && corners.size() != 4) continue;
        const double error = polygonFitError(resampled, corners);
        if (error < bestError) {
            bestError = error;
            bestCorners = std::move(corners);
        }
    }

    const double tolerance = 0.05 * diagonal;
    if (!bestCorners.empty() && bestError < tolerance && bestError < 0.8 * ellipseError)
        return bestCorners.size() == 3 ? regularizeTriangle(bestCorners, base) : regularizeQuadrilateral(bestCorners, base);

    if (ellipseError < 1.2 * tolerance) {
        const double ratio = w / h;
        if (0.8 < ratio && ratio < 1.25) {
            // A circle stays an ellipse whose box is square.
            const double r = (w + h) / 4;
            return twoPointItem(base, ItemKind::ellipse, {cx - r, cy - r}, {cx + r, cy + r});
        }
        return twoPointItem(base, ItemKind::ellipse, {minX, minY}, {maxX, maxY});
    }
    return std::nullopt;
}

Item regularizeTriangle(std::span<const Point> cornersIn, const Item& base) {
    std::array<Point, 3> c{cornersIn[0], cornersIn[1], cornersIn[2]};
    const std::array<double, 3> sides{dist(c[0], c[1]), dist(c[1], c[2]), dist(c[2], c[0])};
    const Point g = mul(add(add(c[0], c[1]), c[2]), 1.0 / 3);
    const auto [shortest, longest] = std::minmax_element(sides.begin(), sides.end());

    if (*longest / *shortest < 1.2) {
        // Mean side over √3 is the distance from centre to vertex in an equilateral triangle:
        // sides 90, 100 and 105 give about 56.8.
        const double r = ((sides[0] + sides[1] + sides[2]) / 3) / std::sqrt(3.0);
        size_t apex = 0;
        // The smallest y is the topmost corner, since y grows downwards; straight up is therefore
        // -90°.
        for (size_t i = 1; i < 3; ++i)
            if (c[i][1] < c[apex][1]) apex = i;
        double phi = angleOf(g, c[apex]);
        if (std::fabs(phi + pi / 2) < radians(12)) phi = -pi / 2;
        std::vector<Point> pts;
        for (int j = 0; j < 3; ++j) pts.push_back(polar(g, r, phi + j * 2 * pi / 3));
        return polygonItem(base, std::move(pts));
    }

    // Rounding comes first so that the legs are measured from the vertex as it will be stored.
    // Legs laid on the axes then share a coordinate with it and stay perpendicular after their own
    // rounding.
    for (Point& p : c) p = roundedTenth(p);
    for (size_t v = 0; v < 3; ++v) {
        Point& prev = c[(v + 2) % 3];
        Point& next = c[(v + 1) % 3];
        if (std::fabs(vertexAngle(prev, c[v], next) - pi / 2) > radians(6)) continue;
        const double thetaPrev = angleOf(c[v], prev), thetaNext = angleOf(c[v], next);
        const double kPrev = snapToAxisAngle(thetaPrev, radians(10)) - thetaPrev;
        const double kNext = snapToAxisAngle(thetaNext, radians(10)) - thetaNext;
        // Align the leg that needs the smaller nudge onto its axis; the other turns to exactly 90° on its own side.
        const bool alignPrev = kPrev != 0 && (kNext == 0 || std::fabs(kPrev) <= std::fabs(kNext));
        Point& aligned = alignPrev ? prev : next;
        Point& other = alignPrev ? next : prev;
        const double k = alignPrev ? kPrev : kNext;
        const double phi = angleOf(c[v], aligned) + k;
        // The sign tells on which side the other leg lies, so the turn to 90° does not mirror the
        // triangle. With the aligned leg at 0°, one at 87° goes to 90° and one at -87° to -90°.
        const double m = cross(sub(aligned, c[v]), sub(other, c[v]));
        const double psi = phi + (pi / 2) * sgn(m);
        const Point newAligned = roundedTenth(polar(c[v], dist(c[v], aligned), phi));
        const Point newOther = roundedTenth(polar(c[v], dist(c[v], other), psi));
        aligned = newAligned;
        other = newOther;
        break;
    }
    return polygonItem(base, {c.begin(), c.end()});
}

Item regularizeQuadrilateral(std::span<const Point> q, const Item& base) {
    bool axisNear = true;
    for (size_t k = 0; k < 4; ++k) axisNear = axisNear && offAxis(angleOf(q[k], q[(k + 1) % 4])) < radians(15);
    if (!axisNear) return polygonItem(base, {q.begin(), q.begin() + 4});

    std::array<double, 4> xs{q[0][0], q[1][0], q[2][0], q[3][0]};
    std::array<double, 4> ys{q[0][1], q[1][1], q[2][1], q[3][1]};
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    double left = (xs[0] + xs[1]) / 2, right = (xs[2] + xs[3]) / 2;
    double top = (ys[0] + ys[1]) / 2, bottom = (ys[2] + ys[3]) / 2;
    const double width = right - left, height = bottom - top;
    if (std::fabs(width - height) / std::max(width, height) < 0.12) {
        const double side = (width + height) / 2;
        const double cx = (left + right) / 2, cy = (top + bottom) / 2;
        left = cx - side / 2;
        right = cx + side / 2;
        top = cy - side / 2;
        bottom = cy + side / 2;
    }
    return twoPointItem(base, ItemKind::rect, {left, top}, {right, bottom});
}

}  // namespace quorvel
