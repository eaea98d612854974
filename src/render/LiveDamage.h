// Where live items (a stroke being drawn, a shape being dragged) changed the frame since the last one.
#pragma once

#include "core/geom/ViewState.h"
#include "core/model/Document.h"

#include <QPoint>
#include <QRect>
#include <QRegion>

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace quorvel {

/// What the last frame drew of live items, in device pixels, to repaint where they were. Owned
/// by the compositor, on its owner's thread.
class LiveTraces {
public:
    /// Where `live` (at `view` and `dpr`) changed the frame since the last call; an item no longer
    /// live is wiped where it was drawn.
    [[nodiscard]] QRegion damage(const std::vector<ItemPtr>& live, const ViewState& view, double dpr);
    /// Where live items were drawn, moved by `by` and cut to `within`.
    [[nodiscard]] QRegion drawnMoved(QPoint by, const QRect& within) const;
    /// Forgets them: the whole frame is composed afresh.
    void clear() { traces_.clear(); }

private:
    struct Trace {
        QRect whole;
        size_t samples = 0;
        ItemPtr item;  // held for one frame after it ends, to wipe it along itself
    };
    std::unordered_map<const Item*, Trace> traces_;
};

}  // namespace quorvel
