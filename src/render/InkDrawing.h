// An ink stroke's fill path as a QPainterPath.
#pragma once

#include "core/geom/OutlinePath.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>

namespace quorvel {

/// The fill path with the non-zero (winding) fill rule, so overlapping cap and corner turns fill solid.
[[nodiscard]] QPainterPath toPainterPath(const FillPath& path);

/// Fills the path in `colour`; an empty path paints nothing.
void fillInkPath(QPainter& painter, const FillPath& path, const QColor& colour);

}  // namespace quorvel
