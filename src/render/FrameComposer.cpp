// A whole note drawn as one frame.
#include "render/FrameComposer.h"

#include "render/MeasurementDrawing.h"
#include "core/geom/Measurements.h"
#include "render/Background.h"
#include "render/Colour.h"
#include "render/ImageCache.h"
#include "render/LargeImage.h"

namespace quorvel {
namespace {

// Labels reach beyond their item's bounds; ink that reaches past them (arrowheads, number-line
// texts) stays within the same distance, so bands are culled with it too.
constexpr double kLabelMargin = 80;

void clear(QImage& layer) { layer.fill(Qt::transparent); }

}  // namespace

QTransform worldTransform(const ViewState& view, double dpr, QPoint origin) {
    const double k = dpr * view.zoom;
    return QTransform(k, 0, 0, k, -view.x * k - origin.x(), -view.y * k - origin.y());
}

void FrameLayers::fit(QSize size) {
    if (ink.size() != size) ink = largeImage(size);
    if (measure.size() != size) measure = largeImage(size);
}

namespace {

struct ViewRect {
    double left, top, right, bottom;
};

ViewRect viewRect(const FrameInput& input) {
    const ViewState& v = input.view;
    return {v.x, v.y, v.x + input.width / v.zoom, v.y + input.height / v.zoom};
}

/// The world area a clip of layer pixels covers, grown by `margin`.
ViewRect clipArea(const FrameInput& input, const QRect& clip, QPoint origin, double margin) {
    const double scale = input.dpr * input.view.zoom;
    const ViewState& v = input.view;
    return {v.x + (origin.x() + clip.left()) / scale - margin, v.y + (origin.y() + clip.top()) / scale - margin,
            v.x + (origin.x() + clip.right() + 1) / scale + margin, v.y + (origin.y() + clip.bottom() + 1) / scale + margin};
}

const ItemList& committedItems(const FrameInput& input) {
    static const ItemList empty;
    return input.items ? *input.items : empty;
}

}  // namespace

void paintBaseLayer(QImage& target, const FrameInput& input, LayerItems which, ImageSource& images, QRect clip, QPoint origin) {
    QPainter base(&target);
    base.setClipRect(clip);
    base.setRenderHint(QPainter::Antialiasing, true);
    if (which != LayerItems::Live) {
        // Whole pixels first: where the surface ends inside a pixel, that pixel is still the board's.
        base.fillRect(clip, parseColour(boardTheme(input.theme).board));
        base.setTransform(QTransform::fromScale(input.dpr, input.dpr) * QTransform::fromTranslate(-origin.x(), -origin.y()));
        paintBackground(base, input.background, input.theme, input.view, input.width, input.height);
    }
    base.setTransform(worldTransform(input.view, input.dpr, origin));
    if (which != LayerItems::Live)
        for (const auto& item : committedItems(input))
            if (kindTraits(item->kind).layer == Layer::base && !input.hidden.contains(item->id)) paintImage(base, *item, images);
    if (which != LayerItems::Committed)
        for (const auto& item : input.live)
            if (kindTraits(item->kind).layer == Layer::base) paintImage(base, *item, images);
}

void paintInkLayer(QImage& layer, const FrameInput& input, LayerItems which, RenderCaches& caches, ImageSource& images, QRect clip,
                   QPoint origin) {
    std::optional<DirectFill> direct = DirectFill::of(layer, clip);
    QPainter ink(&layer);
    ink.setClipRect(clip);
    ink.setRenderHint(QPainter::Antialiasing, true);
    ink.setTransform(worldTransform(input.view, input.dpr, origin));
    if (which != LayerItems::Live) {
        const ViewRect v = viewRect(input);
        // A stroke paints within its bounds (antialiasing aside); shapes may reach further.
        const double strokeMargin = 2 / (input.dpr * input.view.zoom);
        const ViewRect strokes = clipArea(input, clip, origin, strokeMargin);
        const ViewRect shapes = clipArea(input, clip, origin, kLabelMargin);
        const ViewRect either = clipArea(input, clip, origin, std::max(strokeMargin, kLabelMargin));
        // Most items of a large note lie outside a small clip: they are told apart by their
        // bounds alone, without reading the items.
        const ItemList& items = committedItems(input);
        const std::span<const Bounds> bounds = caches.bounds.listItemBounds(items);
        for (size_t i = 0; i < items.size(); ++i) {
            const Bounds& b = bounds[i];
            if (outside(b, v.left, v.top, v.right, v.bottom) || outside(b, either.left, either.top, either.right, either.bottom)) continue;
            const ItemPtr& item = items[i];
            const ItemKindRow& kind = kindTraits(item->kind);
            if (kind.layer != Layer::ink || input.hidden.contains(item->id)) continue;
            const ViewRect& c = kind.reach == Reach::bounds ? strokes : shapes;
            if (outside(b, c.left, c.top, c.right, c.bottom)) continue;
            paintItem(ink, item, input.theme, false, caches, images, direct ? &*direct : nullptr);
        }
    }
    if (which != LayerItems::Committed)
        for (const auto& item : input.live)
            if (kindTraits(item->kind).layer == Layer::ink) paintItem(ink, item, input.theme, true, caches, images);
}

bool paintLabelLayer(QImage& layer, const FrameInput& input, LayerItems which, bool labelled, RenderCaches& caches, ImageSource& images,
                     QRect clip, QPoint origin) {
    const BoardTheme& theme = boardTheme(input.theme);
    const MeasureStyle style{input.measure ? input.measure->unit : std::string("cm"), parseColour(theme.ink), parseColour(theme.board)};
    const bool show = input.measure && input.measure->show;
    const ViewRect v = viewRect(input);
    const ViewRect c = clipArea(input, clip, origin, kLabelMargin);
    std::optional<DirectFill> direct = DirectFill::of(layer, clip);
    QPainter labels(&layer);
    labels.setClipRect(clip);
    labels.setRenderHint(QPainter::Antialiasing, true);
    labels.setRenderHint(QPainter::TextAntialiasing, true);
    labels.setTransform(worldTransform(input.view, input.dpr, origin));
    auto walk = [&](const ItemPtr& item, bool live) {
        const ItemKindRow& kind = kindTraits(item->kind);
        if (input.hidden.contains(item->id) || kind.layer != Layer::ink) return;
        if (kind.erases) {
            // Only labels drawn before an erase stroke can be cut by it.
            if (labelled) paintItem(labels, item, input.theme, live, caches, images, direct ? &*direct : nullptr);
            return;
        }
        if (!show && kind.labels != Labels::always) return;
        const Bounds b = live ? computeItemBounds(*item) : caches.bounds.itemBounds(item);
        if (outside(b, v.left - kLabelMargin, v.top - kLabelMargin, v.right + kLabelMargin, v.bottom + kLabelMargin)) return;
        if (outside(b, c.left, c.top, c.right, c.bottom)) return;
        drawMeasurements(labels, *item, itemColour(*item, input.theme), style);
        labelled = true;
    };
    if (which != LayerItems::Live) {
        // Neither a label nor an erase stroke reaches further than this from its item.
        const ItemList& items = committedItems(input);
        const std::span<const Bounds> bounds = caches.bounds.listItemBounds(items);
        for (size_t i = 0; i < items.size(); ++i)
            if (!outside(bounds[i], c.left, c.top, c.right, c.bottom)) walk(items[i], false);
    }
    if (which != LayerItems::Committed)
        for (const auto& item : input.live) walk(item, true);
    return labelled;
}

namespace {

/// Steps 1-6 onto `target`: the base in `baseClip` with `baseOrigin`, the layers `layerSize`
/// large for the frame's pixels from `layerOrigin`, drawn onto the target at `at`.
void compose(QImage& target, const FrameInput& input, FrameLayers& layers, RenderCaches& caches, ImageSource& images, QRect baseClip,
             QPoint baseOrigin, QSize layerSize, QPoint layerOrigin, QPoint at) {
    const QRect layerRect(QPoint(0, 0), layerSize);

    // 1–2. Base: board colour, pattern and images, straight onto the target (in its own rows).
    paintBaseLayer(target, input, LayerItems::All, images, baseClip, baseOrigin);

    // 3. Ink layer; 4. labels on their own layer.
    layers.fit(layerSize);
    clear(layers.ink);
    paintInkLayer(layers.ink, input, LayerItems::All, caches, images, layerRect, layerOrigin);
    clear(layers.measure);
    const bool labelled = paintLabelLayer(layers.measure, input, LayerItems::All, false, caches, images, layerRect, layerOrigin);

    // 5–6. Labels over the ink, the ink over the base, pixel for pixel.
    if (labelled) {
        QPainter onInk(&layers.ink);
        onInk.drawImage(QPoint(0, 0), layers.measure);
    }
    QPainter out(&target);
    out.drawImage(at, layers.ink);
}

}  // namespace

void composeFrame(QImage& target, const FrameInput& input, FrameLayers& layers, RenderCaches& caches, ImageSource& images, FrameBand band) {
    const int bandTop = std::max(0, band.top);
    const int bandHeight = band.height < 0 ? target.height() - bandTop : std::min(band.height, target.height() - bandTop);
    if (bandHeight <= 0 || target.width() <= 0) return;
    compose(target, input, layers, caches, images, QRect(0, bandTop, target.width(), bandHeight), {}, QSize(target.width(), bandHeight),
            QPoint(0, bandTop), QPoint(0, bandTop));
}

void composeRows(QImage& rows, int top, const FrameInput& input, FrameLayers& layers, RenderCaches& caches, ImageSource& images) {
    if (rows.height() <= 0 || rows.width() <= 0) return;
    compose(rows, input, layers, caches, images, rows.rect(), QPoint(0, top), rows.size(), QPoint(0, top), QPoint(0, 0));
}

}  // namespace quorvel
