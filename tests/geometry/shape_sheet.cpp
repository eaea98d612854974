// Writes a PNG sheet of every shape kind with its measurements, plus an angle, a polygon and ink, for looking at.
//
//   shape_sheet /tmp/shapes.png [light|chalk]
#include "render/InkDrawing.h"
#include "core/geom/InkPath.h"
#include "render/MeasurementDrawing.h"
#include "core/geom/ShapeCatalogue.h"
#include "render/ShapeDrawing.h"
#include "core/geom/ShapeGeometry.h"
#include "core/model/Theme.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <string>

using namespace quorvel;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const char* out = argc > 1 ? argv[1] : "/tmp/shapes.png";
    const BoardTheme& theme = boardTheme(argc > 2 ? parseTheme(argv[2]).value_or(Theme::light) : Theme::light);
    const MeasureStyle style{"cm", QColor(theme.ink), QColor(theme.board)};
    const QColor colours[] = {QColor(theme.ink), QColor("#2563eb"), QColor("#dc2626"), QColor("#16a34a")};

    constexpr int columns = 6, cellW = 320, cellH = 300;
    const int rows = (static_cast<int>(shapeKinds().size()) + 3 + columns - 1) / columns;
    QImage image(columns * cellW, rows * cellH, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(theme.board));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    int cell = 0;
    auto origin = [&](int index) { return Point{(index % columns) * cellW + 40.0, (index / columns) * cellH + 40.0}; };
    auto caption = [&](int index, const std::string& text) {
        const Point o = origin(index);
        p.setPen(QColor(theme.ink));
        p.drawText(QPointF(o[0] - 30, o[1] - 22), QString::fromStdString(text));
    };
    for (std::string_view kind : shapeKinds()) {
        const Point o = origin(cell);
        const QColor colour = colours[cell % 4];
        Item item;
        item.kind = parseItemKind(kind);
        item.size = 3;
        item.a = o;
        item.b = Point{o[0] + 220, o[1] + 180};
        if (isLineKind(kind)) item.b = Point{o[0] + 220, o[1] + 120};
        if (kind == "square" || kind == "circle" || kind == "cube" || kind == "sphere") item.b = Point{o[0] + 180, o[1] + 180};
        if (kind == "semicircle") item.b = Point{o[0] + 220, o[1] + 110};
        if (kind == "angle") {
            item.v = Point{o[0] + 20, o[1] + 180};
            item.a = Point{o[0] + 240, o[1] + 180};
            item.b = Point{o[0] + 120, o[1] + 20};
            drawAngleItem(p, item, colour);
        } else {
            drawShapeGeometry(p, shapeGeometry(parseItemKind(kind), *item.a, *item.b, 3), colour, 3);
        }
        drawMeasurements(p, item, colour, style);
        caption(cell, shapeLabel(kind));
        ++cell;
    }

    // A recognised quadrilateral, and ink of the three kinds of stroke.
    Item polygon;
    polygon.kind = ItemKind::polygon;
    polygon.size = 3;
    const Point o = origin(cell);
    polygon.pts = std::vector<Point>{{o[0], o[1] + 40}, {o[0] + 200, o[1]}, {o[0] + 230, o[1] + 170}, {o[0] + 20, o[1] + 200}};
    {
        QPainterPath outline;
        outline.moveTo((*polygon.pts)[0][0], (*polygon.pts)[0][1]);
        for (const Point& pt : *polygon.pts) outline.lineTo(pt[0], pt[1]);
        outline.closeSubpath();
        p.setPen(QPen(colours[1], 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(outline);
        drawMeasurements(p, polygon, colours[1], style);
        caption(cell++, "polygon");
    }
    const Point ink = origin(cell);
    const char* kinds[] = {"pen", "pen", "highlighter"};
    for (int s = 0; s < 3; ++s) {
        Item stroke;
        stroke.kind = parseItemKind(kinds[s]);
        stroke.size = 6;
        stroke.pen = s == 1;
        std::vector<Sample> pts;
        for (int i = 0; i <= 60; ++i) {
            const double t = i / 60.0;
            pts.push_back({ink[0] + 220 * t, ink[1] + 30 + 60 * s + 20 * std::sin(t * 9), s == 1 ? t : 0.5});
        }
        stroke.points = pts;
        p.save();
        if (s == 2) p.setOpacity(0.32);
        fillInkPath(p, inkPath(stroke, false), colours[s + 1]);
        p.restore();
    }
    caption(cell++, "ink: simulated, pen pressure, highlighter");
    const Point dots = origin(cell);
    Item dot;
    dot.kind = ItemKind::pen;
    dot.size = 12;
    dot.points = std::vector<Sample>{{dots[0] + 40, dots[1] + 60, 0.5}};
    fillInkPath(p, inkPath(dot, false), colours[0]);
    Item turn;
    turn.kind = ItemKind::pen;
    turn.size = 12;
    std::vector<Sample> back;
    for (int i = 0; i <= 20; ++i) back.push_back({dots[0] + 80 + 6.0 * i, dots[1] + 60, 0.5});
    for (int i = 20; i >= 0; --i) back.push_back({dots[0] + 80 + 6.0 * i, dots[1] + 62 + 4.0 * (20 - i), 0.5});
    turn.points = back;
    fillInkPath(p, inkPath(turn, false), colours[1]);
    caption(cell++, "dot and turn-back");
    p.end();

    if (!image.save(QString::fromLocal8Bit(out))) {
        std::fprintf(stderr, "shape_sheet: could not write %s\n", out);
        return 1;
    }
    std::printf("%s\n", out);
    return 0;
}
