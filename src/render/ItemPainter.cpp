// Painting one item.
#include "render/ItemPainter.h"

#include "render/TextPainting.h"

#include "render/InkDrawing.h"
#include "core/geom/InkPath.h"
#include "render/MeasurementDrawing.h"
#include "render/ShapeDrawing.h"
#include "render/Colour.h"
#include "render/ImageCache.h"
#include "render/PaintableArea.h"

#include <QPainterPathStroker>
#include <QPolygonF>

#include <cmath>
#include <optional>

namespace quorvel {
namespace {

constexpr double kTickSpacing = 40;
// Kept outlines are flattened at four times world resolution, so the largest zoom shows no corners.
constexpr double kOutlineFineness = 4;

/// `build()` as kept for `item` in `cache`, or made for this painting alone where a one-time
/// picture keeps no outlines.
template <class Value, class Build>
std::shared_ptr<const Value> keptOrOnce(const RenderCaches& caches, ItemCache<Value>& cache, const ItemPtr& item, Build&& build) {
    return caches.keepInkPaths ? cache.get(item, build) : std::make_shared<const Value>(build());
}

QPolygonF polygonOf(const Item& item) {
    QPolygonF polygon;
    if (item.points)
        for (const Sample& s : *item.points) polygon << QPointF(s.x, s.y);
    return polygon;
}

QPen erasePen(const Item& item) { return QPen(Qt::black, item.size.value_or(0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

/// The sides of `keep` that (x, y) lies beyond, one bit each.
int outcode(double x, double y, const QRectF& keep) {
    return (x < keep.left() ? 1 : 0) | (x > keep.right() ? 2 : 0) | (y < keep.top() ? 4 : 0) | (y > keep.bottom() ? 8 : 0);
}

/// Whether a committed item lies wholly inside the area the painter can change: then it is painted
/// whole, otherwise cut to that area first.
QRectF boundsRect(const Bounds& b) { return QRectF(QPointF(b.minX, b.minY), QPointF(b.maxX, b.maxY)); }
bool wholeInside(const QRectF& area, const Bounds& b) { return area.contains(boundsRect(b)); }

// An erase stroke painted into a small area: as `polygonWithin`, for an outline with curves (the
// round joins and caps). A cubic segment whose four points all lie beyond one side of the area
// lies there too, so it can join a run.
QPainterPath pathWithin(const QPainterPath& path, const QRectF& keep) {
    auto outcode = [&](QPointF p) { return quorvel::outcode(p.x(), p.y(), keep); };
    QPainterPath out;
    out.setFillRule(path.fillRule());
    out.reserve(path.elementCount());
    int from = 0, run = 0;
    QPointF runEnd;
    auto flush = [&] {
        if (run) out.lineTo(runEnd);
        run = 0;
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            flush();
            out.moveTo(e);
            from = outcode(e);
            continue;
        }
        QPointF c1, c2, end = e;
        int segment = outcode(end);
        const bool curve = e.isCurveTo();
        if (curve) {
            c1 = e;
            c2 = path.elementAt(i + 1);
            end = path.elementAt(i + 2);
            i += 2;
            segment = outcode(c1) & outcode(c2) & outcode(end);
        }
        if (run && !(run & segment)) flush();
        if (const int beyond = (run ? run : from) & segment) {
            run = beyond;
            runEnd = end;
        } else if (curve) {
            out.cubicTo(c1, c2, end);
        } else {
            out.lineTo(end);
        }
        from = outcode(end);
    }
    flush();
    return out;
}

QPainterPath eraseOutline(const Item& it) {
    QPainterPath line;
    line.addPolygon(polygonOf(it));
    return QPainterPathStroker(erasePen(it)).createStroke(line);
}

// Its round joins and caps flattened as finely as ink outlines are.
Outline flattenedErase(const QPainterPath& outline) {
    const QList<QPolygonF> polygons = outline.toSubpathPolygons(QTransform::fromScale(kOutlineFineness, kOutlineFineness));
    Outline out;
    size_t points = 0;
    for (const QPolygonF& polygon : polygons) points += polygon.size();
    out.points.reserve(points);  // kept as long as the item lives, so no more than it holds
    out.ends.reserve(polygons.size());
    for (const QPolygonF& polygon : polygons) {
        for (const QPointF& p : polygon) out.points.push_back(p / kOutlineFineness);
        out.ends.push_back(static_cast<int>(out.points.size()));
    }
    return out;
}

/// A committed erase stroke's outline as a layer's pixels are cut with it.
std::shared_ptr<const Outline> eraseFill(const ItemPtr& item, RenderCaches& caches) {
    return keptOrOnce(caches, caches.eraseFills, item, [&] { return flattenedErase(eraseOutline(*item)); });
}

void paintErase(QPainter& painter, const ItemPtr& item, bool live, RenderCaches& caches, DirectFill* direct) {
    const Item& it = *item;
    if (!it.points || it.points->empty()) return;
    if (direct && !live && it.points->size() > 1 && painter.compositionMode() == QPainter::CompositionMode_SourceOver) {
        const auto outline = eraseFill(item, caches);
        if (direct->fill(outline->points, outline->ends, boundsRect(caches.bounds.itemBounds(item)), painter.transform(), qRgba(0, 0, 0, 255),
                         FillBlend::cut))
            return;
    }
    const double size = it.size.value_or(0);
    // Only what this changes is put back: a save and restore per item is a sixth of a frame.
    const QPainter::CompositionMode mode = painter.compositionMode();
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    if (it.points->size() == 1) {
        const Sample& p = it.points->front();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPointF(p.x, p.y), size / 2, size / 2);
    } else if (live) {
        painter.setPen(erasePen(it));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(polygonOf(it));
    } else {
        // The outline the pen would stroke, made once: stroking it afresh at every paint cost most of
        // a partial repaint, and a small area gets only the part of it that shows.
        auto build = [&] { return eraseOutline(it); };
        const auto outline = keptOrOnce(caches, caches.eraseOutlines, item, build);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const QRectF area = paintableArea(painter);
        painter.drawPath(wholeInside(area, caches.bounds.itemBounds(item)) ? *outline : pathWithin(*outline, area));
    }
    painter.setCompositionMode(mode);
}

}  // namespace

namespace {

// A live stroke is repainted at every sample, mostly in a small damaged rectangle, and QPainter
// walks every curve of a path however little of it shows. A run of segments lying wholly beyond
// one side of the visible area becomes one straight line between the run's ends: the loop it
// replaces lies in that half-plane, so the winding inside the area, and every pixel there, stays
// exactly as it was, and the cost follows the visible part of the stroke, not its length.
QPainterPath painterPathWithin(const FillPath& fill, const QRectF& keep) {
    auto outcode = [&](const Point& p) { return quorvel::outcode(p[0], p[1], keep); };
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    if (fill.empty()) return out;
    out.reserve(static_cast<int>(fill.quads.size() * 3 + 2));
    out.moveTo(fill.start[0], fill.start[1]);
    int from = outcode(fill.start);  // of the current point
    int run = 0;                     // sides every point of the pending run lies beyond
    const Point* runEnd = nullptr;
    for (const QuadSegment& q : fill.quads) {
        const int end = outcode(q.end), segment = outcode(q.control) & end;
        if (run && !(run & segment)) {
            out.lineTo((*runEnd)[0], (*runEnd)[1]);
            run = 0;
        }
        if (const int beyond = (run ? run : from) & segment) {
            run = beyond;
            runEnd = &q.end;
        } else {
            out.quadTo(q.control[0], q.control[1], q.end[0], q.end[1]);
        }
        from = end;
    }
    if (run) out.lineTo((*runEnd)[0], (*runEnd)[1]);
    out.closeSubpath();
    return out;
}

// The same for a committed stroke's kept outline, painted into a small area (a strip a pan brings
// into view, the surroundings of an undone stroke, a tile): a straight run of edges beyond one
// side of the area becomes one edge, so the rasteriser's work follows the part that shows.
QPolygonF polygonWithin(const QPolygonF& polygon, const QRectF& keep) {
    auto outcode = [&](const QPointF& p) { return quorvel::outcode(p.x(), p.y(), keep); };
    QPolygonF out;
    if (polygon.isEmpty()) return out;
    out.reserve(polygon.size());
    out << polygon.front();
    int from = outcode(polygon.front());
    int run = 0;  // sides every point of the pending run lies beyond
    QPointF runEnd;
    for (qsizetype i = 1; i < polygon.size(); ++i) {
        const QPointF& p = polygon[i];
        const int end = outcode(p);
        if (run && !(run & end)) {
            out << runEnd;
            run = 0;
        }
        if (const int beyond = (run ? run : from) & end) {
            run = beyond;
            runEnd = p;
        } else {
            out << p;
        }
        from = end;
    }
    if (run) out << runEnd;
    return out;
}

// A committed stroke is kept flattened: filling a polygon is more than twice as fast as filling
// its curves, and takes a third of the memory.
QPolygonF flattened(const FillPath& fill) { return flattenedFillPath(fill, kOutlineFineness); }

}  // namespace

namespace {

/// A committed stroke's outline as kept, built once.
std::shared_ptr<const GridOutline> keptInkOutline(const ItemPtr& item, RenderCaches& caches) {
    return caches.inkPolygons.get(item, [&] { return GridOutline(flattened(inkPath(*item, false))); });
}

}  // namespace

QPolygonF inkFillPolygon(const ItemPtr& item) { return flattened(inkPath(*item, false)); }

void paintImage(QPainter& painter, const Item& item, ImageSource& images) {
    const QRectF rect(item.x.value_or(0), item.y.value_or(0), item.w.value_or(0), item.h.value_or(0));
    const CachedImage& picture = item.src ? images.imageFor(*item.src) : CachedImage{};
    if (picture.finished && !picture.image.isNull() && picture.image.width() > 0) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QRectF device = painter.transform().mapRect(rect);
        painter.drawImage(rect, picture.forDeviceSize(device.width(), device.height()));
        painter.restore();
    } else {
        painter.fillRect(rect, QColor(127, 127, 127, 31));  // rgba(127,127,127,0.12)
    }
}

namespace {

/// A shape's geometry (`item.a` and `item.b` set): kept per item when committed.
std::shared_ptr<const ShapeGeometry> shapeOf(const ItemPtr& item, bool live, RenderCaches& caches) {
    const Item& it = *item;
    auto build = [&] { return shapeGeometry(it.kind, *it.a, *it.b, it.size.value_or(0), kTickSpacing); };
    return live ? std::make_shared<const ShapeGeometry>(build()) : caches.shapes.get(item, build);
}

}  // namespace

void prepareItem(const ItemPtr& item, RenderCaches& caches) {
    const Item& it = *item;
    (void)caches.bounds.itemBounds(item);
    const ItemKindRow& kind = kindTraits(it.kind);
    if (kind.erases) {
        if (it.points && it.points->size() > 1) (void)eraseFill(item, caches);
    } else if (kind.drawn == Drawn::samples) {
        if (caches.keepInkPaths) (void)keptInkOutline(item, caches);
    } else if ((kind.drawn == Drawn::twoPoints || kind.drawn == Drawn::nothing) && it.a && it.b) {
        (void)shapeOf(item, false, caches);
    }
}

void paintItem(QPainter& painter, const ItemPtr& item, Theme theme, bool live, RenderCaches& caches, ImageSource& images,
               DirectFill* direct) {
    const Item& it = *item;
    const ItemKindRow& kind = kindTraits(it.kind);
    if (kind.drawn == Drawn::box) return paintImage(painter, it, images);
    if (kind.erases) return paintErase(painter, item, live, caches, direct);

    const QColor colour = itemColour(it, theme);
    const double size = it.size.value_or(0);
    if (kind.drawn == Drawn::vertex) return drawAngleItem(painter, it, colour);
    if (kind.drawn == Drawn::lines) return paintText(painter, it, colour);
    if (kind.drawn == Drawn::samples) {
        const double opacity = painter.opacity();
        const double itemOpacity = it.kind == ItemKind::highlighter ? opacity * kHighlighterOpacity : opacity;
        // Kept outlines are filled from their compact form; only the painter's fill needs points.
        std::shared_ptr<const GridOutline> kept;
        std::optional<QPolygonF> polygon;
        if (!live) {
            if (caches.keepInkPaths)
                kept = keptInkOutline(item, caches);
            else
                polygon = flattened(inkPath(it, false));
            if (direct && painter.compositionMode() == QPainter::CompositionMode_SourceOver) {
                // The opacity as the painter's raster engine applies it to a solid colour.
                const QRgb rgba = colour.rgba();
                const int alpha = (qAlpha(rgba) * static_cast<int>(itemOpacity * 256)) >> 8;
                const QRgb premultiplied = qPremultiply(qRgba(qRed(rgba), qGreen(rgba), qBlue(rgba), alpha));
                const QRectF bounds = boundsRect(caches.bounds.itemBounds(item));
                const int ends[] = {polygon ? static_cast<int>(polygon->size()) : 0};
                if (kept ? direct->fill(*kept, bounds, painter.transform(), premultiplied, FillBlend::over)
                         : direct->fill(*polygon, ends, bounds, painter.transform(), premultiplied, FillBlend::over))
                    return;
            }
            // Made afresh rather than from the kept steps: the painter rounds on grids of its own,
            // where a point a step away could come out a level different at the edge.
            if (kept) polygon = flattened(inkPath(it, false));
        }
        // Every item sets the pen and brush it paints with; only the opacity is put back.
        painter.setOpacity(itemOpacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        if (live) {
            painter.drawPath(painterPathWithin(inkPath(it, true), paintableArea(painter)));  // drawn once, never kept
        } else {
            const QRectF area = paintableArea(painter);
            painter.drawPolygon(wholeInside(area, caches.bounds.itemBounds(item)) ? *polygon : polygonWithin(*polygon, area), Qt::WindingFill);
        }
        painter.setOpacity(opacity);
        return;
    }
    if (kind.drawn == Drawn::vertices) {
        if (!it.pts || it.pts->empty()) return;
        QPolygonF polygon;
        for (const Point& p : *it.pts) polygon << QPointF(p[0], p[1]);
        painter.setPen(QPen(colour, size, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(polygon);
        return;
    }
    if (!it.a || !it.b) return;
    const std::shared_ptr<const ShapeGeometry> geometry = shapeOf(item, live, caches);
    if (geometry->ticksLeftOut) {
        // An axis too long to tick as a whole gets the ticks this painting can reach, afresh each
        // time: bounded by the area, and never kept, as they change with it.
        const QRectF area = paintableArea(painter);
        const WorldRect visible{area.left(), area.top(), area.right(), area.bottom()};
        drawShapeGeometry(painter, shapeGeometry(it.kind, *it.a, *it.b, size, kTickSpacing, visible), colour, size);
        return;
    }
    drawShapeGeometry(painter, *geometry, colour, size);
}

}  // namespace quorvel
