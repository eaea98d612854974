// The toolbar's line icons.
#include "app/shell/Icons.h"

#include "core/base/NumberText.h"
#include "core/geom/ShapeIcons.h"
#include "core/geom/ShapeKindTable.h"

#include <QPainter>
#include <QTransform>

#include <charconv>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <utility>

namespace quorvel {
namespace {

using Pts = std::initializer_list<QPointF>;

// Draws icons as stroked lines: a name leads to geometry in a 24-unit box, and the geometry is
// then fitted to the rectangle asked for. The table pairs each name with a small builder that puts
// points into a QPainterPath; the lookup runs all builders once, on first use, and hands out
// copies. Shape kinds take a parallel way, with their geometry parsed from text and a dashed flag
// kept for each stroke. Painting maps the path into the target box first and strokes it
// afterwards, with a pen scaled by the box's width, so coordinates and line widths here are in box
// units, not pixels.
void polyline(QPainterPath& path, Pts pts, bool closed = false) {
    bool first = true;
    for (const QPointF& p : pts) {
        // Starting with moveTo opens a new subpath, so several polylines can share one path
        // without a line joining them.
        if (first) path.moveTo(p);
        else path.lineTo(p);
        first = false;
    }
    // Closing gives the start point a join like the other corners, where an open line would end in
    // two caps.
    if (closed) path.closeSubpath();
}

/// A stroke of almost no length: round caps turn it into a dot.
void dot(QPainterPath& path, qreal x, qreal y) {
    // The tiny step matters: QPainterPath drops a lineTo that ends where it starts, and then
    // nothing would be stroked.
    path.moveTo(x, y);
    path.lineTo(x + 0.01, y);
}

// Turns a path about the box's centre. With y pointing down, positive degrees turn clockwise on
// screen: the pen's tip at (12, 20.5) turned by 45 lands near (6, 18), at the lower left.
QPainterPath rotated(const QPainterPath& path, qreal degrees) {
    QTransform t;
    // QTransform applies the last call to the points first, so this reads backwards: centre to the
    // origin, turn, then back to the centre.
    t.translate(12, 12);
    t.rotate(degrees);
    t.translate(-12, -12);
    return t.map(path);
}

// The sides run from 3.5 to 20.5; the lines drawn inside by the grid icon end on these same
// values.
QPainterPath roundedSquare() {
    QPainterPath p;
    p.addRoundedRect(QRectF(3.5, 3.5, 17, 17), 3.5, 3.5);
    return p;
}

/// A page with its top right corner folded.
QPainterPath foldedPage() {
    QPainterPath p;
    polyline(p, {{14, 3}, {6.5, 3}, {5.5, 4}, {5.5, 20}, {6.5, 21}, {17.5, 21}, {18.5, 20}, {18.5, 7.5}, {14, 3}}, true);
    polyline(p, {{14, 3}, {14, 7.5}, {18.5, 7.5}});
    return p;
}

// Draws the arrow pointing left, and mirrors the finished path for the right one, so both stay
// exact reflections of each other.
QPainterPath hookedArrow(bool left) {
    QPainterPath p;
    polyline(p, {{8.5, 4.5}, {4, 9}, {8.5, 13.5}});
    p.moveTo(4, 9);
    p.lineTo(14.5, 9);
    // The arc starts at 90 degrees, the top of its circle at (14.5, 9), which is where the line
    // before it ended. It sweeps clockwise through the right side to (14.5, 19), and the last line
    // runs on from there.
    p.arcTo(QRectF(9.5, 9, 10, 10), 90, -180);
    p.lineTo(9, 19);
    if (left) return p;
    // The matrix maps x to 24 - x and leaves y alone, so the arrow's tip at (4, 9) moves to (20,
    // 9).
    return QTransform(-1, 0, 0, 1, 24, 0).map(p);
}

using IconEntry = std::pair<std::string_view, std::function<QPainterPath()>>;

const std::vector<IconEntry>& iconTable() {
    static const std::vector<IconEntry> table{
        {"select",
         [] {
             QPainterPath p;
             polyline(p, {{5.5, 3.5}, {5.5, 19}, {9.6, 15.2}, {12.4, 21}, {15, 19.8}, {12.3, 14.2}, {17.8, 13.8}}, true);
             return p;
         }},
        {"pen",
         [] {
             QPainterPath body;
             // Upright, tip down; turned so the tip points to the lower left.
             polyline(body, {{10, 4.5}, {10, 16}, {12, 20.5}, {14, 16}, {14, 4.5}}, true);
             polyline(body, {{10, 7.5}, {14, 7.5}});
             QPainterPath p = rotated(body, 45);
             p.moveTo(11.5, 20.5);
             p.lineTo(20, 20.5);
             return p;
         }},
        {"magic",
         [] {
             QPainterPath wand;
             polyline(wand, {{11, 6}, {13, 6}, {13, 22}, {11, 22}}, true);
             polyline(wand, {{11, 9.5}, {13, 9.5}});
             QPainterPath p = rotated(wand, 45);
             polyline(p, {{17.5, 2.5}, {17.5, 6.5}});
             polyline(p, {{15.5, 4.5}, {19.5, 4.5}});
             polyline(p, {{7, 3.5}, {7, 6.5}});
             polyline(p, {{5.5, 5}, {8.5, 5}});
             polyline(p, {{20.5, 11}, {20.5, 13.5}});
             polyline(p, {{19.25, 12.25}, {21.75, 12.25}});
             return p;
         }},
        {"highlighter",
         [] {
             QPainterPath marker;
             polyline(marker, {{9, 3.5}, {15, 3.5}, {15, 13}, {9, 13}}, true);
             polyline(marker, {{8.5, 13}, {15.5, 13}, {15.5, 16}, {8.5, 16}}, true);
             polyline(marker, {{10, 16}, {14, 16}, {14, 19.5}, {10, 21.5}}, true);
             QPainterPath p = rotated(marker, 45);
             p.moveTo(14, 21);
             p.lineTo(21, 21);
             return p;
         }},
        {"text",
         [] {
             QPainterPath p;  // a letter T with small serifs
             polyline(p, {{5, 7}, {5, 4}, {19, 4}, {19, 7}});
             polyline(p, {{12, 4}, {12, 20}});
             polyline(p, {{9, 20}, {15, 20}});
             return p;
         }},
        {"eraser",
         [] {
             QPainterPath block;
             polyline(block, {{8.5, 2.5}, {15.5, 2.5}, {15.5, 19.5}, {8.5, 19.5}}, true);
             polyline(block, {{8.5, 12}, {15.5, 12}});
             QPainterPath p = rotated(block, 45);
             p.moveTo(9, 21);
             p.lineTo(21, 21);
             return p;
         }},
        {"hand",
         [] {
             QPainterPath p;
             polyline(p, {{12, 2.5}, {12, 21.5}});
             polyline(p, {{2.5, 12}, {21.5, 12}});
             polyline(p, {{9, 5.5}, {12, 2.5}, {15, 5.5}});
             polyline(p, {{9, 18.5}, {12, 21.5}, {15, 18.5}});
             polyline(p, {{5.5, 9}, {2.5, 12}, {5.5, 15}});
             polyline(p, {{18.5, 9}, {21.5, 12}, {18.5, 15}});
             return p;
         }},
        {"penOnly",
         [] {
             QPainterPath body;
             // The pen, and beside its tip a finger's touch struck out.
             polyline(body, {{10, 4.5}, {10, 16}, {12, 20.5}, {14, 16}, {14, 4.5}}, true);
             QPainterPath p = rotated(body, 45);
             p.addEllipse(QPointF(17.5, 17.5), 3.5, 3.5);
             polyline(p, {{15, 20}, {20, 15}});
             return p;
         }},
        {"laser",
         [] {
             QPainterPath p;
             // A pointer held at the lower left, its beam's spot glowing at the upper right.
             polyline(p, {{3, 21}, {5.5, 21}, {12.5, 14}, {10, 11.5}, {3, 18.5}}, true);
             polyline(p, {{12.5, 14}, {14, 12.5}});
             p.addEllipse(QPointF(17, 7), 2.2, 2.2);
             polyline(p, {{17, 1.8}, {17, 2.6}});
             polyline(p, {{22.2, 7}, {21.4, 7}});
             polyline(p, {{20.7, 3.3}, {20.1, 3.9}});
             polyline(p, {{20.7, 10.7}, {20.1, 10.1}});
             polyline(p, {{13.3, 3.3}, {13.9, 3.9}});
             return p;
         }},
        {"clear",
         [] {
             QPainterPath p = foldedPage();
             polyline(p, {{9.5, 11.5}, {14.5, 16.5}});
             polyline(p, {{14.5, 11.5}, {9.5, 16.5}});
             return p;
         }},
        {"undo", [] { return hookedArrow(true); }},
        {"redo", [] { return hookedArrow(false); }},
        {"plain", [] { return roundedSquare(); }},
        {"grid",
         [] {
             QPainterPath p = roundedSquare();
             for (qreal c : {9.17, 14.83}) {
                 polyline(p, {{c, 3.5}, {c, 20.5}});
                 polyline(p, {{3.5, c}, {20.5, c}});
             }
             return p;
         }},
        {"dots",
         [] {
             QPainterPath p = roundedSquare();
             for (qreal y : {8.0, 12.0, 16.0})
                 for (qreal x : {8.0, 12.0, 16.0}) dot(p, x, y);
             return p;
         }},
        {"lines",
         [] {
             QPainterPath p = roundedSquare();
             for (qreal y : {8.5, 12.0, 15.5}) polyline(p, {{7.5, y}, {16.5, y}});
             return p;
         }},
        {"ruler",
         [] {
             QPainterPath r;
             r.addRoundedRect(QRectF(1.5, 8.5, 21, 7), 1.2, 1.2);
             for (qreal x : {6.0, 10.0, 14.0, 18.0}) polyline(r, {{x, 8.5}, {x, x == 10.0 || x == 18.0 ? 12.5 : 11}});
             return rotated(r, -45);
         }},
        {"moon",
         [] {
             QPainterPath disc;
             disc.addEllipse(QPointF(12, 12), 8.5, 8.5);
             QPainterPath bite;
             bite.addEllipse(QPointF(16.5, 8), 7, 7);
             return disc.subtracted(bite);
         }},
        {"sun",
         [] {
             QPainterPath p;
             p.addEllipse(QPointF(12, 12), 4, 4);
             for (int i = 0; i < 8; ++i) {
                 const qreal a = i * M_PI / 4;
                 polyline(p, {{12 + 7 * std::cos(a), 12 + 7 * std::sin(a)}, {12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a)}});
             }
             return p;
         }},
        {"left",
         [] {
             QPainterPath p;
             polyline(p, {{15, 5.5}, {8.5, 12}, {15, 18.5}});
             return p;
         }},
        {"right",
         [] {
             QPainterPath p;
             polyline(p, {{9, 5.5}, {15.5, 12}, {9, 18.5}});
             return p;
         }},
        {"pagePlus",
         [] {
             QPainterPath p = foldedPage();
             polyline(p, {{12, 11}, {12, 17}});
             polyline(p, {{9, 14}, {15, 14}});
             return p;
         }},
        {"trash",
         [] {
             QPainterPath p;
             polyline(p, {{3.5, 6.5}, {20.5, 6.5}});
             polyline(p, {{9, 6.5}, {9, 4}, {10, 3}, {14, 3}, {15, 4}, {15, 6.5}});
             polyline(p, {{5.5, 6.5}, {6.6, 19.6}, {7.8, 21}, {16.2, 21}, {17.4, 19.6}, {18.5, 6.5}});
             polyline(p, {{10, 10.5}, {10, 17}});
             polyline(p, {{14, 10.5}, {14, 17}});
             return p;
         }},
        {"download",
         [] {
             QPainterPath p;
             polyline(p, {{3.5, 15}, {3.5, 19}, {5, 20.5}, {19, 20.5}, {20.5, 19}, {20.5, 15}});
             polyline(p, {{12, 3.5}, {12, 15}});
             polyline(p, {{7.5, 10.5}, {12, 15}, {16.5, 10.5}});
             return p;
         }},
        {"insert",
         [] {
             // A picture with a plus at its corner.
             QPainterPath p;
             polyline(p, {{12.5, 4}, {5, 4}, {3.5, 5.5}, {3.5, 18.5}, {5, 20}, {18.5, 20}, {20, 18.5}, {20, 11.5}});
             polyline(p, {{3.5, 16.5}, {8.5, 11.5}, {13.5, 16.5}});
             polyline(p, {{11.5, 14.5}, {14, 12}, {20, 18}});
             polyline(p, {{18, 2.5}, {18, 8.5}});
             polyline(p, {{15, 5.5}, {21, 5.5}});
             return p;
         }},
        {"filePdf",
         [] {
             // The lesson as a document: a page, and the arrow of saving on it.
             QPainterPath p = foldedPage();
             polyline(p, {{12, 10}, {12, 17.5}});
             polyline(p, {{9, 14.5}, {12, 17.5}, {15, 14.5}});
             return p;
         }},
        {"fileLesson",
         [] {
             // The lesson to carry away: a stack of notes, the front one lined.
             QPainterPath p;
             polyline(p, {{7.5, 3}, {18.5, 3}, {20.5, 5}, {20.5, 16}});
             polyline(p, {{4.5, 6.5}, {15.5, 6.5}, {17, 8}, {17, 19.5}, {15.5, 21}, {5, 21}, {3.5, 19.5}, {3.5, 8}, {4.5, 6.5}}, true);
             polyline(p, {{7, 11}, {13.5, 11}});
             polyline(p, {{7, 14}, {13.5, 14}});
             polyline(p, {{7, 17}, {11, 17}});
             return p;
         }},
        {"fullscreen",
         [] {
             QPainterPath p;
             polyline(p, {{3.5, 8.5}, {3.5, 3.5}, {8.5, 3.5}});
             polyline(p, {{15.5, 3.5}, {20.5, 3.5}, {20.5, 8.5}});
             polyline(p, {{20.5, 15.5}, {20.5, 20.5}, {15.5, 20.5}});
             polyline(p, {{8.5, 20.5}, {3.5, 20.5}, {3.5, 15.5}});
             return p;
         }},
    };
    return table;
}

// Takes the width in box units and the scale in target units per box unit: 1.8 at scale 2 gives a
// pen of 3.6. The round caps are also what makes the near-zero strokes of the dots icon visible.
QPen iconPen(const QColor& colour, qreal width, qreal scale) {
    QPen pen(colour, width * scale);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Points are scaled first and then moved. In a box at (16, 16) of size 48 by 48, the centre (12,
// 12) goes to 12 * 2 + 16 = 40 on both axes. Width and height scale apart, while the callers size
// the pen by width alone.
QTransform boxTransform(const QRectF& box) {
    QTransform t;
    t.translate(box.left(), box.top());
    t.scale(box.width() / 24, box.height() / 24);
    return t;
}

/// Reads the geometry's icon text: "M" then points joined by "L", "Z" when closed.
QPainterPath parseIconPath(std::string_view d) {
    QPainterPath path;
    const char* p = d.data();
    const char* end = p + d.size();
    auto number = [&](double& out) {
        while (p < end && *p == ' ') ++p;
        auto [next, ec] = readDouble(p, end, out);
        if (ec != std::errc()) return false;
        p = next;
        return true;
    };
    while (p < end) {
        const char op = *p++;
        if (op == 'Z') {
            path.closeSubpath();
            continue;
        }
        double x = 0, y = 0;
        if ((op != 'M' && op != 'L') || !number(x) || !number(y)) break;
        if (op == 'M') path.moveTo(x, y);
        else path.lineTo(x, y);
    }
    return path;
}

}  // namespace

const std::vector<std::string_view>& iconNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> out;
        for (const auto& entry : iconTable()) out.push_back(entry.first);
        return out;
    }();
    return names;
}

QPainterPath iconPath(std::string_view name) {
    // Built once, keyed by the table's own names (never by a caller's string, which may change).
    static const std::map<std::string_view, QPainterPath> paths = [] {
        std::map<std::string_view, QPainterPath> out;
        for (const auto& [key, make] : iconTable()) out.emplace(key, make());
        return out;
    }();
    // An unknown name yields an empty path, which paintIcon then strokes as nothing.
    auto it = paths.find(name);
    return it == paths.end() ? QPainterPath() : it->second;
}

// The path is mapped and the painter's own transform left alone; otherwise the pen, already
// scaled, would be scaled a second time. Saving and restoring keeps the caller's pen, brush and
// hints.
void paintIcon(QPainter& painter, std::string_view name, const QRectF& box, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(iconPen(colour, 1.8, box.width() / 24));
    painter.drawPath(boxTransform(box).map(iconPath(name)));
    painter.restore();
}

std::vector<ShapeIconStroke> shapeIconStrokes(std::string_view kind) {
    // Every kind parsed once, at first use, and never changed after: the shapes popover repaints
    // its thirty icons often.
    static const std::map<std::string, std::vector<ShapeIconStroke>, std::less<>> parsed = [] {
        std::map<std::string, std::vector<ShapeIconStroke>, std::less<>> all;
        for (const shapes::ShapeKindRow& row : shapes::shapeKindRows()) {
            std::vector<ShapeIconStroke> strokes;
            for (const IconPath& p : shapeIconPaths(kindName(row.kind))) strokes.push_back({parseIconPath(p.d), p.dashed});
            all.emplace(std::string(kindName(row.kind)), std::move(strokes));
        }
        return all;
    }();
    auto it = parsed.find(kind);
    return it == parsed.end() ? std::vector<ShapeIconStroke>{} : it->second;
}

void paintShapeIcon(QPainter& painter, std::string_view kind, const QRectF& box, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const qreal scale = box.width() / 24;
    const QTransform t = boxTransform(box);
    for (const ShapeIconStroke& stroke : shapeIconStrokes(kind)) {
        // A fresh pen for each stroke keeps one stroke's dashes from carrying over to the next. At
        // scale 2 the pen is 3.4 wide and a dash of 2 / 1.7 pen widths comes to 4, which is 2 box
        // units.
        QPen pen = iconPen(colour, 1.7, scale);
        // Qt's dash lengths are in pen widths; the pattern is 2 on, 2.2 off in box units.
        if (stroke.dashed) pen.setDashPattern({2 / 1.7, 2.2 / 1.7});
        painter.setPen(pen);
        painter.drawPath(t.map(stroke.path));
    }
    painter.restore();
}

}  // namespace quorvel
