// What the board asks of an item again and again: its colour, width, key points, bounds, and a moved copy.
#pragma once

#include "core/model/Document.h"
#include "core/geom/ItemCache.h"
#include "core/model/Theme.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

struct Bounds {
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
    bool operator==(const Bounds&) const = default;
};

/// The world rectangle a view shows; touching counts as inside.
[[nodiscard]] inline bool outside(const Bounds& b, double left, double top, double right, double bottom) {
    return b.maxX < left || b.minX > right || b.maxY < top || b.minY > bottom;
}

/// "ink" gives the theme's ink colour; any other colour is itself. Nothing is copied: it is asked
/// for every item of every frame. The answer lives as long as `color` and the theme.
[[nodiscard]] std::string_view resolveColor(std::string_view color, const BoardTheme& theme);

/// How wide an item's marks are: 0 for images, three times the size for a highlighter.
[[nodiscard]] double drawnWidth(const Item& item);

/// The points that span an item.
[[nodiscard]] std::vector<Point> keyPoints(const Item& item);

/// Key points grown by the drawn width on every side; an item without points is one point at 0, 0.
[[nodiscard]] Bounds computeItemBounds(const Item& item);

/// Bounds kept per committed item object. Never pass a live item.
class BoundsCache {
public:
    [[nodiscard]] const Bounds& itemBounds(const ItemPtr& item) { return *cache_.get(item, [&] { return computeItemBounds(*item); }); }

    /// The bounds of every item of `items`, index for index: a walk that tests each item of a
    /// large note against a small area reads them in one run instead of looking each up. The
    /// last few lists are kept; a list that begins as a kept one (a stroke added or undone)
    /// looks up only the rest. Valid until the next call.
    [[nodiscard]] std::span<const Bounds> listItemBounds(const ItemList& items);

private:
    struct KeptList {
        std::vector<ItemPtr> items;  // held, so that no address in it is reused while kept
        std::vector<Bounds> bounds;
        unsigned used = 0;
    };
    static constexpr size_t kKeptLists = 3;

    ItemCache<Bounds> cache_;
    std::array<KeptList, kKeptLists> lists_;
    unsigned uses_ = 0;
};

/// Union of the items' bounds (erase items included); nothing for an empty list.
[[nodiscard]] std::optional<Bounds> listBounds(const ItemList& items, BoundsCache& cache);

/// A copy moved by (dx, dy): coordinates rounded to 0.1, except an image's x and y.
[[nodiscard]] ItemPtr translateItem(const Item& item, double dx, double dy);

}  // namespace quorvel
