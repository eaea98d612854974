// An ink stroke's fill path as a QPainterPath.
#pragma once

#include "core/geom/OutlinePath.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace quorvel {

/// The fill path with the non-zero (winding) fill rule, so overlapping cap and corner turns fill solid.
[[nodiscard]] QPainterPath toPainterPath(const FillPath& path);

/// The fill path flattened into one closed polygon, its curves cut as finely as at `fineness` device
/// pixels per unit: the points `toPainterPath(path).toFillPolygon` gives at that scale, mapped back,
/// without building the path and its copies.
[[nodiscard]] QPolygonF flattenedFillPath(const FillPath& path, double fineness);

/// Fills the path in `colour`; an empty path paints nothing.
void fillInkPath(QPainter& painter, const FillPath& path, const QColor& colour);

}  // namespace quorvel
