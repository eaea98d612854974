// Which item lies under a finger.
#include "core/board/Picking.h"

#include "core/geom/SegmentDistance.h"
#include "core/geom/ShapeGeometry.h"
#include "core/geom/Vector.h"

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

bool nearPolyline(const std::vector<Point>& line, Point p, double reach) {
    if (line.size() == 1) return vec::dist(line[0], p) <= reach;
    for (size_t i = 1; i < line.size(); ++i)
        if (segmentDistance(p, line[i - 1], line[i]) <= reach) return true;
    return false;
}

}  // namespace

const std::vector<std::vector<Point>>& PickCaches::polylines(const ItemPtr& item) {
    return *polylines_.get(item, [&] {
        const Item& it = *item;
        if (!it.a || !it.b) return std::vector<std::vector<Point>>{};
        return shapePolylines(shapeGeometry(it.kind, *it.a, *it.b, it.size.value_or(0), 40));
    });
}

bool isThinKind(ItemKind kind) { return kindTraits(kind).pick == Pick::lines; }

bool hitsItem(const ItemPtr& item, double x, double y, double r, PickCaches& caches) {
    const Bounds& b = caches.bounds(item);
    if (x < b.minX - r || x > b.maxX + r || y < b.minY - r || y > b.maxY + r) return false;
    const Item& it = *item;
    const ItemKindRow& kind = kindTraits(it.kind);
    if (kind.pick == Pick::box) return true;
    if (kind.pick == Pick::never) return false;
    const double reach = r + drawnWidth(it) / 2;
    const Point p{x, y};
    switch (kind.drawn) {
        case Drawn::samples: {
            if (!it.points) return false;
            std::vector<Point> line;
            line.reserve(it.points->size());
            for (const Sample& s : *it.points) line.push_back({s.x, s.y});
            return nearPolyline(line, p, reach);
        }
        case Drawn::vertices: {
            if (!it.pts || it.pts->empty()) return false;
            std::vector<Point> line = *it.pts;
            line.push_back(line.front());
            return nearPolyline(line, p, reach);
        }
        case Drawn::vertex:
            if (!it.a || !it.v || !it.b) return false;
            return nearPolyline({*it.a, *it.v, *it.b}, p, reach);
        case Drawn::lines: return true;  // its box is all line
        case Drawn::twoPoints:
        case Drawn::box:
        case Drawn::nothing: break;
    }
    for (const auto& line : caches.polylines(item))
        if (nearPolyline(line, p, reach)) return true;
    return false;
}

bool erasedAt(const ItemList& items, size_t index, double x, double y) {
    for (size_t j = index + 1; j < items.size(); ++j) {
        const Item& e = *items[j];
        if (!kindTraits(e.kind).erases || !e.points) continue;
        const double h = e.size.value_or(0) / 2;
        for (const Sample& s : *e.points)
            if (std::abs(s.x - x) <= h && std::abs(s.y - y) <= h && std::hypot(s.x - x, s.y - y) <= h) return true;
    }
    return false;
}

bool eraserTouches(const ItemList& items, size_t index, Point from, Point to, double diameter, PickCaches& caches) {
    const ItemPtr& item = items[index];
    const Pick pick = kindTraits(item->kind).pick;
    if (pick == Pick::never || pick == Pick::box) return false;
    const double r = diameter / 2;
    if (!(r > 0)) return false;
    const Bounds& b = caches.bounds(item);
    if (std::max(from[0], to[0]) < b.minX - r || std::min(from[0], to[0]) > b.maxX + r || std::max(from[1], to[1]) < b.minY - r ||
        std::min(from[1], to[1]) > b.maxY + r)
        return false;
    // Discs a quarter of the eraser's radius apart cover all but a sliver of the band its path sweeps.
    const int steps = std::max(1, static_cast<int>(std::ceil(vec::dist(from, to) / (r / 4))));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double x = from[0] + (to[0] - from[0]) * t, y = from[1] + (to[1] - from[1]) * t;
        if (hitsItem(item, x, y, r, caches) && !erasedAt(items, index, x, y)) return true;
    }
    return false;
}

double pickArea(const ItemPtr& item, PickCaches& caches) {
    const Bounds& b = caches.bounds(item);
    // The floor of 1 gives flat bounds, such as those of a level line, a usable area.
    return std::max(1.0, (b.maxX - b.minX) * (b.maxY - b.minY));
}

ItemPtr pickItem(const ItemList& items, double x, double y, double r, PickCaches& caches) {
    ItemPtr best;
    double bestScore = 0;
    for (size_t k = items.size(); k-- > 0;) {
        const ItemPtr& item = items[k];
        const Pick pick = kindTraits(item->kind).pick;
        if (pick == Pick::never) continue;
        const bool anywhere = pick == Pick::box;
        const bool onLine = hitsItem(item, x, y, r, caches) && (anywhere || !erasedAt(items, k, x, y));
        bool inBox = false;
        if (!onLine && pick != Pick::lines) {
            const Bounds& b = caches.bounds(item);
            inBox = x >= b.minX - r / 2 && x <= b.maxX + r / 2 && y >= b.minY - r / 2 && y <= b.maxY + r / 2;
        }
        if (!onLine && !inBox) continue;
        const double cls = anywhere ? 2 : onLine ? 0 : 1;
        const double score = cls * 1e12 + pickArea(item, caches);
        if (!best || score < bestScore) {
            best = item;
            bestScore = score;
        }
    }
    return best;
}

std::optional<ImageHandle> imageHandleAt(const ItemList& items, Point p, double zoom) {
    const double o = 0.9 * handleSize / zoom;
    for (size_t k = items.size(); k-- > 0;) {
        const ItemPtr& item = items[k];
        if (kindTraits(item->kind).drawn != Drawn::box) continue;
        const double x = item->x.value_or(0), y = item->y.value_or(0), w = item->w.value_or(0), h = item->h.value_or(0);
        if (vec::dist(p, {x + w, y}) <= 1.1 * o) return ImageHandle{ImageMode::Delete, item};
        if (vec::dist(p, {x + w, y + h}) <= o) return ImageHandle{ImageMode::Resize, item};
        if (x <= p[0] && p[0] <= x + w && y <= p[1] && p[1] <= y + h) return ImageHandle{ImageMode::Move, item};
    }
    return std::nullopt;
}

ScreenBox selectionBoxOf(const Bounds& b, const ViewState& view) {
    // At zoom 2 with the view's x at 50, bounds from 100 to 200 give x 90 and width 220.
    return {(b.minX - view.x) * view.zoom - 10, (b.minY - view.y) * view.zoom - 10, (b.maxX - b.minX) * view.zoom + 20,
            (b.maxY - b.minY) * view.zoom + 20};
}

}  // namespace quorvel
