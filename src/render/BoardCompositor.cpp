// The board's frames from kept layers: what a change repaints, a pan, a pinch, and composing the
// frame. The layers and their ring, the tile workers, the changed area of a commit, live damage and
// previews are parts of their own.
#include "render/BoardCompositor.h"

#include "render/ChangedArea.h"
#include "render/Colour.h"
#include "render/DeviceArea.h"
#include "render/ImageCache.h"
#include "render/KeptLayers.h"
#include "render/LargeImage.h"
#include "render/LiveDamage.h"
#include "render/Previews.h"
#include "render/TileWorkers.h"

#include <atomic>
#include <QPainter>
#include <QRegion>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace quorvel {
namespace {

// From about 1440p on, even a bare board costs the UI thread more than a display frame to paint
// whole: its layers come in tiles too.
constexpr double kTiledFromPixels = 3.5e6;

/// What the composed layers depend on besides live items: what they show, and the view they show
/// it at (a pan or pinch changes only the view).
struct LayerKey {
    struct Content {
        // Held, not just pointed at: a freed list's address can come back as a new list.
        ItemListPtr items;
        std::string noteId;
        Background background = Background::plain;
        Theme theme = Theme::light;
        QSize pixels;
        double dpr = 1;
        bool show = false;
        std::string unit;
        std::unordered_set<std::string> hidden;
        int imageGeneration = 0;
        bool operator==(const Content&) const = default;
    };
    Content content;
    ViewState view;
    bool operator==(const LayerKey&) const = default;
};

/// Moves every pixel of a 32-bit picture of `size` by (dx, dy), each less than its size; what
/// comes into view is left as it was, for the caller to paint.
void scrollPixels(uchar* bits, qsizetype stride, QSize size, int dx, int dy) {
    constexpr int bytes = 4;
    const int rows = size.height() - std::abs(dy);
    const size_t count = static_cast<size_t>(size.width() - std::abs(dx)) * bytes;
    auto move = [&](int from, int to) {
        std::memmove(bits + to * stride + std::max(0, dx) * bytes, bits + from * stride + std::max(0, -dx) * bytes, count);
    };
    if (dy > 0) {
        for (int y = rows - 1; y >= 0; --y) move(y, y + dy);
    } else {
        for (int y = 0; y < rows; ++y) move(y - dy, y);
    }
}

/// Whether the base layer is more than the board's colour: a pattern or a picture.
bool needsBaseLayer(const FrameInput& input) {
    if (input.background != Background::plain) return true;
    return std::any_of(input.items->begin(), input.items->end(), [](const ItemPtr& item) { return kindTraits(item->kind).layer == Layer::base; });
}

/// Whether any committed item may draw a label.
bool needsLabelLayer(const FrameInput& input) {
    const bool show = input.measure && input.measure->show;
    return std::any_of(input.items->begin(), input.items->end(), [&](const ItemPtr& item) {
        const ItemKindRow& kind = kindTraits(item->kind);
        return kind.layer == Layer::ink && (kind.labels == Labels::always || (show && kind.labels != Labels::none));
    });
}

}  // namespace

struct BoardCompositor::State {
    State(RenderCaches& c, ImageCache& i)
        : caches(c), images(i), workers(c, [this] { return tiling.has_value(); }, [this](const Tile& tile) { takeTile(tile); }) {
        toucher.setMaxThreadCount(1);
        mover.setMaxThreadCount(1);
        mover.setExpiryTimeout(-1);
    }
    ~State() {
        toucher.waitForDone();  // it may still be starting workers
    }

    RenderCaches& caches;
    ImageCache& images;
    std::function<void()> onSharper;
    size_t tiledFrom = 200;

    double w = 0, h = 0, dpr = 1;
    LayerKey key;
    bool layersValid = false;
    LayerRing layers;
    QImage frame;
    // Rows of the ink and label layers with live items over them, a band of the frame at a time,
    // rather than two more frame-sized layers.
    static constexpr int kStripRows = kTileRows;
    QImage stripInk, stripLabels;
    QSize stripsFor;
    QThreadPool toucher;  // one thread; it makes the other threads and readies a frame-sized buffer
    // One thread at the UI's own priority that moves the frame's pixels in a pan while the UI
    // thread paints what comes into view: at 4K each is a large part of a pan frame.
    QThreadPool mover;
    // Layer sizes made so far.
    int layerSizes = 0;
    bool threadsMade = false;
    /// Set by the toucher once the frame buffer `expectSize` asked for is ready.
    std::shared_ptr<std::atomic<bool>> frameBufferReadied;
    bool labelled = false;
    int layerRebuilds = 0;
    int partialRepaints = 0;
    // What the frame's pixels show, for a preview made from them.
    std::optional<std::string> shownNote;
    ViewState shownView;

    LiveTraces traces;
    // The frame as a pinch began; scaled and moved while the fingers zoom.
    QImage pinchPicture;

    // Layers being painted afresh in tiles: until a tile is taken, the preview stands in for it.
    struct Tiling {
        int generation = 0;
        int remaining = 0;
        QRegion ready;      // of the layers
        QRegion sharpened;  // ready, not yet composed into the frame
        // The preview as painted, kept once live items are drawn over it, to draw them afresh.
        std::optional<QImage> preview;
    };
    std::optional<Tiling> tiling;
    TileWorkers workers;  // last: its threads end before anything they were handed goes

    /// The surface in device pixels.
    QSize pixelSize() const { return {static_cast<int>(std::floor(w * dpr + 0.5)), static_cast<int>(std::floor(h * dpr + 0.5))}; }

    /// Layers of `pixels`' size for `input` that no worker paints into any more: a base layer only
    /// where it is more than the board's colour, a label layer only where the note has labels.
    void fitLayers(const FrameInput& input, const QSize& pixels) {
        if (workers.painting(*layers.kept)) layers.kept = std::make_shared<KeptLayers>();  // tiles of a cancelled start still paint there
        // The frame first: the UI thread paints all of it at once, so it takes a kept buffer whose
        // pages are in memory, where there is one; the workers touch the layers' pages.
        KeptLayers& kept = *layers.kept;
        if (!needsBaseLayer(input)) kept.base = QImage();
        if (!needsLabelLayer(input)) kept.labels = QImage();
        for (QImage* image : {&frame, &kept.ink}) fit(*image, pixels);
        if (needsBaseLayer(input)) fit(kept.base, pixels);
        if (needsLabelLayer(input)) fit(kept.labels, pixels);
        fitStrips(pixels);
    }

    static void fit(QImage& image, const QSize& pixels) {
        if (image.size() != pixels) image = largeImage(pixels);
    }

    /// A change of the items that brings the note its first picture, pattern aside, or its first
    /// label: the layer it lacked, made as the layers painted afresh would have it.
    void addNeededLayers(const FrameInput& input) {
        KeptLayers& kept = *layers.kept;
        const QSize pixels = kept.ink.size();
        if (kept.base.isNull() && needsBaseLayer(input)) {
            kept.base = largeImage(pixels);
            fillRect(kept.base, kept.base.rect(), parseColour(boardTheme(input.theme).board));
        }
        if (kept.labels.isNull() && needsLabelLayer(input)) {
            kept.labels = largeImage(pixels);
            kept.labels.fill(Qt::transparent);
        }
    }

    void fitStrips(const QSize& pixels) {
        if (stripsFor == pixels) return;
        stripsFor = pixels;
        ++layerSizes;
        const QSize strip(pixels.width(), std::min(pixels.height(), kStripRows));
        for (QImage* image : {&stripInk, &stripLabels}) *image = QImage(strip, QImage::Format_ARGB32_Premultiplied);
    }

    /// Done before the first frame at this size where the note is still to come: a frame-sized
    /// buffer made ready and, the first time, the worker and mover threads made, on the toucher's
    /// thread rather than by the first frame.
    void expectSize(QSize pixels) {
        if (pixels.isEmpty() || frame.size() == pixels) return;
        const bool first = !threadsMade;
        threadsMade = true;
        if (frame.isNull()) {
            // The ink layer, which every note keeps, is made before the toucher starts: made by the
            // first frame, its allocation waited behind the toucher's faulting in of the ready buffer.
            if (workers.painting(*layers.kept)) layers.kept = std::make_shared<KeptLayers>();
            if (layers.kept->ink.size() != pixels) layers.kept->ink = largeImage(pixels);
        }
        fitStrips(pixels);
        auto readied = std::make_shared<std::atomic<bool>>(false);
        frameBufferReadied = readied;
        toucher.start([this, pixels, first, readied] {
            yieldToTheUi();
            keepOneReady(pixels);
            readied->store(true, std::memory_order_release);
            if (first) makeThreads();
        });
    }

    /// Every worker thread and the mover's, made from the toucher's; otherwise the first tiles
    /// and the first zoom would make them on the UI thread.
    void makeThreads() {
        workers.makeThreads();
        mover.start([] {});
    }

    /// Layers about to be painted afresh as a whole, at once or in tiles.
    void beginRebuild(const FrameInput& input, const QSize& pixels) {
        fitLayers(input, pixels);
        layers.reset();
        ++layerRebuilds;
        labelled = false;
        traces.clear();
    }

    void rebuildLayers(const FrameInput& input, const QSize& pixels) {
        beginRebuild(input, pixels);
        paintCommitted(input, QRect(QPoint(0, 0), pixels));
        workers.readySpare(frame.size(), layerSizes);
    }

    /// The kept layers inside `r` painted afresh with the committed items.
    void paintCommitted(const FrameInput& input, const QRect& r) {
        KeptLayers& kept = *layers.kept;
        layers.inLayers(r, [&](const QRect& part, QPoint at) {
            const QPoint origin = at - part.topLeft();
            if (!kept.base.isNull()) paintBaseLayer(kept.base, input, LayerItems::Committed, images, part, origin);
            clearRect(kept.ink, part);
            paintInkLayer(kept.ink, input, LayerItems::Committed, caches, images, part, origin);
            if (kept.labels.isNull()) return;
            clearRect(kept.labels, part);
            labelled = paintLabelLayer(kept.labels, input, LayerItems::Committed, false, caches, images, part, origin) || labelled;
        });
    }

    // Tiles ----------------------------------------------------------------------

    void cancelTiles() {
        workers.cancel();
        tiling.reset();
    }

    /// Paints into the frame what can be shown at once while the layers are painted afresh: the
    /// last frame moved and scaled to the view when it showed the same note in the same look,
    /// otherwise the board with its pattern. One pass over the frame's pixels: at 4K every pass
    /// is a large part of a frame. Whether it is the same look is asked before the layers are
    /// fitted to the new size.
    void paintPreview(const FrameInput& input, bool sameLook) {
        if (!sameLook) return paintBareBoard(frame, input, dpr);
        if (shownView == input.view) return;
        // The last frame, drawn from, goes where the ink layer was: every tile paints its rows of
        // that layer afresh, and no tile has begun yet.
        std::swap(frame, layers.kept->ink);
        drawMoved(frame, layers.kept->ink, shownView, input.view, dpr, parseColour(boardTheme(input.theme).board), mover);
    }

    /// Paints the layers afresh in tiles on the workers; the preview stands in until each is taken.
    void startTiles(const FrameInput& input, const LayerKey& next) {
        const LayerKey::Content& was = key.content;
        const bool sameLook = shownNote == next.content.noteId && frame.size() == next.content.pixels && was.dpr == next.content.dpr &&
                              was.theme == next.content.theme && was.background == next.content.background;
        cancelTiles();
        beginRebuild(input, next.content.pixels);
        paintPreview(input, sameLook);
        const int height = next.content.pixels.height();
        tiling = Tiling{workers.generation(), (height + kTileRows - 1) / kTileRows, {}, {}, std::nullopt};
        workers.startTiles(input, next.content.items, images, layers.kept, next.content.pixels);
        workers.readySpare(frame.size(), layerSizes);  // after the tiles: of lower priority
    }

    /// The sharpened rows this frame composes: at most two tiles' worth, so that tiles done
    /// together (a light note, or the last ones of a full note) are not all composed in one frame
    /// on the UI thread; the rest follows in the next frames.
    QRegion takeSharpened() {
        QRegion now;
        qint64 budget = qint64(2) * kTileRows * frame.width();
        for (const QRect& r : tiling->sharpened) {
            if (budget <= 0) break;
            const int rows = static_cast<int>(std::clamp<qint64>(budget / std::max(1, r.width()), 1, r.height()));
            now += QRect(r.left(), r.top(), r.width(), rows);
            budget -= qint64(r.width()) * rows;
        }
        tiling->sharpened -= now;
        if (!tiling->sharpened.isEmpty() && onSharper) onSharper();
        return now;
    }

    void takeTile(const Tile& tile) {
        workers.shareIfPending();
        if (!tiling || tile.generation != tiling->generation) return;
        labelled = labelled || tile.labelled;
        tiling->ready += tile.rows;
        tiling->sharpened += tile.rows;
        --tiling->remaining;
        if (onSharper) onSharper();
    }

    /// The frame inside `r`: the kept layers where they are painted, the preview elsewhere.
    void composeAt(const FrameInput& input, const QRect& r) {
        if (!tiling) return compose(input, r);
        const QRegion ready = tiling->ready & r;
        for (const QRect& part : ready) compose(input, part);
        const QRegion waiting = QRegion(r) - ready;
        if (waiting.isEmpty()) return;
        if (!tiling->preview) {
            if (input.live.empty()) return;  // the frame holds the preview as it was painted
            tiling->preview = largeCopy(frame);
        }
        for (const QRect& part : waiting) {
            copyRect(frame, part.topLeft(), *tiling->preview, part);
            paintLiveOver(frame, input, dpr, part, caches, images);
        }
    }

    // Changes that keep most of the layers -----------------------------------------

    /// When only the note's items changed, where the kept layers can be painted afresh with the
    /// same pixels as whole layers; nothing when anything else changed too.
    std::optional<ItemsChangeArea> changedArea(const LayerKey& next, const QRect& all) {
        if (!(next.view == key.view)) return std::nullopt;
        LayerKey::Content rest = next.content;
        rest.items = key.content.items;
        rest.hidden = key.content.hidden;
        if (!(rest == key.content)) return std::nullopt;
        if (next.content.hidden == key.content.hidden)
            return quorvel::changedArea(*key.content.items, *next.content.items, next.view, dpr, all, caches.bounds);
        // Items taken off or put back (a drag began or ended, a stroke eraser touched one): the
        // change is between what the two frames show, painted afresh around it.
        auto shown = [](const ItemList& items, const std::unordered_set<std::string>& hidden) {
            ItemList out;
            out.reserve(items.size());
            for (const ItemPtr& item : items)
                if (!hidden.contains(item->id)) out.push_back(item);
            return out;
        };
        auto area = quorvel::changedArea(shown(*key.content.items, key.content.hidden), shown(*next.content.items, next.content.hidden),
                                         next.view, dpr, all, caches.bounds);
        if (area) area->appendedFrom.reset();  // its index counts the shown items, not the note's
        return area;
    }

    /// A pan moves the kept layers by whole device pixels and paints only what comes into view,
    /// with the same pixels as layers painted afresh. A pan by a fraction of a pixel (a finger)
    /// leaves the layers up to half a pixel from the view until it rests, when they are painted
    /// afresh. The composed frame moves with them, so only what came into view and where live
    /// items were needs composing again. Sets `next.view` to the view the layers now show; the
    /// answer is the frame's area to compose, or nothing when the layers must be rebuilt.
    std::optional<QRegion> scrollLayers(const FrameInput& input, LayerKey& next) {
        if (!(next.content == key.content) || next.view.zoom != key.view.zoom) return std::nullopt;
        const double k = next.view.zoom * dpr;
        const double fx = (key.view.x - next.view.x) * k, fy = (key.view.y - next.view.y) * k;
        const double rx = std::round(fx), ry = std::round(fy);
        const int dx = static_cast<int>(rx), dy = static_cast<int>(ry);
        const int width = next.content.pixels.width(), height = next.content.pixels.height();
        if (std::abs(dx) * 2 > width || std::abs(dy) * 2 > height) return std::nullopt;  // as cheap to paint afresh
        const bool whole = std::abs(fx - rx) <= 1e-6 && std::abs(fy - ry) <= 1e-6;
        if (!whole) next.view = {key.view.x - dx / k, key.view.y - dy / k, key.view.zoom};
        FrameInput at = input;
        at.view = next.view;
        QRegion exposed;
        if (dx > 0) exposed += QRect(0, 0, dx, height);
        if (dx < 0) exposed += QRect(width + dx, 0, -dx, height);
        if (dy > 0) exposed += QRect(0, 0, width, dy);
        if (dy < 0) exposed += QRect(0, height + dy, width, -dy);
        // Items are culled against the view: one that crossed its edge, or the edge of the label
        // margin, now paints differently, so its surroundings are painted afresh as well. Strokes
        // paint only within their bounds, so only shapes and their labels reach into the view so.
        const double spanX = w / next.view.zoom, spanY = h / next.view.zoom;
        auto culled = [&](const Bounds& b, const ViewState& v, double margin) {
            return outside(b, v.x - margin, v.y - margin, v.x + spanX + margin, v.y + spanY + margin);
        };
        const QRect all(0, 0, width, height);
        for (const auto& item : *next.content.items) {
            if (kindTraits(item->kind).reach == Reach::bounds) continue;
            const Bounds& b = caches.bounds.itemBounds(item);
            if (culled(b, key.view, 0) != culled(b, next.view, 0) || culled(b, key.view, kOverhang) != culled(b, next.view, kOverhang))
                exposed += toDevice(b, next.view, dpr, kOverhang) & all;
        }
        // The frame's pixels and the layers' are apart: the frame moves on the mover while this
        // thread paints the layers. Its pixels are taken here; the image itself stays on this thread.
        uchar* const pixelsOfFrame = frame.bits();
        const qsizetype frameStride = frame.bytesPerLine();
        const QSize frameSize = frame.size();
        layers.turn(dx, dy, next.content.pixels);
        alongside(mover, [&] { scrollPixels(pixelsOfFrame, frameStride, frameSize, dx, dy); }, [&] {
            for (const QRect& r : exposed) paintCommitted(at, r);
        });
        QRegion compose = exposed;
        compose += traces.drawnMoved(QPoint(dx, dy), all);  // live items drawn where they were
        traces.clear();
        return compose;
    }

    /// While fingers pinch, the frame is the picture the pinch began with, scaled and moved to the
    /// view, with live items drawn over it: painting a large note afresh at every step would make
    /// the zoom trail the fingers. The layers are painted afresh once the pinch rests.
    void previewPinch(const FrameInput& input) {
        if (pinchPicture.isNull()) pinchPicture = largeCopy(frame);
        drawMoved(frame, pinchPicture, key.view, input.view, dpr, parseColour(boardTheme(input.theme).board), mover);
        paintLiveOver(frame, input, dpr, frame.rect(), caches, images);
        traces.clear();
    }

    /// The frame inside `r`: kept layers, plus the live items, composed exactly as a whole frame.
    void compose(const FrameInput& input, const QRect& r) {
        const KeptLayers& kept = *layers.kept;
        if (kept.base.isNull()) {
            fillRect(frame, r, parseColour(boardTheme(input.theme).board));
        } else {
            layers.copyFromLayer(frame, kept.base, r);
        }
        paintBaseLayer(frame, input, LayerItems::Live, images, r);
        if (!labelled && !liveWithin(input, r)) {
            // Nothing to add to the ink: it goes over the base as it is kept, two passes instead of five.
            QPainter p(&frame);
            layers.inLayers(r, [&](const QRect& part, QPoint at) { p.drawImage(at, kept.ink, part); });
            return;
        }
        for (int top = r.top(); top <= r.bottom(); top += kStripRows) {
            const QRect band(r.left(), top, r.width(), std::min(kStripRows, r.bottom() + 1 - top));
            const QPoint origin(0, top);
            const QRect inStrip = band.translated(-origin);
            auto copyInto = [&](QImage& strip, const QImage& layer) {
                layers.inLayers(band, [&](const QRect& part, QPoint at) { copyRect(strip, at - origin, layer, part); });
            };
            copyInto(stripInk, kept.ink);
            paintInkLayer(stripInk, input, LayerItems::Live, caches, images, inStrip, origin);
            if (kept.labels.isNull()) {
                clearRect(stripLabels, inStrip);
            } else {
                copyInto(stripLabels, kept.labels);
            }
            const bool anyLabel = paintLabelLayer(stripLabels, input, LayerItems::Live, labelled, caches, images, inStrip, origin);
            if (anyLabel) {
                QPainter p(&stripInk);
                p.drawImage(inStrip.topLeft(), stripLabels, inStrip);
            }
            QPainter p(&frame);
            p.drawImage(band.topLeft(), stripInk, inStrip);
        }
    }

    /// Whether a live item may paint inside `r` (device pixels), labels included.
    bool liveWithin(const FrameInput& input, const QRect& r) const {
        for (const auto& item : input.live)
            if (toDevice(computeItemBounds(*item), input.view, dpr, kOverhang).intersects(r)) return true;
        return false;
    }

    FrameUpdate draw(const FrameRequest& request) {
        const FrameInput& input = request.input;
        w = input.width;
        h = input.height;
        dpr = input.dpr;
        const QSize pixels = pixelSize();
        FrameUpdate out;
        if (pixels.isEmpty() || !request.items) return out;
        LayerKey next{{request.items, request.noteId, input.background, input.theme, pixels, dpr, input.measure && input.measure->show,
                       input.measure ? input.measure->unit : std::string("cm"), input.hidden, request.imageGeneration},
                      input.view};
        const QRect all(QPoint(0, 0), pixels);
        out.damage = all;
        if (layersValid && request.pinching && next.view.zoom != key.view.zoom && next.content == key.content) {
            previewPinch(input);
            shownView = input.view;
            out.approximate = true;
            return out;
        }
        // The frame shows a scaled picture, not the layers, until it is composed whole again.
        const bool previewed = !pinchPicture.isNull();
        pinchPicture = QImage();
        std::optional<ItemsChangeArea> changed;
        bool composed = false;
        if (layersValid && !tiling && !previewed && !(next == key)) changed = changedArea(next, all);
        if (changed) {
            if (changed->appendedFrom) {
                // A stroke that ended is painted on, as a whole frame would paint it after the rest.
                const ItemList& items = *next.content.items;
                const ItemList added(items.begin() + static_cast<std::ptrdiff_t>(*changed->appendedFrom), items.end());
                FrameInput more = input;
                more.items = &added;
                more.live.clear();
                addNeededLayers(input);
                for (const QRect& r : changed->area)
                    layers.inLayers(r, [&](const QRect& part, QPoint at) {
                        const QPoint origin = at - part.topLeft();
                        paintInkLayer(layers.kept->ink, more, LayerItems::Committed, caches, images, part, origin);
                        if (!layers.kept->labels.isNull())
                            labelled = paintLabelLayer(layers.kept->labels, more, LayerItems::Committed, labelled, caches, images, part, origin);
                    });
            } else {
                // Only the changed items' surroundings are painted afresh.
                addNeededLayers(input);
                for (const QRect& r : changed->area) paintCommitted(input, r);
            }
            key = std::move(next);
            QRegion recompose = coarse(changed->area + (traces.damage(input.live, input.view, dpr) & all));
            for (const QRect& r : recompose) compose(input, r);
            out.damage = recompose;
            composed = true;
            ++partialRepaints;
        } else if (!layersValid || !(next == key)) {
            const std::optional<QRegion> scrolled = layersValid && !tiling ? scrollLayers(input, next) : std::nullopt;
            if (!scrolled) {
                if (request.items->size() >= tiledFrom || double(pixels.width()) * pixels.height() >= kTiledFromPixels) {
                    startTiles(input, next);
                } else {
                    cancelTiles();
                    rebuildLayers(input, pixels);
                }
            }
            out.approximate = !(next.view == input.view);
            key = std::move(next);
            layersValid = true;
            const QRegion live = traces.damage(input.live, input.view, dpr) & all;
            if (scrolled && !previewed) {
                // Every pixel moved; only these are composed again.
                QRegion recompose = *scrolled;
                recompose += live;
                for (const QRect& r : recompose) compose(input, r);
                composed = true;
            }
        } else {
            QRegion recompose = coarse(traces.damage(input.live, input.view, dpr) & all);
            if (tiling) {
                recompose += takeSharpened();
                if (tiling->remaining == 0 && tiling->sharpened.isEmpty()) {
                    tiling.reset();  // every tile is in the layers
                    workers.shareOutlines();
                }
            }
            for (const QRect& r : recompose) composeAt(input, r);
            out.damage = recompose;
            composed = true;
        }
        if (!composed)
            for (const QRect& r : out.damage) composeAt(input, r);
        shownNote = key.content.noteId;
        shownView = key.view;
        workers.setNearby(request.nearby, key.content.items, w, h);
        workers.prepareNearby();
        return out;
    }
};

BoardCompositor::BoardCompositor(RenderCaches& caches, ImageCache& images) : s_(std::make_unique<State>(caches, images)) {}
BoardCompositor::~BoardCompositor() = default;

void BoardCompositor::setOnSharper(std::function<void()> hook) { s_->onSharper = std::move(hook); }
void BoardCompositor::setTiledFrom(size_t items) { s_->tiledFrom = items; }
FrameUpdate BoardCompositor::draw(const FrameRequest& request) { return s_->draw(request); }
void BoardCompositor::expectSize(QSize pixels) { s_->expectSize(pixels); }
bool BoardCompositor::firstFrameReady() const {
    return !s_->frame.isNull() || !s_->frameBufferReadied || s_->frameBufferReadied->load(std::memory_order_acquire);
}
void BoardCompositor::repaintAfresh() { s_->layersValid = false; }
const QImage& BoardCompositor::frame() const { return s_->frame; }
bool BoardCompositor::sharp() const { return !s_->tiling; }
int BoardCompositor::layerRebuilds() const { return s_->layerRebuilds; }
int BoardCompositor::partialRepaints() const { return s_->partialRepaints; }
size_t BoardCompositor::itemsPreparedAhead() const { return s_->workers.preparedAhead(); }

}  // namespace quorvel
