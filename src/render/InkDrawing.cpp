// Converting and filling ink fill paths.
#include "render/InkDrawing.h"

#include <array>
#include <cmath>
#include <optional>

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

namespace {

struct Cubic {
    double x1, y1, x2, y2, x3, y3, x4, y4;
};

// De Casteljau at the middle, in the order QPainterPath's flattening computes it, so each point
// comes out bit for bit the same as from the path.
void split(const Cubic& b, Cubic& first, Cubic& second) {
    const double cx = (b.x2 + b.x3) * .5, cy = (b.y2 + b.y3) * .5;
    first.x1 = b.x1;
    first.y1 = b.y1;
    second.x4 = b.x4;
    second.y4 = b.y4;
    first.x2 = (b.x1 + b.x2) * .5;
    first.y2 = (b.y1 + b.y2) * .5;
    second.x3 = (b.x3 + b.x4) * .5;
    second.y3 = (b.y3 + b.y4) * .5;
    first.x3 = (first.x2 + cx) * .5;
    first.y3 = (first.y2 + cy) * .5;
    second.x2 = (second.x3 + cx) * .5;
    second.y2 = (second.y3 + cy) * .5;
    first.x4 = second.x1 = (first.x3 + second.x2) * .5;
    first.y4 = second.y1 = (first.y3 + second.y2) * .5;
}

// Halves until each piece is within half a pixel of its chord, at most nine times.
void addFlattened(const Cubic& curve, QPolygonF& out, double scaleBack) {
    constexpr double kTolerance = 0.5;
    Cubic stack[10];
    int levels[10];
    stack[0] = curve;
    levels[0] = 9;
    int top = 0;
    while (top >= 0) {
        Cubic& b = stack[top];
        const double dy = b.y4 - b.y1, dx = b.x4 - b.x1;
        double l = std::abs(dx) + std::abs(dy), d;
        if (l > 1.) {
            d = std::abs(dx * (b.y1 - b.y2) - dy * (b.x1 - b.x2)) + std::abs(dx * (b.y1 - b.y3) - dy * (b.x1 - b.x3));
        } else {
            d = std::abs(b.x1 - b.x2) + std::abs(b.y1 - b.y2) + std::abs(b.x1 - b.x3) + std::abs(b.y1 - b.y3);
            l = 1.;
        }
        if (d < kTolerance * l || levels[top] == 0) {
            out.append(QPointF(b.x4 * scaleBack, b.y4 * scaleBack));
            --top;
        } else {
            Cubic first, second;
            split(b, first, second);
            stack[top] = second;
            stack[top + 1] = first;
            levels[top + 1] = --levels[top];
            ++top;
        }
    }
}

bool finite(const Point& p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

}  // namespace

QPolygonF flattenedFillPath(const FillPath& path, double fineness) {
    QPolygonF out;
    if (path.empty() || !finite(path.start)) return out;
    out.reserve(static_cast<qsizetype>(path.quads.size() * 4 + 2));
    const double back = 1 / fineness;
    auto device = [&](const QPointF& p) { return QPointF(p.x() * fineness, p.y() * fineness); };
    const QPointF start(path.start[0], path.start[1]);
    const QPointF startBack(start.x() * fineness * back, start.y() * fineness * back);  // as the path maps it there and back
    out.append(startBack);
    // Each curve is cut one step late: closing may still move the last one's end onto the start.
    std::optional<std::array<QPointF, 4>> pending;
    auto flush = [&] {
        const auto& [p1, p2, p3, p4] = *pending;
        const QPointF a = device(p1), b = device(p2), c = device(p3), d = device(p4);
        addFlattened({a.x(), a.y(), b.x(), b.y(), c.x(), c.y(), d.x(), d.y()}, out, back);
    };
    QPointF current = start;
    for (const QuadSegment& q : path.quads) {
        if (!finite(q.control) || !finite(q.end)) continue;
        const QPointF c(q.control[0], q.control[1]), e(q.end[0], q.end[1]);
        if (current == c && c == e) continue;  // an empty curve adds nothing to the path either
        const QPointF c1((current.x() + 2 * c.x()) / 3, (current.y() + 2 * c.y()) / 3);
        const QPointF c2((e.x() + 2 * c.x()) / 3, (e.y() + 2 * c.y()) / 3);
        if (current == c1 && c1 == c2 && c2 == e) continue;
        if (pending) flush();
        pending = {current, c1, c2, e};
        current = e;
    }
    if (!pending) return {};
    // Closing: an end that nearly meets the start is moved onto it, otherwise an edge goes back.
    const bool apart = current.x() != start.x() || current.y() != start.y();
    const bool near = qFuzzyCompare(current.x(), start.x()) && qFuzzyCompare(current.y(), start.y());
    if (apart && near) (*pending)[3] = start;
    flush();
    if (apart && !near) out.append(startBack);
    // Kept for as long as the item lives: room reserved for four points a curve, where most take
    // one or two, was most of a full note's outline memory.
    out.squeeze();
    return out;
}

void fillInkPath(QPainter& painter, const FillPath& path, const QColor& colour) {
    if (path.empty()) return;
    painter.fillPath(toPainterPath(path), colour);
}

}  // namespace quorvel
