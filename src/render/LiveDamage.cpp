// Damage of live items between frames.
#include "render/LiveDamage.h"

#include "render/DeviceArea.h"

namespace quorvel {
namespace {
// Samples after which the start of a live stroke no longer changes.
constexpr size_t kSettledSamples = 16;
}  // namespace

QRegion LiveTraces::damage(const std::vector<ItemPtr>& live, const ViewState& view, double dpr) {
    QRect damage;
    QRegion ended;
    std::unordered_map<const Item*, Trace> next;
    for (const auto& item : live) {
        const Bounds whole = computeItemBounds(*item);
        const bool stroke = kindTraits(item->kind).drawn == Drawn::samples && item->points && !item->points->empty();
        Trace trace{toDevice(whole, view, dpr, stroke ? 0 : kOverhang), stroke ? item->points->size() : 0, item};
        auto old = traces_.find(item.get());
        if (old != traces_.end() && stroke && old->second.samples >= kSettledSamples && old->second.samples <= trace.samples) {
            // A growing stroke changes only near its end once its start has settled (the
            // simulated pressure is seeded from the first ten samples): the outline before
            // the last few samples stays as it was drawn.
            const auto& pts = *item->points;
            const size_t from = old->second.samples > 4 ? old->second.samples - 4 : 0;
            damage |= toDevice(samplesBounds(pts, from, pts.size()), view, dpr, strokeReach(*item));
        } else {
            damage |= trace.whole;
            if (old != traces_.end()) damage |= old->second.whole;
        }
        next[item.get()] = trace;
    }
    for (const auto& [item, trace] : traces_) {
        if (next.contains(item)) continue;
        // Ended (committed, or not): wiped where it was drawn.
        if (alongSamples(*trace.item)) {
            ended += alongStroke(*trace.item, view, dpr);
        } else {
            damage |= trace.whole;
        }
    }
    traces_ = std::move(next);
    return ended + damage;
}

QRegion LiveTraces::drawnMoved(QPoint by, const QRect& within) const {
    QRegion out;
    for (const auto& [item, trace] : traces_) out += trace.whole.translated(by) & within;
    return out;
}

}  // namespace quorvel
