// Distance from a point to a segment, shared by recognition, bounds and hit testing.
#pragma once

#include "core/model/Document.h"

namespace quorvel {

/// Distance from p to the segment a–b by clamped projection; a zero-length segment
/// measures to a.
[[nodiscard]] double segmentDistance(Point p, Point a, Point b);

}  // namespace quorvel
