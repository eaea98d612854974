// Stroking shape drawing lists: figures one by one, dashes in world units, texts on their baselines.
#include "render/ShapeDrawing.h"

#include "render/PainterText.h"

#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <numbers>

namespace quorvel {

namespace {

constexpr double kDegrees = 180 / std::numbers::pi;

QPen shapePen(const QColor& colour, double width, bool dashed) {
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (dashed) {
        // Qt measures dash patterns in pen widths; the board's are in world units.
        const double unit = width > 0 ? width : 1;
        pen.setDashPattern({std::max(6.0, 2.4 * width) / unit, std::max(5.0, 2.0 * width) / unit});
    }
    return pen;
}

}  // namespace

void drawShapeGeometry(QPainter& painter, const ShapeGeometry& geometry, const QColor& colour, double width) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    for (const GeometryPath& path : geometry.paths) {
        if (path.pts.empty()) continue;
        QPainterPath figure(QPointF(path.pts[0][0], path.pts[0][1]));
        for (size_t i = 1; i < path.pts.size(); ++i) figure.lineTo(path.pts[i][0], path.pts[i][1]);
        if (path.closed) figure.closeSubpath();
        painter.setPen(shapePen(colour, width, path.dashed));
        painter.drawPath(figure);
    }
    for (const GeometryArc& arc : geometry.arcs) {
        // A zero radius would draw nothing at all; a hair-thin ellipse still shows the stroke's caps.
        const double rx = std::max(0.1, arc.rx), ry = std::max(0.1, arc.ry);
        const QRectF box(arc.cx - rx, arc.cy - ry, 2 * rx, 2 * ry);
        // Qt turns counter-clockwise for positive angles; the board's angles turn clockwise on screen.
        QPainterPath figure;
        figure.arcMoveTo(box, -arc.start * kDegrees);
        figure.arcTo(box, -arc.start * kDegrees, -(arc.end - arc.start) * kDegrees);
        painter.setPen(shapePen(colour, width, arc.dashed));
        painter.drawPath(figure);
    }
    if (!geometry.texts.empty()) {
        painter.setPen(QPen(colour));
        painter.setFont(boardFont(painter, std::max(16.0, 3 * width), shapeTextFamilies()));
        for (const GeometryText& text : geometry.texts) drawBaselineText(painter, text.x, text.y, toQString(text.text), text.align);
    }
    painter.restore();
}

}  // namespace quorvel
