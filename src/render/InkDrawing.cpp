// Converting and filling ink fill paths.
#include "render/InkDrawing.h"

namespace quorvel {

QPainterPath toPainterPath(const FillPath& path) {
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    if (path.empty()) return out;
    out.reserve(static_cast<int>(path.quads.size() * 3 + 2));
    out.moveTo(path.start[0], path.start[1]);
    for (const QuadSegment& q : path.quads) out.quadTo(q.control[0], q.control[1], q.end[0], q.end[1]);
    out.closeSubpath();
    return out;
}

void fillInkPath(QPainter& painter, const FillPath& path, const QColor& colour) {
    if (path.empty()) return;
    painter.fillPath(toPainterPath(path), colour);
}

}  // namespace quorvel
