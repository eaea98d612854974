// The device area a commit changed: where the kept layers can be painted afresh with the same
// pixels as whole layers, when only a note's items changed.
#pragma once

#include "core/geom/ItemGeometry.h"
#include "core/geom/ViewState.h"

#include <QRect>
#include <QRegion>

#include <cstddef>
#include <optional>

namespace quorvel {

struct ItemsChangeArea {
    QRegion area;
    /// Set when items were only appended (no base-layer item among them): the layers can go on
    /// being painted from this index, as a whole frame paints them one after another.
    std::optional<size_t> appendedFrom;
};

/// The device area of `all` (the frame at `view` and `dpr`) that the changed items of `was` →
/// `is` cover (a stroke ended, an undo, a delete, a move, an erase). Nothing when the items both
/// lists hold are not in the same order, or when the area is so large that painting the layers
/// afresh costs as much. Bounds come from `bounds`.
[[nodiscard]] std::optional<ItemsChangeArea> changedArea(const ItemList& was, const ItemList& is, const ViewState& view, double dpr,
                                                         const QRect& all, BoundsCache& bounds);

}  // namespace quorvel
