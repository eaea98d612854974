// The board's stroke options per item, and the cache of finished strokes' paths.
#include "core/geom/InkPath.h"

#include "core/geom/ItemSize.h"

namespace quorvel {

StrokeOptions inkStrokeOptions(const Item& item, bool live) {
    const bool highlighter = item.kind == ItemKind::highlighter;
    const bool realPressure = item.pen.value_or(false);
    StrokeOptions o;
    o.size = itemSize(item) * (highlighter ? 3 : 1);
    o.thinning = highlighter ? 0 : realPressure ? 0.6 : 0.45;
    o.smoothing = 0.55;
    o.streamline = 0.45;
    o.simulatePressure = !realPressure && !highlighter;
    o.last = !live;
    return o;
}

FillPath inkPath(const Item& item, bool live) {
    if (!item.points) return {};
    const StrokeOptions options = inkStrokeOptions(item, live);
    if (!item.pointPairs) return smoothOutlinePath(strokeOutline(*item.points, options));
    // Stored as [x, y] pairs: no sample has a pressure, so the outline's own defaults apply.
    std::vector<Sample> samples(*item.points);
    for (Sample& s : samples) s.pressure = -1;
    return smoothOutlinePath(strokeOutline(samples, options));
}

std::shared_ptr<const FillPath> InkPathCache::inkPath(const ItemPtr& item, bool live) {
    if (live) return std::make_shared<const FillPath>(quorvel::inkPath(*item, true));
    return cache_.get(item, [&] { return quorvel::inkPath(*item, false); });
}

}  // namespace quorvel
