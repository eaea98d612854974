// The fill path of a pen or highlighter item with the board's stroke options, and its per-item cache.
#pragma once

#include "core/model/Document.h"
#include "core/geom/ItemCache.h"
#include "core/geom/OutlinePath.h"
#include "core/geom/StrokeOutline.h"

namespace quorvel {

/// The options the board strokes `item` with: a highlighter three times as wide at constant
/// width, real pressure for the `pen` flag, simulated pressure otherwise; `last` unless live.
[[nodiscard]] StrokeOptions inkStrokeOptions(const Item& item, bool live);

/// The fill path of a pen-like item, computed afresh. An item without points paints nothing.
[[nodiscard]] FillPath inkPath(const Item& item, bool live);

/// Finished strokes' fill paths, computed once per item object. Owned by whoever paints.
class InkPathCache {
public:
    /// The kept path of a committed item; a live item is computed afresh and never kept.
    [[nodiscard]] std::shared_ptr<const FillPath> inkPath(const ItemPtr& item, bool live);
    [[nodiscard]] size_t size() const { return cache_.size(); }

private:
    ItemCache<FillPath> cache_;
};

}  // namespace quorvel
