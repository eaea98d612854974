// Least-squares cubics with their parameters refined by Newton steps, after Schneider's "An
// algorithm for automatically fitting digitized curves" (Graphics Gems, 1990); each piece is made
// as long as one cubic can follow, rather than split where it strays farthest: fewer pieces.
#include "core/geom/CurveFitting.h"

#include "core/geom/Vector.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

using namespace vec;

namespace {

// Turns sharper than 50° at one vertex are corners of the outline, not flattening steps of a curve.
constexpr double kCornerCos = 0.6427876;
// A fit this close (a multiple of the tolerance) is worth refining before it is split.
constexpr double kRefineFactor = 4;
constexpr int kRefinements = 4;
// Halfway between two vertices the curve may stray this many tolerances from their edge: the
// edges are chords of the outline, which bulges beyond them.
constexpr double kBetween = 2;
// Share of the tolerance that merging nearly coincident vertices may use.
constexpr double kMergeShare = 0.125;

struct Cubic {
    Point p0, c1, c2, p3;
    [[nodiscard]] Point at(double u) const {
        const double v = 1 - u;
        const double b0 = v * v * v, b1 = 3 * u * v * v, b2 = 3 * u * u * v, b3 = u * u * u;
        return {b0 * p0[0] + b1 * c1[0] + b2 * c2[0] + b3 * p3[0], b0 * p0[1] + b1 * c1[1] + b2 * c2[1] + b3 * p3[1]};
    }
};

/// The whole number nearest to v, halves to even; far quicker than std::round, and exact for
/// |v| below 2⁵¹; larger values come back as they are.
double nearest(double v) {
    constexpr double kShift = 6755399441055744.0;  // 1.5 · 2⁵²
    if (!(std::abs(v) < 0x1p51)) return v;
    const double shifted = v + kShift;
    return shifted - kShift;
}

double segmentDistance2(Point p, Point a, Point b) {
    const Point d = sub(b, a);
    const double l2 = dot(d, d);
    double t = l2 > 0 ? dot(sub(p, a), d) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return dist2(p, add(a, mul(d, t)));
}

/// A unit vector along v, or nothing for a vector too short to have a direction.
bool direction(Point v, Point& out) {
    const double l = std::sqrt(dot(v, v));
    if (!(l > 0) || !std::isfinite(l)) return false;
    out = mul(v, 1 / l);
    return true;
}

class Fitter {
public:
    Fitter(std::span<const Point> d, double tolerance, double grid, std::vector<CurvePiece>& out)
        : d_(d), tol2_(tolerance * tolerance), grid_(grid), out_(out) {
        along_.resize(d.size());
        for (size_t i = 1; i < d.size(); ++i) along_[i] = along_[i - 1] + std::sqrt(dist2(d[i - 1], d[i]));
    }

    /// Pieces from d[first] to d[last], leaving along t1 and arriving against t2 (t2 points back).
    /// Each piece reaches as far along as one cubic can, found by doubling its reach and then
    /// halving the gap; it ends on the tangent there, and the next piece leaves along it.
    void fit(size_t first, size_t last, Point t1, Point t2) {
        size_t from = first;
        Point leave = t1;
        CurvePiece piece;
        while (from < last) {
            size_t good = from + 1, bad = last + 1;  // past the end: no piece has failed yet
            CurvePiece best = lineTo(good);
            Point bestTangent = good < last ? tangentAt(good) : t2;
            for (size_t step = std::max<size_t>(reach_, 2);; step *= 2) {
                const size_t end = std::min(from + step, last);
                if (end <= good) break;
                const Point back = end < last ? tangentAt(end) : t2;
                if (!fitOne(from, end, leave, back, piece)) {
                    bad = end;
                    break;
                }
                good = end;
                best = piece;
                bestTangent = back;
                if (end == last) break;
            }
            while (bad <= last && bad - good > 1) {
                const size_t end = good + (bad - good) / 2;
                const Point back = tangentAt(end);
                if (fitOne(from, end, leave, back, piece)) {
                    good = end;
                    best = piece;
                    bestTangent = back;
                } else {
                    bad = end;
                }
            }
            out_.push_back(best);
            leave = neg(bestTangent);
            reach_ = good - from;
            from = good;
        }
    }

private:
    [[nodiscard]] Point snap(Point p) const {
        return grid_ > 0 ? Point{nearest(p[0] / grid_) * grid_, nearest(p[1] / grid_) * grid_} : p;
    }

    CurvePiece lineTo(size_t last) const {
        const Point a = snap(d_[last - 1]), b = snap(d_[last]);
        return {lerp(a, b, 1.0 / 3), lerp(a, b, 2.0 / 3), b, true};
    }

    /// The direction back along the points through d[i], pointing to the points before it.
    Point tangentAt(size_t i) const {
        Point t{};
        if (!direction(sub(d_[i - 1], d_[i + 1]), t)) direction(sub(d_[i - 1], d_[i]), t);
        return t;
    }

    /// One piece from d[first] to d[last] when it keeps within the tolerance.
    bool fitOne(size_t first, size_t last, Point t1, Point t2, CurvePiece& piece) {
        const Point a = snap(d_[first]), b = snap(d_[last]);
        // A run back to its own start is never one straight piece: that would leave nothing.
        bool straight = a != b;
        for (size_t i = first + 1; i < last && straight; ++i) straight = segmentDistance2(d_[i], a, b) <= tol2_;
        if (straight) {
            piece = {lerp(a, b, 1.0 / 3), lerp(a, b, 2.0 / 3), b, true};
            return true;
        }
        // Chord-length parameters.
        const double total = along_[last] - along_[first];
        if (!(total > 0)) return false;
        u_.resize(last - first + 1);
        for (size_t i = first; i <= last; ++i) u_[i - first] = (along_[i] - along_[first]) / total;

        Cubic c = generate(first, last, t1, t2);
        double err = maxError(c, first, last);
        for (int k = 0; err > tol2_ && err <= kRefineFactor * kRefineFactor * tol2_ && k < kRefinements; ++k) {
            if (!reparameterise(c, first, last)) break;
            const Cubic refined = generate(first, last, t1, t2);
            const double e = maxError(refined, first, last);
            if (e >= err) break;
            c = refined;
            err = e;
        }
        if (err > tol2_) return false;
        piece = {c.c1, c.c2, c.p3, false};
        return true;
    }

    /// The least-squares cubic with the given end tangents for the current parameters.
    Cubic generate(size_t first, size_t last, Point t1, Point t2) const {
        const Point p0 = snap(d_[first]), p3 = snap(d_[last]);
        double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
        for (size_t i = first; i <= last; ++i) {
            const double u = u_[i - first], v = 1 - u;
            const double b0 = v * v * v, b1 = 3 * u * v * v, b2 = 3 * u * u * v, b3 = u * u * u;
            const Point a1 = mul(t1, b1), a2 = mul(t2, b2);
            c00 += dot(a1, a1);
            c01 += dot(a1, a2);
            c11 += dot(a2, a2);
            const Point rest = sub(d_[i], add(mul(p0, b0 + b1), mul(p3, b2 + b3)));
            x0 += dot(a1, rest);
            x1 += dot(a2, rest);
        }
        const double det = c00 * c11 - c01 * c01;
        const double chord = std::sqrt(dist2(p0, p3));
        double alpha1 = 0, alpha2 = 0;
        if (std::abs(det) > 1e-12 * std::max(1.0, c00 * c11)) {
            alpha1 = (x0 * c11 - x1 * c01) / det;
            alpha2 = (c00 * x1 - c01 * x0) / det;
        }
        const double least = 1e-6 * chord;
        if (!(alpha1 > least) || !(alpha2 > least) || !std::isfinite(alpha1) || !std::isfinite(alpha2)) alpha1 = alpha2 = chord / 3;
        return {p0, snap(add(p0, mul(t1, alpha1))), snap(add(p3, mul(t2, alpha2))), p3};
    }

    /// The largest squared distance: each inner point from its place on the curve, and the curve
    /// halfway between two parameters from the edge between their points.
    double maxError(const Cubic& c, size_t first, size_t last) const {
        double worst = 0;
        for (size_t i = first; i < last; ++i) {
            const double u0 = u_[i - first], u1 = u_[i + 1 - first];
            if (i > first) worst = std::max(worst, dist2(c.at(u0), d_[i]));
            worst = std::max(worst, segmentDistance2(c.at((u0 + u1) / 2), d_[i], d_[i + 1]) / (kBetween * kBetween));
            if (worst > kRefineFactor * kRefineFactor * tol2_) return worst;
        }
        return worst;
    }

    /// One Newton step per parameter toward the nearest point of the curve; false when the
    /// parameters would no longer run in order along the curve.
    bool reparameterise(const Cubic& c, size_t first, size_t last) {
        const Point q1a = mul(sub(c.c1, c.p0), 3), q1b = mul(sub(c.c2, c.c1), 3), q1c = mul(sub(c.p3, c.c2), 3);
        const Point q2a = mul(sub(q1b, q1a), 2), q2b = mul(sub(q1c, q1b), 2);
        double previous = 0;
        for (size_t i = first + 1; i < last; ++i) {
            double& u = u_[i - first];
            const double v = 1 - u;
            const Point diff = sub(c.at(u), d_[i]);
            const Point q1 = add(add(mul(q1a, v * v), mul(q1b, 2 * u * v)), mul(q1c, u * u));
            const Point q2 = add(mul(q2a, v), mul(q2b, u));
            const double den = dot(q1, q1) + dot(diff, q2);
            if (den != 0 && std::isfinite(den)) u = std::clamp(u - dot(diff, q1) / den, 0.0, 1.0);
            if (u < previous) return false;
            previous = u;
        }
        return true;
    }

    std::span<const Point> d_;
    double tol2_;
    double grid_;
    std::vector<CurvePiece>& out_;
    std::vector<double> along_;  ///< length along the points up to each one
    std::vector<double> u_;
    size_t reach_ = 4;  ///< how many points the last piece spanned: where the next search starts
};

bool finite(Point p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

}  // namespace

CurveLoop fitClosedCurve(std::span<const Point> polygon, double tolerance, double grid) {
    CurveLoop loop;
    if (!(tolerance > 0) || !std::isfinite(tolerance)) tolerance = 0;
    const double merge2 = tolerance * kMergeShare * tolerance * kMergeShare;
    // Finite points, each farther than the merge distance from the one kept before it.
    std::vector<Point> pts;
    pts.reserve(polygon.size() + 1);
    for (const Point& p : polygon) {
        if (!finite(p)) continue;
        if (!pts.empty() && (dist2(pts.back(), p) <= merge2 || pts.back() == p)) continue;
        pts.push_back(p);
    }
    while (pts.size() > 1 && (dist2(pts.back(), pts.front()) <= merge2 || pts.back() == pts.front())) pts.pop_back();
    if (pts.size() < 2) return loop;
    const size_t n = pts.size();

    std::vector<size_t> corners;
    for (size_t i = 0; i < n; ++i) {
        const Point in = sub(pts[i], pts[(i + n - 1) % n]), out = sub(pts[(i + 1) % n], pts[i]);
        if (dot(in, out) < kCornerCos * std::sqrt(dot(in, in) * dot(out, out))) corners.push_back(i);
    }
    // The loop starts at a corner, or anywhere on a loop without one; its points run round once
    // and back to the first.
    const size_t start = corners.empty() ? 0 : corners.front();
    std::vector<Point> d;
    d.reserve(n + 1);
    for (size_t i = 0; i <= n; ++i) d.push_back(pts[(start + i) % n]);
    if (!(grid > 0) || !std::isfinite(grid)) grid = 0;
    loop.start = grid > 0 ? Point{nearest(d.front()[0] / grid) * grid, nearest(d.front()[1] / grid) * grid} : d.front();
    loop.pieces.reserve(n / 4 + 4);
    Fitter fitter(d, tolerance * (1 - kMergeShare), grid, loop.pieces);
    auto ends = [&](size_t first, size_t last, bool joined) {
        Point t1{}, t2{};
        if (joined) {
            direction(sub(d[1], d[n - 1]), t1);
            t2 = neg(t1);
        } else {
            direction(sub(d[first + 1], d[first]), t1);
            direction(sub(d[last - 1], d[last]), t2);
        }
        fitter.fit(first, last, t1, t2);
    };
    if (corners.empty()) {
        ends(0, n, n > 2);
        return loop;
    }
    for (size_t k = 0; k < corners.size(); ++k) {
        const size_t first = corners[k] - start;
        const size_t last = k + 1 < corners.size() ? corners[k + 1] - start : n;
        ends(first, last, false);
    }
    return loop;
}

}  // namespace quorvel
