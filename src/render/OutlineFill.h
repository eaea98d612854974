// Filling committed outlines straight into a layer's pixels, without QPainter's rasteriser.
#pragma once

#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QTransform>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorvel {

/// Closed outlines to fill with the non-zero rule: `points`, cut into outlines that end before
/// each of `ends` (each closed back to its first point).
struct Outline {
    std::vector<QPointF> points;
    std::vector<int> ends;
};

/// One closed outline kept for as long as its item lives, at half a QPolygonF's size: each point a
/// pair of 32-bit steps from a corner on the grid at or just above left of the outline, a step being
/// the smallest power of two that spans the outline in 2^30 of them. A point lies within 2^-31 of
/// the outline's extent of where it was built, and exactly there when it is on the grid (as points
/// of round figures are, often just where rounding to the 1/64 pixel both fills work on ties), so
/// the direct fill's pixels come out as from the points it was made from.
class GridOutline {
public:
    GridOutline() = default;
    explicit GridOutline(const QPolygonF& polygon);

    [[nodiscard]] size_t size() const { return points_.size(); }
    [[nodiscard]] QPointF operator[](size_t i) const {
        return {left_ + points_[i].x * step_, top_ + points_[i].y * step_};
    }

private:
    struct Step {
        std::int32_t x, y;
    };
    double left_ = 0, top_ = 0, step_ = 1;
    std::vector<Step> points_;
};

/// How a fill meets what the layer holds.
enum class FillBlend {
    over,  ///< the colour over the layer
    cut,   ///< the layer's pixels taken away, as far as the outline covers them
};

/// A premultiplied ARGB32 layer being painted, and the device rectangle this painting may change.
/// Holds the scratch of its fills: one per painting thread, never shared.
class DirectFill {
public:
    /// Null when `layer` is not premultiplied ARGB32. Takes the pixels before a painter is opened on it.
    [[nodiscard]] static std::optional<DirectFill> of(QImage& layer, QRect clip);

    /// Fills the outlines that end before each of `ends` in `points`, which lie within `bounds`,
    /// mapped by `transform` (scaling and moving only), with `colour` (premultiplied) or cutting
    /// the layer. Coverage is each pixel's exact area, as QPainter's antialiased fill takes it,
    /// and a pixel comes out the same whatever the clip. Answers false, having painted nothing,
    /// for what it does not take: a rotated or mirrored transform, or bounds so far away or so
    /// wide that the painter's own clipping must handle them.
    bool fill(std::span<const QPointF> points, std::span<const int> ends, const QRectF& bounds, const QTransform& transform, QRgb colour,
              FillBlend blend);
    /// The same for one kept outline.
    bool fill(const GridOutline& outline, const QRectF& bounds, const QTransform& transform, QRgb colour, FillBlend blend);

private:
    DirectFill(uchar* bits, qsizetype stride, QRect clip) : bits_(bits), stride_(stride), clip_(clip) {}
    template <class Points>
    bool fillPoints(const Points& points, std::span<const int> ends, const QRectF& bounds, const QTransform& transform, QRgb colour,
                    FillBlend blend);

    uchar* bits_;
    qsizetype stride_;
    QRect clip_;
    std::vector<int> cells_;
    std::vector<int> reach_;
    std::vector<int> carry_;
};

}  // namespace quorvel
