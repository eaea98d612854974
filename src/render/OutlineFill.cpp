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

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
/// `v` to the nearest whole number, in one instruction where there is one.
inline int nearest(double v) {
#ifdef __SSE2__
    return _mm_cvtsd_si32(_mm_set_sd(v));
#else
    return static_cast<int>(std::lrint(v));
#endif
}
inline int fixed(double v) { return nearest(v * kOne); }

/// Where `v` lies in row `y`, in whole units: what an edge spans in a row is the difference of
/// two of these, so the pieces of a chain of edges add up to what its ends span, exactly.
inline int inRow(double v, int y) { return fixed(std::clamp(v - y, 0.0, 1.0)); }

/// Adds a piece of an edge within one row, from x `a` to `b` (both in [0, width]), `d` the
/// signed height it spans, to the row's cells: in all, exactly `whole`.
inline void addToRow(int* row, double a, double b, double d, int whole) {
    const double x0 = std::min(a, b), x1 = std::max(a, b);
    const int i0 = static_cast<int>(x0), i1 = static_cast<int>(x1);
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

    /// An edge wholly left of the columns painted: it winds all of them by what it spans in
    /// each row, as its cells would sum to.
    void carryEdge(double ay, double by) const {
        const int low = std::max(0, floorInt(std::min(ay, by))), high = std::min(height, ceilInt(std::max(ay, by)));
        for (int y = low; y < high; ++y) carry[y] += inRow(by, y) - inRow(ay, y);
    }

    /// An edge in [0, width] across; only the rows in [0, height) are kept.
    void add(double ax, double ay, double bx, double by) const {
        if (ay == by || (ay <= 0 && by <= 0) || (ay >= height && by >= height)) return;
        if (std::min(ax, bx) >= to) {
            *beyond = true;  // it winds nothing painted
            return;
        }
        if (std::max(ax, bx) < from) return carryEdge(ay, by);
        const double dir = ay < by ? 1 : -1;
        const int sign = ay < by ? 1 : -1;
        if (ay > by) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        const double dxdy = (bx - ax) / (by - ay), w = width;
        int y = std::max(0, floorInt(ay));
        const int end = std::min(height, ceilInt(by));
        double top = std::max<double>(y, ay);
        double xa = std::clamp(ax + (top - ay) * dxdy, 0.0, w);
        for (int* row = cells + static_cast<qsizetype>(y) * stride; y < end; ++y, row += stride) {
            const double bottom = std::min<double>(y + 1, by);
            const double xb = std::clamp(ax + (bottom - ay) * dxdy, 0.0, w);
            addToRow(row, xa, xb, dir * (bottom - top), sign * (fixed(bottom - y) - fixed(top - y)));  // inRow, within the row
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

GridOutline::GridOutline(const QPolygonF& polygon) {
    if (polygon.isEmpty()) return;
    const QRectF box = polygon.boundingRect();
    int exponent = 0;
    std::frexp(std::max(box.width(), box.height()), &exponent);  // the extent < 2^exponent
    step_ = std::ldexp(1.0, exponent - 30);
    if (!(step_ > 0) || !std::isfinite(step_)) step_ = 1;  // nothing finite
    // The corner on the grid of steps itself: a point that lies on it (sums of few powers of two,
    // as outlines of round figures have, often exactly where rounding to the pixel grid ties)
    // is kept exactly, so no tie tips the other way.
    auto onGrid = [&](double v) {
        const double g = std::floor(v / step_) * step_;
        return std::isfinite(g) ? g : v;
    };
    left_ = onGrid(box.left());
    top_ = onGrid(box.top());
    points_.resize(static_cast<size_t>(polygon.size()));  // exactly: kept as long as the item lives
    // At most 2^30 + 1 steps from the corner; NaN, which no outline should hold, to the corner.
    auto steps = [&](double v, double from) {
        const double s = std::nearbyint((v - from) / step_);
        return s > 0 ? static_cast<std::int32_t>(std::min(s, 2147483647.0)) : 0;
    };
    for (size_t i = 0; i < points_.size(); ++i) {
        const QPointF& p = polygon[static_cast<qsizetype>(i)];
        points_[i] = {steps(p.x(), left_), steps(p.y(), top_)};
    }
}

bool DirectFill::fill(std::span<const QPointF> points, std::span<const int> ends, const QRectF& bounds, const QTransform& transform,
                      QRgb colour, FillBlend blend) {
    return fillPoints(points, ends, bounds, transform, colour, blend);
}

bool DirectFill::fill(const GridOutline& outline, const QRectF& bounds, const QTransform& transform, QRgb colour, FillBlend blend) {
    const int ends[] = {static_cast<int>(outline.size())};
    return fillPoints(outline, ends, bounds, transform, colour, blend);
}

template <class Points>
bool DirectFill::fillPoints(const Points& points, std::span<const int> ends, const QRectF& bounds, const QTransform& transform,
                            QRgb colour, FillBlend blend) {
    if (transform.type() > QTransform::TxScale || transform.m11() <= 0 || transform.m22() <= 0) return false;
    const double sx = transform.m11(), sy = transform.m22(), dx = transform.dx(), dy = transform.dy();
    const double left = sx * bounds.left() + dx, right = sx * bounds.right() + dx;
    const double top = sy * bounds.top() + dy, bottom = sy * bounds.bottom() + dy;
    if (!(std::abs(left) < kFar && std::abs(right) < kFar && std::abs(top) < kFar && std::abs(bottom) < kFar)) return false;  // NaN too
    // The cells reach two pixels past the bounds: what antialiasing touches, with room to spare.
    const int left0 = floorInt(left) - 2, width = ceilInt(right) + 2 - left0;
    if (width > kWidest) return false;
    const int x0 = std::max(clip_.left(), left0), x1 = std::min(clip_.right() + 1, left0 + width);
    const int y0 = std::max(clip_.top(), floorInt(top) - 2), y1 = std::min(clip_.bottom() + 1, ceilInt(bottom) + 2);
    if (x0 >= x1 || y0 >= y1) return true;

    // On the painter's grid of 1/64 pixel, so that both cover a pixel alike; kept in range
    // should a point lie outside the bounds it was given.
    auto device = [](double v) { return nearest((v > -kFar ? std::min(v, kFar) : -kFar) * 64) / 64.0; };
    // Points wholly left of the painted columns, right of them, above or below the rows: an edge
    // between two right, two above or two below winds nothing painted, and a chain of edges
    // between left ones winds the columns as one edge between its ends would. What a pan strip
    // at the screen's edge paints is mostly such chains.
    const double leftOf = (x0 - 1 - dx) / sx, rightOf = (x1 + 1 - dx) / sx;
    enum : int { kLeft = 1, kRight = 2, kAbove = 4, kBelow = 8 };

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
        const double above = (band - 1 - dy) / sy, below = (band + area.height + 1 - dy) / sy;
        const bool whole = x0 == left0 && x1 == left0 + width && band == y0 && area.height == y1 - y0;
        auto where = [&](const QPointF& p) {
            if (whole) return 0;
            return (p.x() < leftOf ? kLeft : 0) | (p.x() > rightOf ? kRight : 0) | (p.y() < above ? kAbove : 0) | (p.y() > below ? kBelow : 0);
        };
        auto x = [&](const QPointF& p) { return device(sx * p.x() + dx) - left0; };
        auto y = [&](const QPointF& p) { return device(sy * p.y() + dy) - band; };
        int from = 0;
        for (const int end : ends) {
            if (end - from >= 2) {
                int chain = -1;  // where a chain of edges between left points began
                int was = where(points[from]);
                int mapped = -1;  // the point whose device position is (mx, my)
                double mx = 0, my = 0;
                for (int i = from; i < end; ++i) {
                    const int j = i + 1 < end ? i + 1 : from;
                    const int is = where(points[j]), both = was & is;
                    was = is;
                    if (both & kLeft) {
                        if (chain < 0) chain = i;
                        continue;
                    }
                    if (chain >= 0) {
                        area.carryEdge(y(points[chain]), y(points[i]));
                        chain = -1;
                    }
                    if (both & kRight) {
                        beyond = true;
                    } else if (!(both & (kAbove | kBelow))) {
                        const double ax = mapped == i ? mx : x(points[i]), ay = mapped == i ? my : y(points[i]);
                        mx = x(points[j]);
                        my = y(points[j]);
                        mapped = j;
                        area.add(ax, ay, mx, my);
                    }
                }
                if (chain >= 0) area.carryEdge(y(points[chain]), y(points[from]));
            }
            from = end;
        }
        blendRows(area, bits_, stride_, band, left0, colour, blend);
    }
    return true;
}

}  // namespace quorvel
