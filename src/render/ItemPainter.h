// Painting one item in world units, with the per-item results that must not be rebuilt every frame.
#pragma once

#include "core/geom/ItemCache.h"
#include "core/geom/ShapeGeometry.h"
#include "core/geom/ItemGeometry.h"
#include "render/OutlineFill.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cstddef>
#include <limits>
#include <string>

namespace quorvel {

class ImageSource;

/// Bounds, finished ink outlines and shape drawing lists, each built once per committed item
/// object. One per painter of a board (the board view, an export).
struct RenderCaches {
    /// Off for a one-time picture: each stroke is painted once or twice, and keeping every
    /// outline of a large note would cost more memory than the picture itself.
    bool keepInkPaths = true;
    BoundsCache bounds;
    ItemCache<GridOutline> inkPolygons;
    ItemCache<ShapeGeometry> shapes;
    /// Erase strokes' outlines, as the eraser's round pen strokes them.
    ItemCache<QPainterPath> eraseOutlines;
    /// The same, flattened, for filling a layer's pixels directly.
    ItemCache<Outline> eraseFills;

    /// `absorb` takes from these only what they built since it last did (see `ItemCache::recordBuilt`).
    void recordBuilt() {
        inkPolygons.recordBuilt();
        shapes.recordBuilt();
        eraseOutlines.recordBuilt();
        eraseFills.recordBuilt();
    }

    /// Takes the outlines and drawing lists `other` built and this lacks, at most `most` of each
    /// kind from a recording one (see `ItemCache::absorb`); true when nothing is left.
    bool absorb(RenderCaches& other, size_t most = std::numeric_limits<size_t>::max()) {
        bool done = inkPolygons.absorb(other.inkPolygons, most);
        done = shapes.absorb(other.shapes, most) && done;
        done = eraseOutlines.absorb(other.eraseOutlines, most) && done;
        return eraseFills.absorb(other.eraseFills, most) && done;
    }
};

/// A highlighter stroke's opacity: ink under it shows through.
inline constexpr double kHighlighterOpacity = 0.32;

/// The flattened fill outline of a committed pen-like item (non-zero rule), with every point as
/// it was computed (the kept ones are within a tiny step of these).
[[nodiscard]] QPolygonF inkFillPolygon(const ItemPtr& item);

/// Builds and keeps what painting the committed `item` into a layer would (its bounds, its
/// outline, its shape's geometry), without painting it: ahead, for a note about to be shown.
void prepareItem(const ItemPtr& item, RenderCaches& caches);

/// Paints `item` with the painter's current (world) transform. `live` marks an item still
/// being drawn: nothing of it is cached. Erase items cut what lies under them on this surface.
/// With `direct`, the pixels of the layer the painter paints on, committed strokes are filled
/// there without the painter (the same coverage, a fraction of the time).
void paintItem(QPainter& painter, const ItemPtr& item, Theme theme, bool live, RenderCaches& caches, ImageSource& images,
               DirectFill* direct = nullptr);

/// An image item's picture in its rectangle, or the grey placeholder while it is not decoded.
void paintImage(QPainter& painter, const Item& item, ImageSource& images);

}  // namespace quorvel
