// Device areas of items, strokes and regions.
#include "render/DeviceArea.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

QRect toDevice(const Bounds& b, const ViewState& v, double dpr, double grow) {
    const double k = v.zoom * dpr;
    const double x0 = (b.minX - grow - v.x) * k, y0 = (b.minY - grow - v.y) * k;
    const double x1 = (b.maxX + grow - v.x) * k, y1 = (b.maxY + grow - v.y) * k;
    return QRect(QPoint(int(std::floor(x0)) - 2, int(std::floor(y0)) - 2), QPoint(int(std::ceil(x1)) + 2, int(std::ceil(y1)) + 2));
}

Bounds samplesBounds(const std::vector<Sample>& pts, size_t from, size_t to) {
    Bounds b{pts[from].x, pts[from].y, pts[from].x, pts[from].y};
    for (size_t i = from; i < to; ++i) {
        b.minX = std::min(b.minX, pts[i].x);
        b.minY = std::min(b.minY, pts[i].y);
        b.maxX = std::max(b.maxX, pts[i].x);
        b.maxY = std::max(b.maxY, pts[i].y);
    }
    return b;
}

double strokeReach(const Item& item) { return drawnWidth(item) * 1.5 + 1; }

bool alongSamples(const Item& item) { return kindTraits(item.kind).drawn == Drawn::samples && item.points && item.points->size() > 1; }

QRegion alongStroke(const Item& item, const ViewState& v, double dpr) {
    constexpr size_t kRun = 16;
    const auto& pts = *item.points;
    QRegion out;
    for (size_t from = 0; from + 1 < pts.size(); from += kRun)  // each run shares its last sample with the next
        out += toDevice(samplesBounds(pts, from, std::min(pts.size(), from + kRun + 1)), v, dpr, strokeReach(item));
    return out;
}

QRegion coarse(const QRegion& area) {
    if (area.rectCount() <= 16) return area;
    constexpr int kStrip = 64;
    const QRect bounds = area.boundingRect();
    QRegion out;
    for (int top = bounds.top() - bounds.top() % kStrip; top <= bounds.bottom(); top += kStrip)
        out += (area & QRect(bounds.left(), top, bounds.width(), kStrip)).boundingRect();
    return out;
}

}  // namespace quorvel
