// Which item lies under a finger.
#include "core/board/Picking.h"

#include "core/geom/SegmentDistance.h"
#include "core/geom/ShapeGeometry.h"
#include "core/geom/ShapeKindTable.h"

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

// Finds what a world point touches. pickItem() scores the candidates from hitsItem(), erasedAt()
// and the cached bounds, while imageHandleAt() looks at images alone and takes the first match
// from the top. Tolerances arrive in world units, so callers divide pixels by the zoom;
// selectionBoxOf() goes the other way, from world to screen.
double distance(Point a, Point b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

bool nearPolyline(const std::vector<Point>& line, Point p, double reach) {
    // A single point has no segment to measure against, so it is tested as a dot.
    if (line.size() == 1) return distance(line[0], p) <= reach;
    for (size_t i = 1; i < line.size(); ++i)
        if (segmentDistance(p, line[i - 1], line[i]) <= reach) return true;
    return false;
}

}  // namespace

const std::vector<std::vector<Point>>& PickCaches::polylines(const ItemPtr& item) {
    return *polylines_.get(item, [&] {
        const Item& it = *item;
        if (!it.a || !it.b) return std::vector<std::vector<Point>>{};
        return shapePolylines(shapeGeometry(kindName(it.kind), *it.a, *it.b, it.size.value_or(0), 40));
    });
}

bool isThinKind(ItemKind kind) {
    if (kind == ItemKind::pen || kind == ItemKind::highlighter) return true;
    const shapes::ShapeKindRow* row = shapes::findShapeKind(kindName(kind));
    return row && (row->sets & shapes::thinKind);
}

bool hitsItem(const ItemPtr& item, double x, double y, double r, PickCaches& caches) {
    const Bounds& b = caches.bounds(item);
    // Turns away points outside the bounds widened by r before any line is walked.
    if (x < b.minX - r || x > b.maxX + r || y < b.minY - r || y > b.maxY + r) return false;
    const Item& it = *item;
    if (it.kind == ItemKind::image) return true;
    if (it.kind == ItemKind::erase) return false;
    // Half the drawn width is added because lines are stored by their centre: a tolerance of 14
    // and a width of 6 reach 17.
    const double reach = r + drawnWidth(it) / 2;
    const Point p{x, y};
    if (isPenLike(it)) {
        if (!it.points) return false;
        std::vector<Point> line;
        line.reserve(it.points->size());
        for (const Sample& s : *it.points) line.push_back({s.x, s.y});
        return nearPolyline(line, p, reach);
    }
    if (it.kind == ItemKind::polygon) {
        if (!it.pts || it.pts->empty()) return false;
        std::vector<Point> line = *it.pts;
        // Repeats the first corner at the end, so the closing edge can be hit too.
        line.push_back(line.front());
        return nearPolyline(line, p, reach);
    }
    if (it.kind == ItemKind::angle) {
        if (!it.a || !it.v || !it.b) return false;
        return nearPolyline({*it.a, *it.v, *it.b}, p, reach);
    }
    for (const auto& line : caches.polylines(item))
        if (nearPolyline(line, p, reach)) return true;
    return false;
}

bool erasedAt(const ItemList& items, size_t index, double x, double y) {
    // Only later positions count: an erase item covers what was in the list before it, and items
    // added afterwards stay whole.
    for (size_t j = index + 1; j < items.size(); ++j) {
        const Item& e = *items[j];
        if (e.kind != ItemKind::erase || !e.points) continue;
        const double h = e.size.value_or(0) / 2;
        for (const Sample& s : *e.points)
            if (std::abs(s.x - x) <= h && std::abs(s.y - y) <= h && std::hypot(s.x - x, s.y - y) <= h) return true;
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
        if (item->kind == ItemKind::erase) continue;
        const bool image = item->kind == ItemKind::image;
        // An erased spot no longer counts as line, though a closed shape can still be picked there
        // through its box. Erase items don't affect images.
        const bool onLine = hitsItem(item, x, y, r, caches) && (image || !erasedAt(items, k, x, y));
        bool inBox = false;
        if (!onLine && !isThinKind(item->kind)) {
            const Bounds& b = caches.bounds(item);
            inBox = x >= b.minX - r / 2 && x <= b.maxX + r / 2 && y >= b.minY - r / 2 && y <= b.maxY + r / 2;
        }
        if (!onLine && !inBox) continue;
        const double cls = image ? 2 : onLine ? 0 : 1;
        // The class outweighs the area: a line hit with area 90000 scores 90000, a box hit with
        // area 400 scores 1e12 + 400, so the line wins.
        const double score = cls * 1e12 + pickArea(item, caches);
        // The walk runs from the top down, so with the strict comparison the upper of two equal
        // scores wins.
        if (!best || score < bestScore) {
            best = item;
            bestScore = score;
        }
    }
    return best;
}

std::optional<ImageHandle> imageHandleAt(const ItemList& items, Point p, double zoom) {
    // At zoom 1 this is 19.8 units, and the badge reaches 21.78. The badge is tested first, so it
    // wins where it overlaps the resize corner of a small image.
    const double o = 0.9 * handleSize / zoom;
    for (size_t k = items.size(); k-- > 0;) {
        const ItemPtr& item = items[k];
        if (item->kind != ItemKind::image) continue;
        const double x = item->x.value_or(0), y = item->y.value_or(0), w = item->w.value_or(0), h = item->h.value_or(0);
        if (distance(p, {x + w, y}) <= 1.1 * o) return ImageHandle{ImageMode::Delete, item};
        if (distance(p, {x + w, y + h}) <= o) return ImageHandle{ImageMode::Resize, item};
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
