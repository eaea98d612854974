// The stroke outline: sample preparation, the offset loop with corner arcs, and the caps.
#include "core/geom/StrokeOutline.h"

#include "core/geom/Vector.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quorvel {

using namespace vec;

namespace {

// NaN fails the comparison too, so anything that is not a usable pressure takes the default.
double pressureOr(double pressure, double fallback) { return pressure >= 0 ? pressure : fallback; }

// Fails the `>= 0` test in pressureOr, so a point carrying it takes the caller's fallback.
constexpr double kMissingPressure = -1;

double identity(double t) { return t; }
double easeOutQuad(double t) { return t * (2 - t); }
double easeOutCubic(double t) { return (t - 1) * (t - 1) * (t - 1) + 1; }

// The caller reads 0 as "no taper", and a negative number is cut to 0. `true` with size 16 and
// length 10 gives 16, a taper longer than the stroke itself.
double taperDistance(const StrokeEndOptions& end, double size, double total) {
    if (const bool* whole = std::get_if<bool>(&end.taper)) return *whole ? std::max(size, total) : 0;
    return std::max(0.0, std::get<double>(end.taper));
}

}  // namespace

double strokeRadius(double size, double thinning, double pressure, Easing easing) {
    // With the identity, size 16 and thinning 0.5, pressure 0 gives 4, 0.5 gives 8 and 1 gives 12;
    // a negative thinning reverses the effect.
    return size * (easing ? easing : identity)(0.5 - thinning * (0.5 - pressure));
}

double simulatedPressure(double previous, double distance, double size) {
    const double s = std::min(1.0, distance / size);
    const double target = std::min(1.0, 1 - s);
    // The step length sets both target and rate. With size 16 and previous 0.5, a step of 16 gives
    // 0.5 − 0.5 · 0.275 = 0.3625, while a step of 0 changes nothing.
    return std::min(1.0, previous + (target - previous) * (s * 0.275));
}

std::vector<StrokeSample> strokeSamples(std::span<const Sample> input, const StrokeOptions& options) {
    std::vector<StrokeSample> samples;
    if (input.empty()) return samples;
    // The share of the way moved toward each new point: 1 at streamline 0, 0.575 at 0.5, and still
    // 0.15 at 1.
    const double t = 0.15 + (1 - options.streamline) * 0.85;

    // Two points alone would give too few samples to shape the ends; one point needs a partner to point somewhere.
    std::vector<Sample> padded;
    std::span<const Sample> points = input;
    if (input.size() == 2) {
        const Point p0{input[0].x, input[0].y}, p1{input[1].x, input[1].y};
        padded.push_back(input[0]);
        for (int k = 1; k <= 4; ++k) {
            const Point q = lerp(p0, p1, k / 4.0);
            padded.push_back({q[0], q[1], kMissingPressure});
        }
        // `points` only views `padded`, so `padded` must outlive it and must not grow after this.
        points = padded;
    } else if (input.size() == 1) {
        padded = {input[0], {input[0].x + 1, input[0].y + 1, input[0].pressure}};
        points = padded;
    }

    samples.reserve(points.size());
    samples.push_back({{points[0].x, points[0].y}, pressureOr(points[0].pressure, 0.25), {1, 1}, 0, 0});
    double running = 0;
    bool reachedMinimum = false;
    const size_t finalIndex = points.size() - 1;
    for (size_t i = 1; i <= finalIndex; ++i) {
        const Point p{points[i].x, points[i].y};
        const Point previous = samples.back().point;
        const bool isFinal = i == finalIndex;
        const Point candidate = options.last && isFinal ? p : lerp(previous, p, t);
        // A repeated point has no direction: unit() would divide by its zero length.
        if (candidate == previous) continue;
        const double d = dist(candidate, previous);
        // `previous` is the last kept sample, so until the minimum is reached each distance is
        // measured from the first point. With size 16, distances of 4, 7 and 9 sum to 4, 11 and
        // 20, and only the third point is kept.
        running += d;
        if (!isFinal && !reachedMinimum) {
            if (running < options.size) continue;
            reachedMinimum = true;
        }
        samples.push_back({candidate, pressureOr(points[i].pressure, 0.5), unit(sub(previous, candidate)), d, running});
    }
    // The first sample has no predecessor and borrows the next direction. A lone sample, left when
    // all points coincide, gets the zero vector.
    samples[0].vector = samples.size() > 1 ? samples[1].vector : Point{0, 0};
    return samples;
}

std::vector<Point> outlineFromSamples(std::span<const StrokeSample> samples, const StrokeOptions& options) {
    std::vector<Point> outline;
    const double size = options.size;
    // The negated test rejects a NaN size as well.
    if (samples.empty() || !(size > 0)) return outline;

    const size_t n = samples.size();
    const double total = samples.back().runningLength;
    const double taperStart = taperDistance(options.start, size, total);
    const double taperEnd = taperDistance(options.end, size, total);
    const Easing startEasing = options.start.easing ? options.start.easing : easeOutQuad;
    const Easing endEasing = options.end.easing ? options.end.easing : easeOutCubic;
    const double minSpacingSq = (size * options.smoothing) * (size * options.smoothing);

    double previousPressure = samples[0].pressure;
    if (options.simulatePressure) {
        // Settle the simulated pressure over the first samples so the stroke does not start with a blob.
        for (size_t j = 0; j < std::min<size_t>(10, n); ++j)
            previousPressure = (previousPressure + simulatedPressure(previousPressure, samples[j].distance, size)) / 2;
    }
    Point previousVector = samples[0].vector;
    Point previousLeft = samples[0].point;
    Point previousRight = samples[0].point;
    bool afterCorner = false;
    std::vector<Point> left, right;
    left.reserve(n);
    right.reserve(n);
    std::optional<double> firstRadius;
    double radius = 0;

    for (size_t i = 0; i < n; ++i) {
        const StrokeSample& s = samples[i];
        const bool isLast = i == n - 1;
        // The last few units are represented by the final sample alone, so the end cap sits cleanly.
        if (!isLast && total - s.runningLength < 3) continue;

        double pressure = s.pressure;
        // The easing is bypassed here, so constant width is exactly `size` whatever the pressure.
        if (options.thinning == 0) {
            radius = size / 2;
        } else {
            if (options.simulatePressure) pressure = simulatedPressure(previousPressure, s.distance, size);
            radius = strokeRadius(size, options.thinning, pressure, options.easing);
        }
        // Taken before tapering, because the dot for a lone sample needs the full radius. The last
        // sample is never skipped, so this is set whenever there are samples.
        if (!firstRadius) firstRadius = radius;
        // A taper of 0 fails the comparison, which also avoids dividing by it. Five units into a
        // taper of 20, the default start easing gives 0.25 · 1.75 = 0.4375.
        const double ts = s.runningLength < taperStart ? startEasing(s.runningLength / taperStart) : 1;
        const double te = total - s.runningLength < taperEnd ? endEasing((total - s.runningLength) / taperEnd) : 1;
        radius = std::max(0.01, radius * std::min(ts, te));

        const Point nextVector = isLast ? s.vector : samples[i + 1].vector;
        const double nextDot = isLast ? 1 : dot(s.vector, nextVector);
        // Between unit vectors a negative dot means a turn of more than 90°. The corner branch
        // leaves previousVector at the old direction, so without afterCorner the sample after a
        // turn-back would get a second arc.
        const bool isCorner = dot(s.vector, previousVector) < 0 && !afterCorner;
        const bool nextIsCorner = nextDot < 0;
        if (isCorner || nextIsCorner) {
            // A turn-back: sweep half a turn on each side so the ribbon wraps round the tip.
            const Point offset = mul(per(previousVector), radius);
            // Each side ends about where the other began, which is its proper side for the
            // reversed direction.
            for (int k = 0; k <= 13; ++k) {
                const double a = halfTurnAngle * k / 13;
                left.push_back(rotateAround(sub(s.point, offset), s.point, a));
                right.push_back(rotateAround(add(s.point, offset), s.point, -a));
            }
            previousLeft = left.back();
            previousRight = right.back();
            if (nextIsCorner) afterCorner = true;
            continue;
        }
        afterCorner = false;

        // No spacing test here: both sides must reach the final point, where the end cap joins
        // them.
        if (isLast) {
            const Point offset = mul(per(s.vector), radius);
            left.push_back(sub(s.point, offset));
            right.push_back(add(s.point, offset));
            continue;
        }
        // Not normalised on purpose: where the stroke bends the offset shrinks.
        const Point offset = mul(per(lerp(nextVector, s.vector, nextDot)), radius);
        // At a 60° bend nextDot is 0.5, so the blend is the midpoint of two unit vectors and the
        // offset about 0.87 of the radius.
        const Point leftCandidate = sub(s.point, offset);
        // The sides are thinned separately, so `left` and `right` can differ in length and must
        // not be paired by index.
        if (i <= 1 || dist2(leftCandidate, previousLeft) > minSpacingSq) {
            left.push_back(leftCandidate);
            previousLeft = leftCandidate;
        }
        const Point rightCandidate = add(s.point, offset);
        if (i <= 1 || dist2(rightCandidate, previousRight) > minSpacingSq) {
            right.push_back(rightCandidate);
            previousRight = rightCandidate;
        }
        previousPressure = pressure;
        previousVector = s.vector;
    }

    const Point first = samples[0].point;
    const Point lastPoint = n > 1 ? samples.back().point : add(first, {1, 1});
    const bool startTapered = taperStart > 0;
    const bool endTapered = taperEnd > 0;

    if (n == 1) {
        if ((!startTapered && !endTapered) || options.last) {
            const double r = *firstRadius;
            const Point start = add(first, {r / std::numbers::sqrt2, -r / std::numbers::sqrt2});
            outline.reserve(13);
            for (int k = 1; k <= 13; ++k) outline.push_back(rotateAround(start, first, 2 * halfTurnAngle * k / 13));
            return outline;
        }
        // With the zero vector of a lone sample both points fall on the sample itself, so an
        // unfinished tapered dot has no area.
        outline = left;
        outline.insert(outline.end(), right.begin(), right.end());
        return outline;
    }

    // The polygon runs up the left side, round the end, back down the right side and round the
    // start; 29 and 13 are the largest cap sizes.
    outline.reserve(left.size() + right.size() + 29 + 13);
    outline.insert(outline.end(), left.begin(), left.end());

    const Point direction = per(neg(samples.back().vector));
    if (endTapered) {
        outline.push_back(lastPoint);
    } else if (options.end.cap) {
        // Starts at the final left point, with the radius of the last sample. One and a half turns
        // end on the right side, and the non-zero rule fills the overlap.
        const Point s = add(lastPoint, mul(direction, radius));
        for (int k = 1; k <= 29; ++k) outline.push_back(rotateAround(s, lastPoint, 3 * halfTurnAngle * k / 29));
    } else {
        outline.push_back(add(lastPoint, mul(direction, radius)));
        outline.push_back(add(lastPoint, mul(direction, 0.99 * radius)));
        outline.push_back(sub(lastPoint, mul(direction, 0.99 * radius)));
        outline.push_back(sub(lastPoint, mul(direction, radius)));
    }

    outline.insert(outline.end(), right.rbegin(), right.rend());

    if (!startTapered) {
        if (options.start.cap) {
            // Half a turn about the first point leads from the right side back to the left, where
            // the polygon closes.
            for (int k = 1; k <= 13; ++k) outline.push_back(rotateAround(right.front(), first, halfTurnAngle * k / 13));
        } else {
            // `o` spans the full width from right to left, so these points cross the start in that
            // order, bulging to 0.51 at the edges.
            const Point o = sub(left.front(), right.front());
            outline.push_back(sub(first, mul(o, 0.5)));
            outline.push_back(sub(first, mul(o, 0.51)));
            outline.push_back(add(first, mul(o, 0.51)));
            outline.push_back(add(first, mul(o, 0.5)));
        }
    }
    return outline;
}

std::vector<Point> strokeOutline(std::span<const Sample> points, const StrokeOptions& options) {
    const std::vector<StrokeSample> samples = strokeSamples(points, options);
    return outlineFromSamples(samples, options);
}

}  // namespace quorvel
