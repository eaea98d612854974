// Where on a painter's surface a painting can still change pixels, for painters that skip the rest.
#pragma once

#include <QPaintDevice>
#include <QPainter>
#include <QRectF>

#include <cmath>

namespace quorvel {

/// The part of the painter's surface a painting can change, in its logical coordinates, grown by a
/// few device pixels so that antialiasing at its edges is untouched.
[[nodiscard]] inline QRectF paintableArea(const QPainter& painter) {
    const QTransform& t = painter.transform();
    const double scale = std::hypot(t.m11(), t.m12());
    QRectF area = painter.hasClipping() ? painter.clipBoundingRect()
                                         : t.inverted().mapRect(QRectF(0, 0, painter.device()->width(), painter.device()->height()));
    const double grow = 4 / (scale > 0 ? scale : 1);
    return area.adjusted(-grow, -grow, grow, grow);
}

}  // namespace quorvel
