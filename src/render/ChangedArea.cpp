// What a change of the items repaints of the kept layers.
#include "render/ChangedArea.h"

#include "render/DeviceArea.h"

#include <algorithm>
#include <span>
#include <unordered_set>

namespace quorvel {

std::optional<ItemsChangeArea> changedArea(const ItemList& wasAll, const ItemList& isAll, const ViewState& view, double dpr,
                                           const QRect& all, BoundsCache& bounds) {
    // A change is mostly one run of items: a stroke appended, undone, deleted or moved. What
    // both lists share before and after it is the same, and is not hashed.
    size_t head = 0, tail = 0;
    while (head < wasAll.size() && head < isAll.size() && wasAll[head] == isAll[head]) ++head;
    while (tail < wasAll.size() - head && tail < isAll.size() - head && wasAll[wasAll.size() - 1 - tail] == isAll[isAll.size() - 1 - tail])
        ++tail;
    const std::span<const ItemPtr> was(wasAll.data() + head, wasAll.size() - head - tail);
    const std::span<const ItemPtr> is(isAll.data() + head, isAll.size() - head - tail);
    const bool appended = was.empty() && tail == 0 &&
                          std::none_of(is.begin(), is.end(), [](const ItemPtr& i) { return kindTraits(i->kind).layer == Layer::base; });
    std::unordered_set<const Item*> before, after;
    before.reserve(was.size());
    after.reserve(is.size());
    for (const auto& item : was) before.insert(item.get());
    for (const auto& item : is) after.insert(item.get());
    QRegion area;
    double covered = 0;
    const double most = 0.5 * all.width() * all.height();
    auto add = [&](const ItemPtr& item) {
        if (appended && alongSamples(*item)) {
            // Only painted on: along itself, however few rectangles that takes.
            const QRegion along = alongStroke(*item, view, dpr) & all;
            area += along;
            for (const QRect& r : along) covered += double(r.width()) * r.height();
            return covered <= 4 * most;
        }
        // Strokes, erase strokes and pictures paint only within their bounds; shapes' labels reach beyond.
        const bool bare = kindTraits(item->kind).reach == Reach::bounds;
        const QRect r = toDevice(bounds.itemBounds(item), view, dpr, bare ? 0 : kOverhang) & all;
        if (r.isEmpty()) return true;
        area += r;
        covered += double(r.width()) * r.height();
        return covered <= 4 * most;  // overlaps counted more than once: the true area is asked at the end
    };
    // The items both lists hold must stand in the same order: an erase stroke cuts only what
    // lies before it.
    size_t j = 0;
    for (const auto& item : was) {
        if (!after.contains(item.get())) {
            if (!add(item)) return std::nullopt;
            continue;
        }
        while (j < is.size() && !before.contains(is[j].get())) {
            if (!add(is[j])) return std::nullopt;
            ++j;
        }
        if (j == is.size() || is[j] != item) return std::nullopt;
        ++j;
    }
    for (; j < is.size(); ++j)
        if (!add(is[j])) return std::nullopt;
    double size = 0;
    for (const QRect& r : area) size += double(r.width()) * r.height();
    if (size > most) return std::nullopt;
    ItemsChangeArea change{coarse(area), std::nullopt};
    if (appended) change.appendedFrom = head;
    return change;
}

}  // namespace quorvel
