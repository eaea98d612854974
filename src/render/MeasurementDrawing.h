// Painting measurement annotations and angle items with QPainter.
//
//   MeasureStyle style{"cm", QColor(theme.ink), QColor(theme.board)};
//   drawMeasurements(painter, *item, itemColour, style);
#pragma once

#include "core/model/Document.h"
#include "core/geom/MeasurementMarks.h"

#include <QColor>
#include <QPainter>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel {

/// What measurement drawing needs: the unit id, the theme's ink (label text) and board (label background).
struct MeasureStyle {
    std::string unit = "cm";
    QColor ink;
    QColor board;
};

/// A rounded pill in `board` at 0.88 opacity centred on (x, y), the text in `ink` centred in it.
void drawLabelPill(QPainter& painter, double x, double y, std::string_view text, const MeasureStyle& style, double fontSize);

/// A pill beside p → q: on its left, or on the side away from `reference`.
void drawEdgeLabel(QPainter& painter, Point p, Point q, std::string_view text, const MeasureStyle& style, double fontSize,
                   double size, std::optional<Point> reference);

/// A square corner for a right angle, else an arc inside the angle and a pill with whole degrees.
void drawAngleMark(QPainter& painter, Point v, Point p, Point q, const QColor& colour, const MeasureStyle& style,
                   double fontSize, double maxRadius = 34);

/// Dash 3·width, gap 2.5·width.
void drawDashedLine(QPainter& painter, Point p, Point q, const QColor& colour, double width);

void drawCentreDot(QPainter& painter, Point c, const QColor& colour, double radius);

/// Side lengths outside the polygon, then corner angles (for at most 8 corners).
void drawPolygonMeasurements(QPainter& painter, std::span<const Point> vertices, const QColor& colour,
                             const MeasureStyle& style, double fontSize, double size);

/// One mark of an annotation.
void drawMeasureMark(QPainter& painter, const MeasureMark& mark, const QColor& colour, const MeasureStyle& style);

/// The whole annotation of one item; items without one draw nothing.
void drawMeasurements(QPainter& painter, const Item& item, const QColor& colour, const MeasureStyle& style);

/// The open polyline a → v → b of an `angle` item at its size, round caps and joins.
void drawAngleItem(QPainter& painter, const Item& item, const QColor& colour);

}  // namespace quorvel
