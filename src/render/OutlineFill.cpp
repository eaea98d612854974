// Filling committed outlines straight into a layer's pixels.
//
// Each pixel's coverage is the exact area of it the outline encloses, under the non-zero rule:
// every edge adds, to the cells of the rows it crosses, how much of each cell lies to its right,
// signed by its direction, and a running sum along each row gives the winding area of every
// pixel. QPainter's antialiased fill takes its coverage the same way; doing it here saves its
// per-fill setup, its sorted cell lists and the hand-over of large fills to other threads, which
// were most of a frame.
#include "render/OutlineFill.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel {
namespace {

// Beyond this many device pixels from the origin, points go to QPainter, which clips them first.
constexpr double kFar = 1 << 22;
// Wider outlines (a long stroke far zoomed in) go to QPainter too; the choice depends on the
// outline alone, so a tile and the whole frame make the same one.
constexpr int kWidest = 16384;
// The cells kept at a time: 4 MB.
constexpr int kCells = 1 << 20;

// Plain conversions: the C library's floor and round are calls here, and these run per point.
inline int floorInt(double v) {
    const int i = static_cast<int>(v);
    return i - (v < i);
}
inline int ceilInt(double v) {
    const int i = static_cast<int>(v);
    return i + (v > i);
}

/// x · a / 255 per channel, rounded, as Qt's raster engine multiplies premultiplied pixels.
inline uint byteMul(uint x, uint a) {
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

/// An antiderivative of the part of a cell right of a vertical line at `u` from the cell's left side.
inline double rightOf(double u) { return u <= 0 ? u : u >= 1 ? 0.5 : u - u * u / 2; }

// Coverage in whole units of 1/65536: sums in whole numbers come out the same in any order and
// grouping, so an edge wholly left of the area painted may count as one number per row.
constexpr double kOne = 65536;
inline int fixed(double v) { return floorInt(v * kOne + 0.5); }

/// Adds a piece of an edge within one row, from x `a` to `b` (both in [0, width]), `d` the
/// signed height it spans, to the row's cells: in all, exactly `fixed(d)`.
inline void addToRow(int* row, double a, double b, double d) {
    const double x0 = std::min(a, b), x1 = std::max(a, b);
    const int i0 = static_cast<int>(x0), i1 = static_cast<int>(x1);
    const int whole = fixed(d);
    if (i0 == i1 || x1 - x0 < 1e-9) {
        const int left = fixed(d * (1 - ((x0 + x1) / 2 - i0)));
        row[i0] += left;
        row[i0 + 1] += whole - left;
        return;
    }
    const double s = 1 / (x1 - x0);
    int before = 0;  // what the cells so far hold of it
    for (int i = i0; i <= i1; ++i) {
        const int covered = fixed(d * s * (rightOf(x1 - i) - rightOf(x0 - i)));
        row[i] += covered - before;
        before = covered;
    }
    row[i1 + 1] += whole - before;
}

constexpr int kUntouched[2] = {std::numeric_limits<int>::max(), -1};

struct Cells {
    int* cells;
    int stride;  // width + 2: the edges' last cells, never summed
    int width, height;
    int from, to;  // the columns painted
    int* reach;    // per row, the first and last cell an edge touched, or kUntouched
    int* carry;    // per row, the winding of edges wholly left of `from`
    bool* beyond;  // whether an edge wholly right of `to` was left out

    /// An edge in [0, width] across; only the rows in [0, height) are kept.
    void add(double ax, double ay, double bx, double by) const {
        double dir = 1;
        if (ay > by) {
            std::swap(ax, bx);
            std::swap(ay, by);
            dir = -1;
        }
        if (ay == by || by <= 0 || ay >= height) return;
        if (std::min(ax, bx) >= to) {
            *beyond = true;  // it winds nothing painted
            return;
        }
        const bool left = std::max(ax, bx) <= from;
        const double dxdy = (bx - ax) / (by - ay), w = width;
        int y = std::max(0, floorInt(ay));
        const int end = std::min(height, ceilInt(by));
        double top = std::max<double>(y, ay);
        double xa = std::clamp(ax + (top - ay) * dxdy, 0.0, w);
        for (int* row = cells + static_cast<qsizetype>(y) * stride; y < end; ++y, row += stride) {
            const double bottom = std::min<double>(y + 1, by);
            if (left) {
                carry[y] += fixed(dir * (bottom - top));
                top = bottom;
                continue;
            }
            const double xb = std::clamp(ax + (bottom - ay) * dxdy, 0.0, w);
            addToRow(row, xa, xb, dir * (bottom - top));
            int* r = reach + 2 * y;
            r[0] = std::min(r[0], static_cast<int>(std::min(xa, xb)));
            r[1] = std::max(r[1], static_cast<int>(std::max(xa, xb)) + 1);
            top = bottom;
            xa = xb;
        }
    }
};

/// Sums the rows of `area` and blends its columns [from, to) into the layer at (left, top).
void blendRows(const Cells& area, uchar* bits, qsizetype bytesPerLine, int top, int left, QRgb colour, FillBlend blend) {
    const uint alpha = qAlpha(colour);
    for (int y = 0; y < area.height; ++y) {
        int* row = area.cells + static_cast<qsizetype>(y) * area.stride;
        auto* pixels = reinterpret_cast<uint*>(bits + static_cast<qsizetype>(top + y) * bytesPerLine) + left;
        int* r = area.reach + 2 * y;
        const int first = r[0], touched = r[1];
        int winding = area.carry[y];
        r[0] = kUntouched[0];
        r[1] = kUntouched[1];
        area.carry[y] = 0;
        if (touched < first && winding == 0) continue;
        // Cells left of what edges touched hold nothing; right of it, unless an edge was left out
        // there, the row's winding is back at zero.
        int x = area.from;
        if (touched >= first) {
            for (int i = first; i < area.from; ++i) winding += row[i];
            if (winding == 0) x = std::max(x, first);  // nothing wound before the first touched cell
        }
        const int end = *area.beyond || touched < first ? area.to : std::min(area.to, touched);
        for (; x < end; ++x) {
            if (x >= first && x <= touched) winding += row[x];
            const int covered = std::abs(winding);
            const uint c = covered >= kOne ? 255 : static_cast<uint>(covered >> 8);
            if (c == 0) continue;
            uint& p = pixels[x];
            if (blend == FillBlend::cut) {
                p = byteMul(p, 255 - c);
            } else if (c == 255 && alpha == 255) {
                p = colour;
            } else {
                const uint src = c == 255 ? colour : byteMul(colour, c);
                p = src + byteMul(p, 255 - qAlpha(src));
            }
        }
        if (touched >= first) std::fill(row + first, row + touched + 1, 0);
    }
}

}  // namespace

std::optional<DirectFill> DirectFill::of(QImage& layer, QRect clip) {
    if (layer.format() != QImage::Format_ARGB32_Premultiplied) return std::nullopt;
    return DirectFill(layer.bits(), layer.bytesPerLine(), clip & layer.rect());
}

bool DirectFill::fill(std::span<const QPointF> points, std::span<const int> ends, const QTransform& transform, QRgb colour, FillBlend blend) {
    const QTransform& t = transform;
    if (t.type() > QTransform::TxShear) return false;
    mapped_.resize(points.size());
    double left = kFar, top = kFar, right = -kFar, bottom = -kFar;
    for (size_t i = 0; i < points.size(); ++i) {
        const double x = t.m11() * points[i].x() + t.m21() * points[i].y() + t.dx();
        const double y = t.m12() * points[i].x() + t.m22() * points[i].y() + t.dy();
        if (!(std::abs(x) < kFar && std::abs(y) < kFar)) return false;  // NaN too
        // On the painter's grid of 1/64 pixel, so that both cover a pixel alike.
        const QPointF p(floorInt(x * 64 + 0.5) / 64.0, floorInt(y * 64 + 0.5) / 64.0);
        mapped_[i] = p;
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    // Each row is summed from the outline's own left side, wherever the clip begins, so a pixel
    // comes out the same in a tile, a strip or the whole frame.
    const int left0 = floorInt(left), width = ceilInt(right) - left0;
    if (width > kWidest) return false;
    const int x0 = std::max(clip_.left(), left0), x1 = std::min(clip_.right() + 1, left0 + width);
    const int y0 = std::max(clip_.top(), floorInt(top)), y1 = std::min(clip_.bottom() + 1, ceilInt(bottom));
    if (x0 >= x1 || y0 >= y1) return true;

    // In bands of rows, so that the cells of a large outline stay small.
    const int stride = width + 2, bandRows = std::min(y1 - y0, std::max(1, kCells / stride));
    const size_t needed = static_cast<size_t>(stride) * bandRows;
    if (cells_.size() < needed) cells_.resize(needed);  // all zero between fills
    if (carry_.size() < static_cast<size_t>(bandRows)) carry_.resize(bandRows);
    while (reach_.size() < 2 * static_cast<size_t>(bandRows)) reach_.insert(reach_.end(), std::begin(kUntouched), std::end(kUntouched));
    for (int band = y0; band < y1; band += bandRows) {
        bool beyond = false;
        const Cells area{cells_.data(), stride, width, std::min(bandRows, y1 - band), x0 - left0, x1 - left0,
                         reach_.data(),  carry_.data(), &beyond};
        int from = 0;
        for (const int end : ends) {
            for (int i = from; i < end; ++i) {
                const QPointF a = mapped_[i], b = mapped_[i + 1 < end ? i + 1 : from];
                area.add(a.x() - left0, a.y() - band, b.x() - left0, b.y() - band);
            }
            from = end;
        }
        blendRows(area, bits_, stride_, band, left0, colour, blend);
    }
    return true;
}

}  // namespace quorvel
