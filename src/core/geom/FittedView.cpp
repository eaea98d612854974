// Fitting a page into the board's free area.
#include "core/geom/FittedView.h"

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

// The board's zoom limits (BoardInteraction clamps every view into them).
constexpr double kLeast = 0.25;
constexpr double kMost = 4;

}  // namespace

ViewState fittedView(const PageRect& page, SurfaceSize surface, FreeInsets insets, double sharpestZoom) {
    if (!(page.w > 0) || !(page.h > 0) || !(surface.width > 0) || !(surface.height > 0) || !std::isfinite(page.x) ||
        !std::isfinite(page.y))
        return {};
    double left = insets.left + fitMargin, top = insets.top + fitMargin;
    double width = surface.width - insets.left - insets.right - 2 * fitMargin;
    double height = surface.height - insets.top - insets.bottom - 2 * fitMargin;
    if (width < 1 || height < 1) {
        left = top = 0;
        width = surface.width;
        height = surface.height;
    }
    const double most = std::clamp(std::isfinite(sharpestZoom) && sharpestZoom > 0 ? sharpestZoom : 1, kLeast, kMost);
    const double zoom = std::clamp(std::min(width / page.w, height / page.h), kLeast, most);
    // The page's centre on the free area's centre.
    const double cx = left + width / 2, cy = top + height / 2;
    return {page.x + page.w / 2 - cx / zoom, page.y + page.h / 2 - cy / zoom, zoom};
}

}  // namespace quorvel
