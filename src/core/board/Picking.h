// Which item lies under a finger: hit tests on lines, boxes of closed shapes, and the image handles of the hand tool.
#pragma once

#include "core/geom/ViewState.h"
#include "core/geom/ItemCache.h"
#include "core/geom/ItemGeometry.h"

#include <optional>
#include <vector>

namespace quorvel {

inline constexpr double handleSize = 22;
inline constexpr double pickTolerance = 28;
inline constexpr double dragDeadZone = 8;
inline constexpr double minImageWidth = 80;

/// Bounds and shape polylines, built once per committed item object.
class PickCaches {
public:
    explicit PickCaches(BoundsCache& bounds) : bounds_(bounds) {}
    [[nodiscard]] const Bounds& bounds(const ItemPtr& item) { return bounds_.itemBounds(item); }
    [[nodiscard]] const std::vector<std::vector<Point>>& polylines(const ItemPtr& item);

private:
    BoundsCache& bounds_;
    ItemCache<std::vector<std::vector<Point>>> polylines_;
};

/// Picked only on their lines, never inside their box.
[[nodiscard]] bool isThinKind(ItemKind kind);

/// Whether world point (x, y) lies on the item's lines within `tolerance` (plus half its width).
[[nodiscard]] bool hitsItem(const ItemPtr& item, double x, double y, double tolerance, PickCaches& caches);
/// Whether an erase item after position `index` has a sample point covering (x, y).
[[nodiscard]] bool erasedAt(const ItemList& items, size_t index, double x, double y);
/// Whether an eraser of `diameter` moving from `from` to `to` touches the item's drawn lines where
/// they still show (not under a later erase stroke); `index` is the item's place in `items`.
/// Pictures and erase strokes are never touched: a stroke eraser takes ink away, not pictures.
[[nodiscard]] bool eraserTouches(const ItemList& items, size_t index, Point from, Point to, double diameter, PickCaches& caches);
/// Area of the item's bounds, at least 1.
[[nodiscard]] double pickArea(const ItemPtr& item, PickCaches& caches);
/// The item a tap at (x, y) selects: lines beat boxes beat images, the smallest wins.
[[nodiscard]] ItemPtr pickItem(const ItemList& items, double x, double y, double tolerance, PickCaches& caches);

enum class ImageMode { Delete, Resize, Move };
struct ImageHandle {
    ImageMode mode;
    ItemPtr orig;
};
/// The image handle or image under world point p at zoom z (topmost image first).
[[nodiscard]] std::optional<ImageHandle> imageHandleAt(const ItemList& items, Point p, double zoom);

/// A rectangle in logical pixels.
struct ScreenBox {
    double x = 0, y = 0, w = 0, h = 0;
};
/// The item's bounds on screen with a 10-pixel margin.
[[nodiscard]] ScreenBox selectionBoxOf(const Bounds& bounds, const ViewState& view);

}  // namespace quorvel
