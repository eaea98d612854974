// Drag constraint per kind, as the kind table decides it.
#include "core/geom/ShapeConstraint.h"

#include "core/geom/ShapeKindTable.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {
double sgn(double v) { return v < 0 ? -1 : 1; }
}  // namespace

Point constrainShapeEnd(ItemKind kind, Point a, Point p) {
    const shapes::ShapeKindRow* row = shapes::findShapeKind(kind);
    const double dx = p[0] - a[0], dy = p[1] - a[1];
    switch (row ? row->drag : shapes::DragRule::free) {
        case shapes::DragRule::halfCircle:
            // Half as high as wide, so the arc drawn in the box is a true half circle.
            return {p[0], a[1] + sgn(dy) * std::fabs(dx) / 2};
        case shapes::DragRule::equalSides: {
            const double s = std::max(std::fabs(dx), std::fabs(dy));
            return {a[0] + sgn(dx) * s, a[1] + sgn(dy) * s};
        }
        case shapes::DragRule::free: break;
    }
    return p;
}

}  // namespace quorvel
