// The recogniser's fitting helpers on plain point lists.
#include "core/geom/PolylineFitting.h"

#include "core/geom/Rounding.h"
#include "core/geom/SegmentDistance.h"
#include "core/geom/Vector.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

using namespace vec;

// Reduces a stroke to evenly spaced points or to a few corners, and measures how well a polygon or
// an ellipse matches it. findCorners rests on simplifyPolyline, which recurses through
// simplifyInto, and then prunes with vertexAngle; simplification and the polygon error both
// measure with segmentDistance. The functions keep no state between calls and leave their input
// unchanged.
std::vector<Point> resampleStroke(std::span<const Point> points, int n) {
    std::vector<Point> out;
    if (points.empty() || n <= 0) return out;
    const auto wanted = static_cast<size_t>(n);
    out.reserve(wanted);
    double length = 0;
    for (size_t i = 1; i < points.size(); ++i) length += dist(points[i - 1], points[i]);
    const double step = n > 1 ? length / (n - 1) : 0;
    out.push_back(points[0]);
    // Length walked since the last point was put out. It carries over from one input segment to
    // the next, so a step can span several short segments.
    double carried = 0;
    for (size_t i = 1; i < points.size() && out.size() < wanted; ++i) {
        Point a = points[i - 1];
        const Point b = points[i];
        double d = dist(a, b);
        // The count check also ends the loop when the step is 0 (a stroke of no length).
        while (carried + d >= step && d > 0 && out.size() < wanted) {
            // With step 10, carried 4 and d 12, the new point lies at 6/12, halfway from a to b.
            // The search then goes on from q with the 6 units that are left of the segment.
            const Point q = lerp(a, b, (step - carried) / d);
            out.push_back(q);
            a = q;
            d = dist(b, q);
            carried = 0;
        }
        carried += d;
    }
    while (out.size() < wanted) out.push_back(points.back());
    return out;
}

namespace {

// Appends the kept points of pts to out in order, both ends included. When the two ends coincide,
// as in a closed loop, the chord is a single point and distances are measured to it.
void simplifyInto(std::span<const Point> pts, double tolerance, std::vector<Point>& out) {
    if (pts.size() < 3) {
        out.insert(out.end(), pts.begin(), pts.end());
        return;
    }
    size_t farthest = 0;
    double farthestDistance = -1;
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
        const double d = segmentDistance(pts[i], pts.front(), pts.back());
        if (d > farthestDistance) {
            farthestDistance = d;
            farthest = i;
        }
    }
    if (farthestDistance <= tolerance) {
        out.push_back(pts.front());
        out.push_back(pts.back());
        return;
    }
    // The farthest point is an inner one, so both parts are shorter than pts and the recursion
    // ends. It belongs to both parts, as the end of the first and the start of the second.
    simplifyInto(pts.first(farthest + 1), tolerance, out);
    out.pop_back();  // the split point starts the second part
    simplifyInto(pts.subspan(farthest), tolerance, out);
}

}  // namespace

std::vector<Point> simplifyPolyline(std::span<const Point> points, double tolerance) {
    std::vector<Point> out;
    simplifyInto(points, tolerance, out);
    return out;
}

std::vector<Point> findCorners(std::span<const Point> points, double tolerance) {
    if (points.empty()) return {};
    Point centroid{0, 0};
    for (const Point& p : points) centroid = add(centroid, p);
    centroid = mul(centroid, 1.0 / static_cast<double>(points.size()));
    size_t k = 0;
    double best = -1;
    for (size_t i = 0; i < points.size(); ++i) {
        const double d = dist(points[i], centroid);
        if (d > best) {
            best = d;
            k = i;
        }
    }
    // Starting the loop at an extreme point puts the first split on a real corner.
    std::vector<Point> loop(points.begin() + static_cast<std::ptrdiff_t>(k), points.end());
    loop.insert(loop.end(), points.begin(), points.begin() + static_cast<std::ptrdiff_t>(k));
    loop.push_back(points[k]);
    std::vector<Point> corners = simplifyPolyline(loop, tolerance);
    // The loop ends on the point it started from and simplification keeps both ends, so that
    // corner would otherwise appear twice.
    corners.pop_back();

    const double straight = radians(155);
    bool removed = true;
    // Each removal changes the angles and edge lengths around it, so the scan starts again after
    // every erase. The break is needed: prev, next and m no longer hold once the vector has
    // changed.
    while (corners.size() > 3 && removed) {
        removed = false;
        const size_t m = corners.size();
        for (size_t i = 0; i < m; ++i) {
            const Point& prev = corners[(i + m - 1) % m];
            const Point& next = corners[(i + 1) % m];
            if (vertexAngle(prev, corners[i], next) > straight || dist(corners[i], prev) < 0.8 * tolerance) {
                corners.erase(corners.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
                break;
            }
        }
    }
    return corners;
}

double polygonFitError(std::span<const Point> points, std::span<const Point> polygon) {
    if (points.empty() || polygon.empty()) return 0;
    double sum = 0;
    for (const Point& p : points) {
        double nearest = INFINITY;
        // The modulo joins the last polygon point back to the first. A polygon of one point
        // becomes a segment of no length, and the distance is measured to that point.
        for (size_t i = 0; i < polygon.size(); ++i)
            nearest = std::min(nearest, segmentDistance(p, polygon[i], polygon[(i + 1) % polygon.size()]));
        sum += nearest;
    }
    return sum / static_cast<double>(points.size());
}

double ellipseFitError(std::span<const Point> points, double cx, double cy, double rx, double ry) {
    if (points.empty()) return 0;
    double sum = 0;
    // The hypot is 1 on the ellipse, so its offset from 1 is a relative error, which the smaller
    // radius scales to world units. With radii 20 and 10, a point 30 from the centre along x
    // counts 0.5 · 10 = 5, though it is 10 away. Both radii are divisors and must not be 0.
    for (const Point& p : points) sum += std::fabs(std::hypot((p[0] - cx) / rx, (p[1] - cy) / ry) - 1) * std::min(rx, ry);
    return sum / static_cast<double>(points.size());
}

double vertexAngle(Point a, Point b, Point c) {
    const Point u = sub(a, b), v = sub(c, b);
    double denominator = len(u) * len(v);
    if (denominator == 0) denominator = 1;
    return std::acos(std::clamp(dot(u, v) / denominator, -1.0, 1.0));
}

double snapToAxisAngle(double theta, double tolerance) {
    const double n = roundHalfUp(theta / (pi / 2)) * (pi / 2);
    return std::fabs(theta - n) < tolerance ? n : theta;
}

double snapToAxisAngle(double theta) { return snapToAxisAngle(theta, radians(7)); }

}  // namespace quorvel
