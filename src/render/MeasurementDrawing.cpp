// Painting pills, edge labels, angle marks, dashed radii and centre dots.
#include "render/MeasurementDrawing.h"

#include "core/geom/ItemSize.h"
#include "render/PainterText.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QPen>

#include <numbers>
#include <variant>

namespace quorvel {

namespace {

// Angle shapes carry radians while QPainterPath's arc calls take degrees, so π/2 becomes 90.
constexpr double kDegrees = 180 / std::numbers::pi;

QPointF qpoint(Point p) { return {p[0], p[1]}; }

}  // namespace

// Sizes the pill from the measured text, then paints background and text under one save and
// restore, so callers keep their pen, brush, font and opacity. At font size 20 the pill is 27 high
// with ends of radius 13.5, and 7 wider than the text on either side.
void drawLabelPill(QPainter& painter, double x, double y, std::string_view text, const MeasureStyle& style, double fontSize) {
    painter.save();
    const QString label = toQString(text);
    const QFont font = boardFont(painter, fontSize, labelFamilies());
    // Measured against the painter's own device, because the same font can have other metrics on a
    // PDF page than on an image.
    const QFontMetricsF metrics(font, painter.device());
    const double width = metrics.horizontalAdvance(label) + 0.7 * fontSize;
    const double height = 1.35 * fontSize;
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.board);
    // Scaling the current opacity keeps a fade set by the caller: at 0.5 the pill is painted at
    // 0.44 and its text at 0.5.
    const double opacity = painter.opacity();
    painter.setOpacity(opacity * 0.88);  // the pill only, not its text
    painter.drawRoundedRect(QRectF(x - width / 2, y - height / 2, width, height), height / 2, height / 2);
    painter.setOpacity(opacity);
    painter.setFont(font);
    painter.setPen(QPen(style.ink));
    // The text's vertical middle (of its em box) sits a little below the pill's centre.
    const double middle = y + 0.04 * fontSize;
    // y grows downwards, so the baseline lies below the middle by half of ascent minus descent.
    // With ascent 18 and descent 6 it is 6 below, and the text spans 12 either way.
    const double baseline = middle + (metrics.ascent() - metrics.descent()) / 2;
    drawBaselineText(painter, x, baseline, label, TextAlign::center);
    painter.restore();
}

void drawEdgeLabel(QPainter& painter, Point p, Point q, std::string_view text, const MeasureStyle& style, double fontSize,
                   double size, std::optional<Point> reference) {
    // Must place the label as the EdgeLabelMark case of drawMeasureMark does, or the same edge
    // would be labelled in two different spots.
    const Point at = edgeLabelPosition(EdgeLabelMark{p, q, std::string(text), fontSize, size, reference});
    drawLabelPill(painter, at[0], at[1], text, style, fontSize);
}

void drawAngleMark(QPainter& painter, Point v, Point p, Point q, const QColor& colour, const MeasureStyle& style,
                   double fontSize, double maxRadius) {
    const AngleMarkShape shape = angleMarkShape(AngleMark{v, p, q, fontSize, maxRadius});
    painter.save();
    painter.setPen(QPen(colour, shape.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath figure;
    if (shape.right) {
        figure.moveTo(qpoint(shape.square[0]));
        figure.lineTo(qpoint(shape.square[1]));
        figure.lineTo(qpoint(shape.square[2]));
    } else {
        const double r = shape.radius;
        const QRectF box(v[0] - r, v[1] - r, 2 * r, 2 * r);
        // Qt counts positive arc angles anticlockwise on screen, the shape clockwise, hence the
        // minus signs: start 0 and sweep π/2 run from the right down to the bottom. Without
        // arcMoveTo, arcTo would first draw a line from the path's origin to the arc.
        figure.arcMoveTo(box, -shape.startAngle * kDegrees);
        figure.arcTo(box, -shape.startAngle * kDegrees, -shape.sweep * kDegrees);
    }
    painter.drawPath(figure);
    painter.restore();
    // Painted after the arc, so the pill covers it where they overlap; a right angle gets no text.
    if (!shape.right) drawLabelPill(painter, shape.labelAt[0], shape.labelAt[1], shape.text, style, fontSize);
}

void drawDashedLine(QPainter& painter, Point p, Point q, const QColor& colour, double width) {
    painter.save();
    // Flat caps keep the dash lengths true. At width 2 a dash is 6 and a gap 5; round caps would
    // lengthen each dash to 8 and shrink the gap to 3.
    QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    // Qt's dash pattern is in pen widths: 3·width and 2.5·width are 3 and 2.5.
    pen.setDashPattern({3, 2.5});
    painter.setPen(pen);
    painter.drawLine(qpoint(p), qpoint(q));
    painter.restore();
}

void drawCentreDot(QPainter& painter, Point c, const QColor& colour, double radius) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(qpoint(c), radius, radius);
    painter.restore();
}

// Picks the drawing by the mark's type through std::visit, which needs a call operator for every
// alternative, so a new kind of mark has to be handled here before this compiles.
void drawMeasureMark(QPainter& painter, const MeasureMark& mark, const QColor& colour, const MeasureStyle& style) {
    struct Painter {
        QPainter& painter;
        const QColor& colour;
        const MeasureStyle& style;
        void operator()(const DotMark& m) const { drawCentreDot(painter, m.centre, colour, m.radius); }
        void operator()(const DashedLineMark& m) const { drawDashedLine(painter, m.p, m.q, colour, m.width); }
        void operator()(const PillMark& m) const { drawLabelPill(painter, m.at[0], m.at[1], m.text, style, m.fontSize); }
        void operator()(const EdgeLabelMark& m) const {
            const Point at = edgeLabelPosition(m);
            drawLabelPill(painter, at[0], at[1], m.text, style, m.fontSize);
        }
        void operator()(const AngleMark& m) const { drawAngleMark(painter, m.v, m.p, m.q, colour, style, m.fontSize, m.maxRadius); }
    };
    std::visit(Painter{painter, colour, style}, mark);
}

void drawPolygonMeasurements(QPainter& painter, std::span<const Point> vertices, const QColor& colour,
                             const MeasureStyle& style, double fontSize, double size) {
    for (const MeasureMark& mark : polygonMarks(vertices, style.unit, fontSize, size)) drawMeasureMark(painter, mark, colour, style);
}

// Draws in the painter's current transform and clip. The PDF page sets world units and cuts out
// erased areas before calling this.
void drawMeasurements(QPainter& painter, const Item& item, const QColor& colour, const MeasureStyle& style) {
    for (const MeasureMark& mark : measurementMarks(item, style.unit)) drawMeasureMark(painter, mark, colour, style);
}

void drawAngleItem(QPainter& painter, const Item& item, const QColor& colour) {
    // Has to come before the points are dereferenced below; an item lacking any of the three draws
    // nothing.
    if (!item.v || !item.a || !item.b) return;
    painter.save();
    // Round joins like every other stroke on the board.
    painter.setPen(QPen(colour, itemSize(item), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // With a brush set, drawPath would also fill the triangle between the arms.
    painter.setBrush(Qt::NoBrush);
    // One path through the vertex, so the pen joins the arms there instead of capping two separate
    // lines.
    QPainterPath figure(qpoint(*item.a));
    figure.lineTo(qpoint(*item.v));
    figure.lineTo(qpoint(*item.b));
    painter.drawPath(figure);
    painter.restore();
}

}  // namespace quorvel
