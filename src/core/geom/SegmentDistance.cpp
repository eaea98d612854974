// Point-to-segment distance by clamped projection.
#include "core/geom/SegmentDistance.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

// Takes the closest point of the segment as a + t·(b − a); holding t within 0 … 1 makes points
// beyond an end measure to that end.
double segmentDistance(Point p, Point a, Point b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double lengthSq = dx * dx + dy * dy;
    double t = 0;
    if (lengthSq != 0) t = std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / lengthSq, 0.0, 1.0);
    return std::hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy));
}

}  // namespace quorvel
