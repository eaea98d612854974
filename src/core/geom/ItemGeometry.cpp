// Colour, width, key points, bounds and translation of items.
#include "core/geom/ItemGeometry.h"

#include "core/geom/TextLayout.h"

#include <algorithm>
#include <limits>

namespace quorvel {

std::string_view resolveColor(std::string_view color, const BoardTheme& theme) { return color == "ink" ? std::string_view(theme.ink) : color; }

double drawnWidth(const Item& item) {
    const double scale = kindTraits(item.kind).widthScale;
    return scale == 0 ? 0 : item.size.value_or(0) * scale;
}

namespace {

/// Calls `take(x, y)` for each key point, in place: bounds of a live stroke are taken every frame.
template <class Take>
void forEachKeyPoint(const Item& item, Take&& take) {
    if (kindTraits(item.kind).drawn == Drawn::box) {
        const double x = item.x.value_or(0), y = item.y.value_or(0);
        take(x, y);
        take(x + item.w.value_or(0), y + item.h.value_or(0));
        return;
    }
    if (kindTraits(item.kind).drawn == Drawn::lines) {
        const TextLayout layout = layoutText(item);
        const double x = item.x.value_or(0), y = item.y.value_or(0);
        take(x, y);
        take(x + layout.width, y + layout.lineHeight * static_cast<double>(layout.lines.size()));
        return;
    }
    if (item.points)
        for (const Sample& s : *item.points) take(s.x, s.y);
    if (item.pts)
        for (const Point& p : *item.pts) take(p[0], p[1]);
    for (const auto* p : {&item.v, &item.a, &item.b})
        if (*p) take((**p)[0], (**p)[1]);
}

}  // namespace

std::vector<Point> keyPoints(const Item& item) {
    std::vector<Point> out;
    forEachKeyPoint(item, [&](double x, double y) { out.push_back({x, y}); });
    return out;
}

Bounds computeItemBounds(const Item& item) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    Bounds b{inf, inf, -inf, -inf};
    forEachKeyPoint(item, [&](double x, double y) {
        b.minX = std::min(b.minX, x);
        b.minY = std::min(b.minY, y);
        b.maxX = std::max(b.maxX, x);
        b.maxY = std::max(b.maxY, y);
    });
    if (b.minX > b.maxX) b = Bounds{};  // nothing to span: a stored item missing its points
    // Glyphs may reach a little past their advances (an italic, a wide letter at a line's end).
    const double w = kindTraits(item.kind).drawn == Drawn::lines ? item.size.value_or(0) * kTextOverhang : drawnWidth(item);
    return {b.minX - w, b.minY - w, b.maxX + w, b.maxY + w};
}

std::span<const Bounds> BoundsCache::listItemBounds(const ItemList& items) {
    auto sameFor = [&](const KeptList& kept) {
        const size_t n = std::min(kept.items.size(), items.size());
        size_t i = 0;
        while (i < n && kept.items[i] == items[i]) ++i;
        return i;
    };
    KeptList* from = nullptr;
    size_t same = 0;
    for (KeptList& kept : lists_) {
        const size_t n = sameFor(kept);
        if (n == items.size() && n == kept.items.size()) {
            kept.used = ++uses_;
            return kept.bounds;
        }
        if (n > same || !from) {
            from = &kept;
            same = n;
        }
    }
    std::vector<ItemPtr> held(items.begin(), items.end());
    std::vector<Bounds> bounds;
    bounds.reserve(items.size());
    bounds.insert(bounds.end(), from->bounds.begin(), from->bounds.begin() + static_cast<std::ptrdiff_t>(same));
    for (size_t i = same; i < items.size(); ++i) bounds.push_back(itemBounds(items[i]));
    KeptList& into = *std::min_element(lists_.begin(), lists_.end(), [](const KeptList& a, const KeptList& b) { return a.used < b.used; });
    into = {std::move(held), std::move(bounds), ++uses_};
    return into.bounds;
}

std::optional<Bounds> listBounds(const ItemList& items, BoundsCache& cache) {
    if (items.empty()) return std::nullopt;
    // Seeded with a real item's bounds, since a default Bounds would pull the origin into the
    // union.
    Bounds out = cache.itemBounds(items.front());
    for (const auto& item : items) {
        const Bounds& b = cache.itemBounds(item);
        out.minX = std::min(out.minX, b.minX);
        out.minY = std::min(out.minY, b.minY);
        out.maxX = std::max(out.maxX, b.maxX);
        out.maxY = std::max(out.maxY, b.maxY);
    }
    return out;
}

ItemPtr translateItem(const Item& item, double dx, double dy) {
    auto moved = std::make_shared<Item>(item);
    auto shift = [&](Point& p) { p = {roundTenth(p[0] + dx), roundTenth(p[1] + dy)}; };
    if (kindTraits(item.kind).drawn == Drawn::box) {
        if (moved->x) *moved->x += dx;
        if (moved->y) *moved->y += dy;
        return moved;
    }
    if (kindTraits(item.kind).drawn == Drawn::lines) {
        if (moved->x) moved->x = roundTenth(*moved->x + dx);
        if (moved->y) moved->y = roundTenth(*moved->y + dy);
        return moved;
    }
    if (moved->points)
        for (Sample& s : *moved->points) {
            s.x = roundTenth(s.x + dx);
            s.y = roundTenth(s.y + dy);
        }
    if (moved->pts)
        for (Point& p : *moved->pts) shift(p);
    for (auto* p : {&moved->v, &moved->a, &moved->b})
        if (*p) shift(**p);
    return moved;
}

}  // namespace quorvel
