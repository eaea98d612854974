// The fill path of an ink stroke: the outline polygon smoothed into quadratic segments.
#pragma once

#include "core/model/Document.h"

#include <span>
#include <vector>

namespace quorvel {

struct QuadSegment {
    Point control{};
    Point end{};
    bool operator==(const QuadSegment&) const = default;
};

/// Move to `start`, the quadratic segments in order, then a straight close back to `start`.
/// Filled with the non-zero rule. An empty path (no segments) paints nothing.
struct FillPath {
    Point start{};
    std::vector<QuadSegment> quads;
    [[nodiscard]] bool empty() const { return quads.empty(); }
};

/// Quadratic segments through the midpoints of the outline's edges, each point of the
/// outline serving as a control point. Fewer than 2 points give an empty path.
[[nodiscard]] FillPath smoothOutlinePath(std::span<const Point> outline);

}  // namespace quorvel
