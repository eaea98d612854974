// Where items lie on the frame, in device pixels: what the compositor's parts repaint around.
#pragma once

#include "core/geom/ItemGeometry.h"
#include "core/geom/ViewState.h"

#include <QRect>
#include <QRegion>

#include <cstddef>
#include <vector>

namespace quorvel {

/// Labels and arrowheads reach this far beyond an item's bounds (world units).
inline constexpr double kOverhang = 80;

/// `b` grown by `grow` world units, in device pixels of view `v` at `dpr`, with two pixels to spare.
[[nodiscard]] QRect toDevice(const Bounds& b, const ViewState& v, double dpr, double grow);

/// The bounds of samples [from, to) of a stroke.
[[nodiscard]] Bounds samplesBounds(const std::vector<Sample>& pts, size_t from, size_t to);

/// How far beyond its samples a stroke's outline may reach (world units), with room to spare.
[[nodiscard]] double strokeReach(const Item& item);

/// Whether `item` paints only along its samples: a stroke, a highlighter or an erase stroke.
[[nodiscard]] bool alongSamples(const Item& item);

/// A stroke's device area as rectangles along it, each around a run of samples grown by more
/// than its outline reaches: a long stroke's bounding box can be most of the view, its outline a
/// sliver of it.
[[nodiscard]] QRegion alongStroke(const Item& item, const ViewState& v, double dpr);

/// `area` as few rectangles: a region of many overlapping ones is cut into hundreds of strips, and
/// every rectangle composed or painted costs its own painters. Where it has many, each strip of 64
/// rows becomes the bounding box of what it holds.
[[nodiscard]] QRegion coarse(const QRegion& area);

}  // namespace quorvel
