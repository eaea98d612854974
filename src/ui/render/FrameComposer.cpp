// A whole note drawn as one frame.
#include "ui/render/FrameComposer.h"

#include "ui/geometry/MeasurementDrawing.h"
#include "ui/geometry/Measurements.h"
#include "ui/render/Background.h"
#include "ui/render/Colour.h"
#include "ui/render/ImageCache.h"

namespace quorvel {
namespace {

// Labels reach beyond their item's bounds; ink that reaches past them (arrowheads, number-line
// texts) stays within the same distance, so bands are culled with it too.
constexpr double kLabelMargin = 80;

// Draws a note, or one horizontal band of it, in layers: background and images go straight onto
// the target, while ink and measurement labels go onto transparent band-sized layers stacked on
// top afterwards. Erase items are painted into those two layers only, which leaves background and
// images untouched. The world transform maps world units to band pixels: with dpr 2, zoom 1.5 and
// view.x = 10, world x = 30 lands at 30 · 3 - 10 · 3 = 60.
QTransform worldTransform(const ViewState& view, double dpr, int bandTop) {
    const double k = dpr * view.zoom;
    return QTransform(k, 0, 0, k, -view.x * k, -view.y * k - bandTop);
}

void clear(QImage& layer) { layer.fill(Qt::transparent); }

}  // namespace

// Layers are reused while the size stays the same. A new one has undefined pixels and a reused one
// the last frame's, so each must be cleared before it is drawn on.
void FrameLayers::fit(QSize size) {
    if (ink.size() != size) ink = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (measure.size() != size) measure = QImage(size, QImage::Format_ARGB32_Premultiplied);
}

void composeFrame(QImage& target, const FrameInput& input, FrameLayers& layers, RenderCaches& caches, ImageCache& images, FrameBand band) {
    const int bandTop = std::max(0, band.top);
    // A negative height means down to the target's bottom edge; a band past it is cut, so top 900
    // and height 400 on a 1000-pixel target leave 100.
    const int bandHeight = band.height < 0 ? target.height() - bandTop : std::min(band.height, target.height() - bandTop);
    if (bandHeight <= 0 || target.width() <= 0) return;
    const ItemList empty;
    const ItemList& items = input.items ? *input.items : empty;
    const ViewState& view = input.view;
    const QTransform world = worldTransform(view, input.dpr, bandTop);

    // 1–2. Base: board colour, pattern and images, straight onto the target.
    {
        QPainter base(&target);
        base.setClipRect(QRect(0, bandTop, target.width(), bandHeight));
        base.setRenderHint(QPainter::Antialiasing, true);
        base.setTransform(QTransform::fromScale(input.dpr, input.dpr));
        // Runs in logical pixels, scaled by dpr alone, because paintBackground applies the view's
        // offset and zoom itself.
        paintBackground(base, input.background, input.theme, view, input.width, input.height);
        // The world transform has bandTop subtracted for the band-sized layers; the target has
        // full height, so it is added back here.
        base.setTransform(world * QTransform::fromTranslate(0, bandTop));
        for (const auto& item : items)
            if (item->kind == "image" && !input.hidden.contains(item->id)) paintImage(base, *item, images);
        for (const auto& item : input.live)
            if (item->kind == "image") paintImage(base, *item, images);
    }

    // The view in world units, and the part of it this band covers.
    const double left = view.x, top = view.y;
    const double right = view.x + input.width / view.zoom, bottom = view.y + input.height / view.zoom;
    const double scale = input.dpr * view.zoom;
    // Device pixels divided by the scale give world units: at scale 2, a band starting at pixel
    // 400 begins 200 units below view.y, less the margin.
    const double bandWorldTop = view.y + bandTop / scale - kLabelMargin;
    const double bandWorldBottom = view.y + (bandTop + bandHeight) / scale + kLabelMargin;

    layers.fit(QSize(target.width(), bandHeight));

    // 3. Ink layer.
    clear(layers.ink);
    {
        QPainter ink(&layers.ink);
        ink.setRenderHint(QPainter::Antialiasing, true);
        ink.setTransform(world);
        for (const auto& item : items) {
            if (item->kind == "image" || input.hidden.contains(item->id)) continue;
            const Bounds& b = caches.bounds.itemBounds(item);
            // An item must touch the bare view and also the widened band. Without the band margin,
            // an arrowhead reaching over from a neighbouring band would be cut off at the seam.
            if (outside(b, left, top, right, bottom) || outside(b, left - kLabelMargin, bandWorldTop, right + kLabelMargin, bandWorldBottom))
                continue;
            paintItem(ink, item, input.theme, false, caches, images);
        }
        for (const auto& item : input.live)
            if (item->kind != "image") paintItem(ink, item, input.theme, true, caches, images);
    }

    // 4. Measurement layer.
    const BoardTheme& theme = boardTheme(input.theme);
    // Items that are always measured need a unit even when there are no measure settings, hence
    // the fallback.
    MeasureStyle style{input.measure ? input.measure->unit : std::string("cm"), parseColour(theme.ink), parseColour(theme.board)};
    const bool show = input.measure && input.measure->show;
    bool labelled = false;
    {
        // Lives in its own block so that painting on the measure layer has ended before that layer
        // is read as an image below.
        QPainter labels;
        auto walk = [&](const ItemPtr& item, bool live) {
            if (input.hidden.contains(item->id) || item->kind == "image") return;
            if (item->kind == "erase") {
                // Before the first label there is nothing to erase and the painter has not begun.
                // List order matters: an erase item affects only labels drawn before it.
                if (labelled) paintItem(labels, item, input.theme, live, caches, images);
                return;
            }
            if (!show && !isAlwaysMeasured(*item)) return;
            const Bounds b = live ? computeItemBounds(*item) : caches.bounds.itemBounds(item);
            if (outside(b, left - kLabelMargin, top - kLabelMargin, right + kLabelMargin, bottom + kLabelMargin)) return;
            if (outside(b, left - kLabelMargin, bandWorldTop, right + kLabelMargin, bandWorldBottom)) return;
            // Begun on the first visible label, so a frame without labels neither clears nor
            // blends the measure layer.
            if (!labelled) {
                clear(layers.measure);
                labels.begin(&layers.measure);
                labels.setRenderHint(QPainter::Antialiasing, true);
                labels.setRenderHint(QPainter::TextAntialiasing, true);
                labels.setTransform(world);
                labelled = true;
            }
            drawMeasurements(labels, *item, parseColour(resolveColor(item->color.value_or("ink"), theme)), style);
        };
        for (const auto& item : items) walk(item, false);
        for (const auto& item : input.live) walk(item, true);
    }

    // 5–6. Labels over the ink, the ink over the base, pixel for pixel.
    QPainter out(&target);
    // Skipped without labels, since the measure layer may then still hold an earlier frame.
    if (labelled) {
        QPainter onInk(&layers.ink);
        onInk.drawImage(QPoint(0, 0), layers.measure);
    }
    out.drawImage(QPoint(0, bandTop), layers.ink);
}

}  // namespace quorvel
