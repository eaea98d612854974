// The view that shows a whole page (a worksheet, a large picture) inside the part of the board no panel covers.
//
//   const ViewState view = fittedView({0, 0, 794, 1123}, {1920, 1080}, {148, 0, 0, 84}, 2);
#pragma once

#include "core/geom/ViewState.h"

namespace quorvel {

/// A rectangle in world units.
struct PageRect {
    double x = 0, y = 0, w = 0, h = 0;
};

/// The board surface's size in logical pixels.
struct SurfaceSize {
    double width = 0, height = 0;
};

/// How far the panels reach into the surface from each edge, in logical pixels.
struct FreeInsets {
    double left = 0, top = 0, right = 0, bottom = 0;
};

/// Logical pixels kept clear between the page and the free area's edges.
inline constexpr double fitMargin = 24;

/// The view at which `page` is as large as fits in the free area less `fitMargin` on every side,
/// centred there. The zoom stays within the board's limits and at most `sharpestZoom` (a
/// picture's pixels per world unit, beyond which it would only blur). A free area with no room
/// left (a tiny window) takes the whole surface instead; a page of no size gives the origin view.
[[nodiscard]] ViewState fittedView(const PageRect& page, SurfaceSize surface, FreeInsets insets, double sharpestZoom);

}  // namespace quorvel
