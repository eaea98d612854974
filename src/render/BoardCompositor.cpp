// The board's frames from kept layers, with tiles painted on worker threads.
#include "render/BoardCompositor.h"

#include "render/Background.h"
#include "render/Colour.h"
#include "render/ImageCache.h"
#include "render/LargeImage.h"

#include <QBrush>
#include <QObject>
#include <QPainter>
#include <QRegion>
#include <QScopeGuard>
#include <QThreadPool>

#include <atomic>
#include <cmath>
#include <cstring>
#include <future>
#include <latch>
#include <mutex>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace quorvel {
namespace {

// Labels and arrowheads reach this far beyond an item's bounds (world units).
constexpr double kOverhang = 80;
// Samples after which the start of a live stroke no longer changes.
constexpr size_t kSettledSamples = 16;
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

/// `from`'s pixels inside `r`, onto `to` at `at`.
void copyRect(QImage& to, QPoint at, const QImage& from, const QRect& r) {
    QPainter p(&to);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(at, from, r);
}

void clearRect(QImage& image, const QRect& r) {
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(r, Qt::transparent);
}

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

/// Runs `there` on `helper`'s thread while this thread runs `here`, or both here when that thread
/// is busy; returns once both are done. Neither may throw on the helper.
template <class There, class Here>
void alongside(QThreadPool& helper, There&& there, Here&& here) {
    auto done = std::make_shared<std::latch>(1);  // shared: the helper's task still holds it as this returns
    const bool elsewhere = helper.tryStart([&there, done] {
        there();
        done->count_down();
    });
    if (!elsewhere) there();
    const auto join = qScopeGuard([&] {
        if (elsewhere) done->wait();
    });
    here();
}

/// `picture`, which showed the view `from`, moved and scaled to show `to` on `target` (a frame
/// of its own size), with nearest pixels: a moment's stand-in, where speed beats filtering. Each
/// target pixel takes the picture's pixel under its centre, or the board where the picture does not
/// reach. By hand, in one pass, a row that repeats the one above copied whole: with QPainter's
/// scaled draw a 4K wheel-zoom step held the UI 36 ms, now about 6 ms with the repaint. The lower
/// half of the rows is drawn on `helper`'s thread meanwhile.
void drawMoved(QImage& target, const QImage& picture, const ViewState& from, const ViewState& to, double dpr, const QColor& board,
               QThreadPool& helper) {
    const double scale = to.zoom / from.zoom;
    const double tx = (from.x - to.x) * to.zoom * dpr, ty = (from.y - to.y) * to.zoom * dpr;
    const int width = target.width(), height = target.height();
    const QRgb fill = qPremultiply(board.rgba());
    std::vector<int> column(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const double at = std::floor((x + 0.5 - tx) / scale);
        column[static_cast<size_t>(x)] = at >= 0 && at < picture.width() ? static_cast<int>(at) : -1;
    }
    // Raw rows, taken here: the images themselves are not touched on the helper.
    uchar* const bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    const uchar* const source = picture.constBits();
    const qsizetype sourceStride = picture.bytesPerLine();
    const int sourceHeight = picture.height();
    auto rows = [&](int top, int bottom) {
        int lastSource = -1;
        const QRgb* lastRow = nullptr;
        for (int y = top; y < bottom; ++y) {
            auto* out = reinterpret_cast<QRgb*>(bits + y * stride);
            const double at = std::floor((y + 0.5 - ty) / scale);
            if (!(at >= 0 && at < sourceHeight)) {
                std::fill(out, out + width, fill);
                continue;
            }
            const int sourceRow = static_cast<int>(at);
            if (sourceRow == lastSource && lastRow) {
                std::memcpy(out, lastRow, static_cast<size_t>(width) * sizeof(QRgb));
            } else {
                const auto* in = reinterpret_cast<const QRgb*>(source + sourceRow * sourceStride);
                for (int x = 0; x < width; ++x) {
                    const int c = column[static_cast<size_t>(x)];
                    out[x] = c >= 0 ? in[c] : fill;
                }
            }
            lastSource = sourceRow;
            lastRow = out;
        }
    };
    const int half = height / 2;
    alongside(helper, [&] { rows(half, height); }, [&] { rows(0, half); });
}

/// The board and its pattern, as a texture of one period of the pattern: in one pass, where
/// painting the pattern's lines takes a span per line per row (over 100 ms at 4K). Exact where
/// the period is a whole number of device pixels; close enough for a stand-in elsewhere.
void paintBareBoard(QImage& target, const FrameInput& input, double dpr) {
    const QColor board = parseColour(boardTheme(input.theme).board);
    const double zoom = input.view.zoom;
    const double spacing = patternSpacing(zoom);
    const int period = static_cast<int>(std::lround(spacing * dpr));
    if (input.background == Background::plain || period < 2) return target.fill(board);
    // One period with the pattern's origin in its middle, so that dots are whole.
    const int half = period / 2;
    QImage tile(period, period, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&tile);
        p.setTransform(QTransform::fromScale(dpr, dpr));
        paintBackground(p, input.background, input.theme, {-half / dpr / zoom, -half / dpr / zoom, zoom}, period / dpr, period / dpr);
    }
    const double ox = std::fmod(std::fmod(-input.view.x * zoom, spacing) + spacing, spacing) * dpr;
    const double oy = std::fmod(std::fmod(-input.view.y * zoom, spacing) + spacing, spacing) * dpr;
    QBrush texture(tile);
    texture.setTransform(QTransform::fromTranslate(std::round(ox) - half, std::round(oy) - half));
    {
        QPainter p(&target);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(0, 0, target.width(), std::min(period, target.height()), texture);
    }
    // Every row below is the one a period above it: copied in blocks that double, where the
    // texture's fill of a whole 4K frame took 7 ms of the first frame.
    const qsizetype line = target.bytesPerLine();
    uchar* bits = target.bits();
    for (int done = period; done < target.height(); done *= 2)
        std::memcpy(bits + done * line, bits, size_t(std::min(done, target.height() - done) * line));
}

/// The bounds of samples [from, to) of a stroke.
Bounds samplesBounds(const std::vector<Sample>& pts, size_t from, size_t to) {
    Bounds b{pts[from].x, pts[from].y, pts[from].x, pts[from].y};
    for (size_t i = from; i < to; ++i) {
        b.minX = std::min(b.minX, pts[i].x);
        b.minY = std::min(b.minY, pts[i].y);
        b.maxX = std::max(b.maxX, pts[i].x);
        b.maxY = std::max(b.maxY, pts[i].y);
    }
    return b;
}

/// How far beyond its samples a stroke's outline may reach (world units), with room to spare.
double strokeReach(const Item& item) { return drawnWidth(item) * 1.5 + 1; }

/// Lowers the calling thread's share of the processor: on two cores, tiles painted at the UI
/// thread's priority make its frames stutter. Not the idle class, which would starve the tiles
/// while any other program is busy. Linux keeps a nice value per thread.
void yieldToTheUi() {
#ifdef __linux__
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
}

/// `area` as few rectangles: a region of many overlapping ones is cut into hundreds of bands, and
/// every rectangle composed or painted costs its own painters. Where it has many, each band of 64
/// rows becomes the bounding box of what it holds.
QRegion coarse(const QRegion& area) {
    if (area.rectCount() <= 16) return area;
    constexpr int kBand = 64;
    const QRect bounds = area.boundingRect();
    QRegion out;
    for (int top = bounds.top() - bounds.top() % kBand; top <= bounds.bottom(); top += kBand)
        out += (area & QRect(bounds.left(), top, bounds.width(), kBand)).boundingRect();
    return out;
}

/// The pictures of a note's image items as they were when its tiles began: workers read these,
/// never the cache, which belongs to the UI thread.
class ImageSnapshot final : public ImageSource {
public:
    ImageSnapshot(const ItemList& items, ImageSource& images) {
        for (const auto& item : items)
            if (kindTraits(item->kind).drawn == Drawn::box && item->src && !pictures_.contains(*item->src))
                pictures_.emplace(*item->src, images.imageFor(*item->src));
    }
    const CachedImage& imageFor(const std::string& source) override {
        const auto found = pictures_.find(source);
        return found == pictures_.end() ? missing_ : found->second;
    }

private:
    std::unordered_map<std::string, CachedImage> pictures_;
    CachedImage missing_;
};

/// The layers of committed items, kept between frames. Tiles are painted straight into their
/// rows; a worker holds them until its tile is done, so they are never reallocated under it.
struct KeptLayers {
    QImage base, ink, labels;
    /// Tiles being painted into them, under `State::cachesLock`: a tile counts itself in only while
    /// its start is still current, and out once its pixels are written, so the owner that finds
    /// none under the same lock may write the layers again.
    int painting = 0;
};

/// A tile a worker has painted into the kept layers.
struct Tile {
    int generation = 0;
    QRect rows;
    bool labelled = false;
};

}  // namespace

struct BoardCompositor::State {
    State(RenderCaches& c, ImageCache& i) : caches(c), images(i), context(new QObject) {
        const int threads = std::max(2, QThreadPool::globalInstance()->maxThreadCount());
        workers.setMaxThreadCount(threads);
        toucher.setMaxThreadCount(1);
        mover.setMaxThreadCount(1);
        workers.setExpiryTimeout(-1);
        mover.setExpiryTimeout(-1);
        for (int n = 0; n < threads; ++n) {
            workerCaches.push_back(std::make_unique<RenderCaches>());
            workerCaches.back()->recordBuilt();
            freeCaches.push_back(workerCaches.back().get());
        }
    }
    ~State() {
        toucher.waitForDone();  // it may still be starting workers
        ++generation;
        workers.clear();
        workers.waitForDone();
        delete context;  // drops tiles posted but not yet taken
    }

    RenderCaches& caches;
    ImageCache& images;
    std::function<void()> onSharper;
    size_t tiledFrom = 200;

    double w = 0, h = 0, dpr = 1;
    LayerKey key;
    bool layersValid = false;
    std::shared_ptr<KeptLayers> kept = std::make_shared<KeptLayers>();
    // A pan turns the kept layers like a ring instead of moving their pixels: the frame's pixel p
    // is the layers' pixel p + ring, wrapped at their size. Moving the three 4K layers cost 6 ms of
    // every pan frame.
    QPoint ring;
    QImage scratchInk, scratchLabels, frame;
    QThreadPool toucher;  // one thread; declared after the layers it touches, so it ends before they go
    // One thread at the UI's own priority that moves the frame's pixels in a pan while the UI
    // thread paints what comes into view: each is a few milliseconds of a 4K pan frame.
    QThreadPool mover;
    // Layer sizes made so far, and the last of them a buffer for a copy of the frame waits ready for.
    int layerSizes = 0;
    bool threadsMade = false;
    std::atomic<int> spareFor{-1};
    bool labelled = false;
    int layerRebuilds = 0;
    int partialRepaints = 0;
    bool adoptPending = false;  // the workers' outlines are still to be shared into `caches`
    bool adopting = false;      // they are being shared, a part each turn
    // What the frame's pixels show, for a preview made from them.
    std::optional<std::string> shownNote;
    ViewState shownView;

    // What the last frame drew of live items, in device pixels, to repaint where they were.
    struct LiveTrace {
        QRect whole;
        size_t samples = 0;
        ItemPtr item;  // held for one frame after it ends, to wipe it along itself
    };
    std::unordered_map<const Item*, LiveTrace> traces;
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
    QThreadPool workers;
    std::atomic<int> generation{0};
    // One set of caches per worker: nothing on a tile's path is shared between threads.
    std::mutex cachesLock;
    std::vector<std::unique_ptr<RenderCaches>> workerCaches;
    std::vector<RenderCaches*> freeCaches;
    QObject* context;  // lives on the owner's thread; tiles are handed over through it

    // Nearby notes whose outlines are built ahead, or being built.
    struct Ahead {
        std::weak_ptr<const ItemList> items;
        int generation = 0;
        std::shared_ptr<std::atomic<int>> running;  // its jobs not yet done; one cancelled never is
    };
    std::vector<NearbyNote> nearby;  // as the last frame gave them
    std::vector<Ahead> ahead;
    std::atomic<size_t> preparedAhead{0};

    /// The surface in device pixels.
    QSize pixelSize() const { return {static_cast<int>(std::floor(w * dpr + 0.5)), static_cast<int>(std::floor(h * dpr + 0.5))}; }

    QRect toDevice(const Bounds& b, const ViewState& v, double grow) const {
        const double k = v.zoom * dpr;
        const double x0 = (b.minX - grow - v.x) * k, y0 = (b.minY - grow - v.y) * k;
        const double x1 = (b.maxX + grow - v.x) * k, y1 = (b.maxY + grow - v.y) * k;
        return QRect(QPoint(int(std::floor(x0)) - 2, int(std::floor(y0)) - 2), QPoint(int(std::ceil(x1)) + 2, int(std::ceil(y1)) + 2));
    }

    /// Whether `item` paints only along its samples: a stroke, a highlighter or an erase stroke.
    static bool alongSamples(const Item& item) {
        return kindTraits(item.kind).drawn == Drawn::samples && item.points && item.points->size() > 1;
    }

    /// A stroke's device area as rectangles along it, each around a run of samples grown by more
    /// than its outline reaches: a long stroke's bounding box can be most of the view, its outline a
    /// sliver of it.
    QRegion alongStroke(const Item& item, const ViewState& v) const {
        constexpr size_t kRun = 16;
        const auto& pts = *item.points;
        QRegion out;
        for (size_t from = 0; from + 1 < pts.size(); from += kRun)  // each run shares its last sample with the next
            out += toDevice(samplesBounds(pts, from, std::min(pts.size(), from + kRun + 1)), v, strokeReach(item));
        return out;
    }

    /// Where live items changed since the last frame.
    QRegion liveDamage(const FrameInput& input) {
        QRect damage;
        QRegion ended;
        std::unordered_map<const Item*, LiveTrace> next;
        for (const auto& item : input.live) {
            const Bounds whole = computeItemBounds(*item);
            const bool stroke = kindTraits(item->kind).drawn == Drawn::samples && item->points && !item->points->empty();
            LiveTrace trace{toDevice(whole, input.view, stroke ? 0 : kOverhang), stroke ? item->points->size() : 0, item};
            auto old = traces.find(item.get());
            if (old != traces.end() && stroke && old->second.samples >= kSettledSamples && old->second.samples <= trace.samples) {
                // A growing stroke changes only near its end once its start has settled (the
                // simulated pressure is seeded from the first ten samples): the outline before
                // the last few samples stays as it was drawn.
                const auto& pts = *item->points;
                const size_t from = old->second.samples > 4 ? old->second.samples - 4 : 0;
                damage |= toDevice(samplesBounds(pts, from, pts.size()), input.view, strokeReach(*item));
            } else {
                damage |= trace.whole;
                if (old != traces.end()) damage |= old->second.whole;
            }
            next[item.get()] = trace;
        }
        for (const auto& [item, trace] : traces) {
            if (next.contains(item)) continue;
            // Ended (committed, or not): wiped where it was drawn.
            if (alongSamples(*trace.item)) {
                ended += alongStroke(*trace.item, input.view);
            } else {
                damage |= trace.whole;
            }
        }
        traces = std::move(next);
        return ended + damage;
    }

    /// Layers of `pixels`' size that no worker paints into any more.
    void fitLayers(const QSize& pixels) {
        bool painted = false;
        {
            // Not `kept.use_count()`: that count is read without ordering, so a tile that had just
            // let go of the layers could still have its last pixels in flight.
            std::lock_guard lock(cachesLock);
            painted = kept->painting > 0;
        }
        if (painted) kept = std::make_shared<KeptLayers>();  // tiles of a cancelled start still paint there
        // The frame first: the UI thread paints all of it at once, so it takes a kept buffer whose
        // pages are in memory, where there is one; the workers touch the layers' pages.
        for (QImage* image : {&frame, &kept->base, &kept->ink, &kept->labels})
            if (image->size() != pixels) *image = largeImage(pixels);
        fitScratch(pixels, {});
    }

    /// The scratch layers fitted to `pixels`. They are painted a little at a time, until a zoom
    /// preview paints all of one at once: the pages of new ones are faulted in beforehand on the
    /// toucher's thread, after `before`.
    void fitScratch(const QSize& pixels, std::function<void()> before) {
        std::vector<std::pair<uchar*, size_t>> fresh;
        for (QImage* image : {&scratchInk, &scratchLabels})
            if (image->size() != pixels) {
                *image = largeImage(pixels);
                if (!image->isNull()) fresh.emplace_back(image->bits(), size_t(image->sizeInBytes()));
            }
        if (!fresh.empty()) ++layerSizes;
        if (fresh.empty() && !before) return;
        toucher.start([fresh, before = std::move(before)] {
            yieldToTheUi();
            if (before) before();
            for (const auto& [bits, bytes] : fresh) populatePages(bits, bytes);
        });
    }

    /// Done before the first frame at this size where the note is still to come: faulting in the
    /// scratch layers' pages while the first frame was painted held the UI thread for up to 8 ms
    /// more than its own work took.
    void expectSize(QSize pixels) {
        if (pixels.isEmpty() || frame.size() == pixels) return;
        const bool first = !threadsMade;
        threadsMade = true;
        fitScratch(pixels, [this, pixels, first] {
            keepOneReady(pixels);
            if (first) makeThreads();
        });
    }

    /// Makes every worker thread and the mover's, from the toucher's: made by the first tiles and
    /// the first zoom, they held the UI thread 2.5 ms, and 50 ms on a machine that had not
    /// touched that memory lately. Each stays until the board goes.
    void makeThreads() {
        // Each job waits until all are handed out, so that no thread takes a second one and every
        // thread is made. A job that finds them busy (tiles came first) waits in the queue and
        // holds no one up, whether it runs later or is cleared away.
        std::promise<void> handedOut;
        const std::shared_future<void> done = handedOut.get_future().share();
        for (int n = 0; n < workers.maxThreadCount(); ++n) workers.start([done] { done.wait(); });
        handedOut.set_value();
        mover.start([] {});
    }

    /// The picture a pinch or a preview copies the frame into is new at the first of them, its
    /// pages touched on the UI thread: one is made ready on a worker after the tiles, and asked
    /// for again after each start until that is done.
    void readySpare() {
        if (spareFor == layerSizes) return;
        workers.start(
            [this, pixels = frame.size(), sizes = layerSizes] {
                keepOneReady(pixels);
                spareFor = sizes;
            },
            -1);
    }

    /// The parts of the frame's rectangle `r` in the kept layers: `f(layer rectangle, its place in the frame)`.
    template <class F>
    void inLayers(const QRect& r, F&& f) const {
        const int width = kept->ink.width(), height = kept->ink.height();
        const QRect within = r & QRect(0, 0, width, height);
        for (int y = within.top(); y <= within.bottom();) {
            const int ly = (y + ring.y()) % height, rows = std::min(within.bottom() + 1 - y, height - ly);
            for (int x = within.left(); x <= within.right();) {
                const int lx = (x + ring.x()) % width, columns = std::min(within.right() + 1 - x, width - lx);
                f(QRect(lx, ly, columns, rows), QPoint(x, y));
                x += columns;
            }
            y += rows;
        }
    }

    /// The kept `layer`'s pixels under the frame's rectangle `r`, onto `to` in the frame's places.
    void copyFromLayer(QImage& to, const QImage& layer, const QRect& r) const {
        inLayers(r, [&](const QRect& part, QPoint at) { copyRect(to, at, layer, part); });
    }

    /// Layers about to be painted afresh as a whole, at once or in tiles.
    void beginRebuild(const QSize& pixels) {
        fitLayers(pixels);
        ring = {};
        ++layerRebuilds;
        labelled = false;
        traces.clear();
    }

    void rebuildLayers(const FrameInput& input, const QSize& pixels) {
        beginRebuild(pixels);
        paintCommitted(input, QRect(QPoint(0, 0), pixels));
        readySpare();
    }

    /// The kept layers inside `r` painted afresh with the committed items.
    void paintCommitted(const FrameInput& input, const QRect& r) {
        inLayers(r, [&](const QRect& part, QPoint at) {
            const QPoint origin = at - part.topLeft();
            paintBaseLayer(kept->base, input, LayerItems::Committed, images, part, origin);
            clearRect(kept->ink, part);
            paintInkLayer(kept->ink, input, LayerItems::Committed, caches, images, part, origin);
            clearRect(kept->labels, part);
            labelled = paintLabelLayer(kept->labels, input, LayerItems::Committed, false, caches, images, part, origin) || labelled;
        });
    }

    // Tiles ----------------------------------------------------------------------

    /// The outlines the workers built, shared into the UI thread's caches once no worker runs:
    /// otherwise the first pan or undo after tiles would build them all again. A few thousand a
    /// turn of the event loop, the rest in the next: the 10,000 of a note seen for the first
    /// time held the UI thread 5-13 ms.
    void adoptWorkerCaches() {
        constexpr size_t kAdoptedPerTurn = 2000;
        std::lock_guard lock(cachesLock);
        // A cancelled tile still being painted holds its caches: tried again as each tile ends.
        adoptPending = freeCaches.size() != workerCaches.size();
        if (adoptPending) return;
        adopting = false;
        for (const auto& own : workerCaches) adopting = !caches.absorb(*own, kAdoptedPerTurn) || adopting;
        if (adopting) {
            QMetaObject::invokeMethod(context, [this] { adoptWorkerCaches(); }, Qt::QueuedConnection);
        } else if (!tiling) {
            prepareNearby();
        }
    }

    void cancelTiles() {
        ++generation;
        workers.clear();
        tiling.reset();
    }

    /// Paints into the frame what can be shown at once while the layers are painted afresh: the
    /// last frame moved and scaled to the view when it showed the same note in the same look,
    /// otherwise the board with its pattern. One pass over the frame's pixels: at 4K every pass
    /// costs several milliseconds. Whether it is the same look is asked before the layers are
    /// fitted to the new size.
    void paintPreview(const FrameInput& input, bool sameLook) {
        if (!sameLook) return paintBareBoard(frame, input, dpr);
        if (shownView == input.view) return;
        std::swap(frame, scratchInk);  // the last frame, drawn from; the scratch layer is painted afresh before each use
        drawMoved(frame, scratchInk, shownView, input.view, dpr, parseColour(boardTheme(input.theme).board), mover);
    }

    /// Paints the layers afresh in tiles on the workers; the preview stands in until each is taken.
    void startTiles(const FrameInput& input, const LayerKey& next) {
        const LayerKey::Content& was = key.content;
        const bool sameLook = shownNote == next.content.noteId && frame.size() == next.content.pixels && was.dpr == next.content.dpr &&
                              was.theme == next.content.theme && was.background == next.content.background;
        cancelTiles();
        beginRebuild(next.content.pixels);
        paintPreview(input, sameLook);
        const int gen = generation.load();
        const int width = next.content.pixels.width(), height = next.content.pixels.height();
        tiling = Tiling{gen, (height + kTileRows - 1) / kTileRows, {}, {}, std::nullopt};

        struct Job {
            FrameInput input;
            ItemListPtr items;
            ImageSnapshot pictures;
            std::shared_ptr<KeptLayers> into;
            uchar* bits[3];
            qsizetype stride;
            int first, last;  // the tiles not yet taken, under `cachesLock`
        };
        const int tiles = tiling->remaining;
        auto job = std::make_shared<Job>(Job{input, next.content.items, ImageSnapshot(*next.content.items, images), kept,
                                             {kept->base.bits(), kept->ink.bits(), kept->labels.bits()}, kept->base.bytesPerLine(), 0, tiles - 1});
        job->input.items = job->items.get();
        job->input.live.clear();
        // Each worker takes tiles from its own end of the frame, half of them from the top and half
        // from the bottom, and keeps to the same caches: a stroke that crosses from one tile into
        // the next has its outline built once, unless that is where two workers meet. Tiles dealt
        // out in turn built a quarter of all outlines twice.
        const int takers = std::min(tiles, workers.maxThreadCount());
        for (int taker = 0; taker < takers; ++taker) {
            workers.start([this, job, gen, width, height, taker] {
                yieldToTheUi();
                const bool fromTop = taker % 2 == 0;
                for (;;) {
                    int index = 0;
                    RenderCaches* own = nullptr;
                    {
                        // Under the lock the owner reads `painting` with: a start cancelled before
                        // this is seen here, and a tile counted here is seen there.
                        std::lock_guard lock(cachesLock);
                        if (generation.load() != gen || job->first > job->last) return;
                        index = fromTop ? job->first++ : job->last--;
                        ++job->into->painting;
                        own = takeCaches(size_t(taker));
                    }
                    const int top = index * kTileRows, rows = std::min(kTileRows, height - top);
                    // The tile's rows of each layer, painted in place.
                    auto rowsOf = [&](int layer) {
                        return QImage(job->bits[layer] + top * job->stride, width, rows, job->stride, QImage::Format_ARGB32_Premultiplied);
                    };
                    QImage base = rowsOf(0), ink = rowsOf(1), labels = rowsOf(2);
                    const QRect clip(0, 0, width, rows);
                    paintBaseLayer(base, job->input, LayerItems::Committed, job->pictures, clip, QPoint(0, top));
                    ink.fill(Qt::transparent);
                    paintInkLayer(ink, job->input, LayerItems::Committed, *own, job->pictures, clip, QPoint(0, top));
                    labels.fill(Qt::transparent);
                    const bool anyLabel = paintLabelLayer(labels, job->input, LayerItems::Committed, false, *own, job->pictures, clip, QPoint(0, top));
                    {
                        // Given back after each tile: once the last is taken, the owner shares them.
                        std::lock_guard lock(cachesLock);
                        freeCaches.push_back(own);
                        --job->into->painting;
                    }
                    const Tile tile{gen, QRect(0, top, width, rows), anyLabel};
                    QMetaObject::invokeMethod(context, [this, tile] { takeTile(tile); }, Qt::QueuedConnection);
                }
            });
        }
        readySpare();  // after the tiles: of lower priority
    }

    // Outlines built ahead ---------------------------------------------------------

    /// Starts building the outlines of the nearby notes not yet built or being built: once no
    /// tile is left and the outlines the workers built are shared, so that it delays neither.
    void prepareNearby() {
        if (tiling || adoptPending || adopting) return;
        std::vector<Ahead> still;
        const int gen = generation.load();
        for (const NearbyNote& note : nearby) {
            if (!note.items || note.items == key.content.items) continue;
            const auto was = std::find_if(ahead.begin(), ahead.end(), [&](const Ahead& a) { return a.items.lock() == note.items; });
            // One cancelled by tiles (a later start) is taken up again where it stopped.
            if (was != ahead.end() && (*was->running == 0 || was->generation == gen)) {
                still.push_back(*was);
            } else {
                still.push_back(startAhead(note, gen));
            }
        }
        ahead = std::move(still);
    }

    /// The outlines of the items `note` shows in its view, built into the workers' caches: those
    /// in the upper half of the view into the caches of the worker that paints from the top.
    Ahead startAhead(const NearbyNote& note, int gen) {
        const int halves = std::min(2, workers.maxThreadCount());
        auto running = std::make_shared<std::atomic<int>>(halves);
        const ViewState v = note.view;
        const Bounds shown{v.x, v.y, v.x + w / v.zoom, v.y + h / v.zoom};
        for (int half = 0; half < halves; ++half)
            workers.start(
                [this, items = note.items, half, halves, gen, running, shown] {
                    yieldToTheUi();
                    RenderCaches* own = nullptr;
                    {
                        std::lock_guard lock(cachesLock);
                        if (generation.load() != gen) return;
                        own = takeCaches(size_t(half));
                    }
                    const double middle = (shown.minY + shown.maxY) / 2;
                    const std::span<const Bounds> bounds = own->bounds.listItemBounds(*items);
                    bool whole = true;
                    for (size_t i = 0; i < items->size(); ++i) {
                        if (i % 64 == 0 && generation.load() != gen) {
                            whole = false;
                            break;
                        }
                        const Bounds& b = bounds[i];
                        if (b.maxX < shown.minX || b.minX > shown.maxX || b.maxY < shown.minY || b.minY > shown.maxY) continue;
                        if (halves > 1 && ((b.minY + b.maxY) / 2 < middle) != (half == 0)) continue;
                        prepareItem((*items)[i], *own);
                        ++preparedAhead;
                    }
                    {
                        std::lock_guard lock(cachesLock);
                        freeCaches.push_back(own);
                    }
                    if (whole) --*running;
                    // Tiles that ended meanwhile could not share the workers' outlines.
                    QMetaObject::invokeMethod(context, [this] { if (adoptPending) adoptWorkerCaches(); }, Qt::QueuedConnection);
                },
                -2);  // after the spare buffer
        return {note.items, gen, running};
    }

    /// A worker's caches, under `cachesLock`: those it had before where they are free, so that
    /// what it painted at its end of the frame last time is at hand.
    RenderCaches* takeCaches(size_t taker) {
        auto it = std::find(freeCaches.begin(), freeCaches.end(), workerCaches[taker % workerCaches.size()].get());
        if (it == freeCaches.end()) it = freeCaches.end() - 1;
        RenderCaches* own = *it;
        freeCaches.erase(it);
        return own;
    }

    /// The sharpened rows this frame composes: at most two tiles' worth. Tiles done together (a
    /// light note, or the last ones of a full note) were composed in one frame, 30 ms of the UI
    /// thread's time at 4K; the rest follows in the next frames.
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
        if (adoptPending) adoptWorkerCaches();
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
            paintLiveOver(input, part);
        }
    }

    /// Live items straight onto the frame, as over a pinch's picture.
    void paintLiveOver(const FrameInput& input, const QRect& clip) {
        if (input.live.empty()) return;
        QPainter p(&frame);
        p.setClipRect(clip);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setTransform(worldTransform(input.view, dpr));
        for (const auto& item : input.live)
            if (!kindTraits(item->kind).erases) paintItem(p, item, input.theme, true, caches, images);
    }

    // Changes that keep most of the layers -----------------------------------------

    /// When only the note's items changed (a stroke ended, an undo, a delete, a move, an erase),
    /// the device area the changed items cover, where the kept layers can be painted afresh with
    /// the same pixels as whole layers. Nothing when anything else changed, when items kept their
    /// place but not their order, or when the area is so large that painting afresh costs as much.
    struct ItemsChangeArea {
        QRegion area;
        /// Set when items were only appended (no pictures among them): the layers can go on being
        /// painted from this index, as a whole frame paints them one after another.
        std::optional<size_t> appendedFrom;
    };
    std::optional<ItemsChangeArea> changedArea(const LayerKey& next, const QRect& all) {
        if (!(next.view == key.view)) return std::nullopt;
        LayerKey::Content rest = next.content;
        rest.items = key.content.items;
        if (!(rest == key.content)) return std::nullopt;
        const ItemList& wasAll = *key.content.items;
        const ItemList& isAll = *next.content.items;
        // A change is mostly one run of items: a stroke appended, undone, deleted or moved. What
        // both lists share before and after it is the same, and is not hashed.
        size_t head = 0, tail = 0;
        while (head < wasAll.size() && head < isAll.size() && wasAll[head] == isAll[head]) ++head;
        while (tail < wasAll.size() - head && tail < isAll.size() - head && wasAll[wasAll.size() - 1 - tail] == isAll[isAll.size() - 1 - tail])
            ++tail;
        const std::span<const ItemPtr> was(wasAll.data() + head, wasAll.size() - head - tail);
        const std::span<const ItemPtr> is(isAll.data() + head, isAll.size() - head - tail);
        const bool appended = was.empty() && tail == 0 &&
                              std::none_of(is.begin(), is.end(), [](const ItemPtr& i) { return kindTraits(i->kind).layer == Layer::base; });
        std::unordered_set<const Item*> before, after;
        before.reserve(was.size());
        after.reserve(is.size());
        for (const auto& item : was) before.insert(item.get());
        for (const auto& item : is) after.insert(item.get());
        QRegion area;
        double covered = 0;
        const double most = 0.5 * all.width() * all.height();
        auto add = [&](const ItemPtr& item) {
            if (appended && alongSamples(*item)) {
                // Only painted on: along itself, however few rectangles that takes.
                const QRegion along = alongStroke(*item, next.view) & all;
                area += along;
                for (const QRect& r : along) covered += double(r.width()) * r.height();
                return covered <= 4 * most;
            }
            // Strokes, erase strokes and pictures paint only within their bounds; shapes' labels reach beyond.
            const bool bare = kindTraits(item->kind).reach == Reach::bounds;
            const QRect r = toDevice(caches.bounds.itemBounds(item), next.view, bare ? 0 : kOverhang) & all;
            if (r.isEmpty()) return true;
            area += r;
            covered += double(r.width()) * r.height();
            return covered <= 4 * most;  // overlaps counted more than once: the true area is asked at the end
        };
        // The items both lists hold must stand in the same order: an erase stroke cuts only what
        // lies before it.
        size_t j = 0;
        for (const auto& item : was) {
            if (!after.contains(item.get())) {
                if (!add(item)) return std::nullopt;
                continue;
            }
            while (j < is.size() && !before.contains(is[j].get())) {
                if (!add(is[j])) return std::nullopt;
                ++j;
            }
            if (j == is.size() || is[j] != item) return std::nullopt;
            ++j;
        }
        for (; j < is.size(); ++j)
            if (!add(is[j])) return std::nullopt;
        double size = 0;
        for (const QRect& r : area) size += double(r.width()) * r.height();
        if (size > most) return std::nullopt;
        ItemsChangeArea change{coarse(area), std::nullopt};
        if (appended) change.appendedFrom = head;
        return change;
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
                exposed += toDevice(b, next.view, kOverhang) & all;
        }
        // The frame's pixels and the layers' are apart: the frame moves on the mover while this
        // thread paints the layers. Its pixels are taken here; the image itself stays on this thread.
        uchar* const pixelsOfFrame = frame.bits();
        const qsizetype frameStride = frame.bytesPerLine();
        const QSize frameSize = frame.size();
        ring = QPoint(((ring.x() - dx) % width + width) % width, ((ring.y() - dy) % height + height) % height);
        alongside(mover, [&] { scrollPixels(pixelsOfFrame, frameStride, frameSize, dx, dy); }, [&] {
            for (const QRect& r : exposed) paintCommitted(at, r);
        });
        QRegion compose = exposed;
        for (const auto& [item, trace] : traces) compose += trace.whole.translated(dx, dy) & all;  // live items drawn where they were
        traces.clear();
        return compose;
    }

    /// While fingers pinch, the frame is the picture the pinch began with, scaled and moved to the
    /// view, with live items drawn over it: painting a large note afresh at every step would make
    /// the zoom trail the fingers. The layers are painted afresh once the pinch rests.
    void previewPinch(const FrameInput& input) {
        if (pinchPicture.isNull()) pinchPicture = largeCopy(frame);
        drawMoved(frame, pinchPicture, key.view, input.view, dpr, parseColour(boardTheme(input.theme).board), mover);
        paintLiveOver(input, frame.rect());
        traces.clear();
    }

    /// The frame inside `r`: kept layers, plus the live items, composed exactly as a whole frame.
    void compose(const FrameInput& input, const QRect& r) {
        copyFromLayer(frame, kept->base, r);
        paintBaseLayer(frame, input, LayerItems::Live, images, r);
        if (!labelled && !liveWithin(input, r)) {
            // Nothing to add to the ink: it goes over the base as it is kept, two passes instead of five.
            QPainter p(&frame);
            inLayers(r, [&](const QRect& part, QPoint at) { p.drawImage(at, kept->ink, part); });
            return;
        }
        copyFromLayer(scratchInk, kept->ink, r);
        paintInkLayer(scratchInk, input, LayerItems::Live, caches, images, r);
        copyFromLayer(scratchLabels, kept->labels, r);
        const bool anyLabel = paintLabelLayer(scratchLabels, input, LayerItems::Live, labelled, caches, images, r);
        if (anyLabel) {
            QPainter p(&scratchInk);
            p.drawImage(r.topLeft(), scratchLabels, r);
        }
        QPainter p(&frame);
        p.drawImage(r.topLeft(), scratchInk, r);
    }

    /// Whether a live item may paint inside `r` (device pixels), labels included.
    bool liveWithin(const FrameInput& input, const QRect& r) const {
        for (const auto& item : input.live)
            if (toDevice(computeItemBounds(*item), input.view, kOverhang).intersects(r)) return true;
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
                for (const QRect& r : changed->area)
                    inLayers(r, [&](const QRect& part, QPoint at) {
                        const QPoint origin = at - part.topLeft();
                        paintInkLayer(kept->ink, more, LayerItems::Committed, caches, images, part, origin);
                        labelled = paintLabelLayer(kept->labels, more, LayerItems::Committed, labelled, caches, images, part, origin);
                    });
            } else {
                // Only the changed items' surroundings are painted afresh.
                for (const QRect& r : changed->area) paintCommitted(input, r);
            }
            key = std::move(next);
            QRegion recompose = coarse(changed->area + (liveDamage(input) & all));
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
            const QRegion live = liveDamage(input) & all;
            if (scrolled && !previewed) {
                // Every pixel moved; only these are composed again.
                QRegion recompose = *scrolled;
                recompose += live;
                for (const QRect& r : recompose) compose(input, r);
                composed = true;
            }
        } else {
            QRegion recompose = coarse(liveDamage(input) & all);
            if (tiling) {
                recompose += takeSharpened();
                if (tiling->remaining == 0 && tiling->sharpened.isEmpty()) {
                    tiling.reset();  // every tile is in the layers
                    adoptWorkerCaches();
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
        nearby = request.nearby;
        prepareNearby();
        return out;
    }
};

BoardCompositor::BoardCompositor(RenderCaches& caches, ImageCache& images) : s_(std::make_unique<State>(caches, images)) {}
BoardCompositor::~BoardCompositor() = default;

void BoardCompositor::setOnSharper(std::function<void()> hook) { s_->onSharper = std::move(hook); }
void BoardCompositor::setTiledFrom(size_t items) { s_->tiledFrom = items; }
FrameUpdate BoardCompositor::draw(const FrameRequest& request) { return s_->draw(request); }
void BoardCompositor::expectSize(QSize pixels) { s_->expectSize(pixels); }
void BoardCompositor::repaintAfresh() { s_->layersValid = false; }
const QImage& BoardCompositor::frame() const { return s_->frame; }
bool BoardCompositor::sharp() const { return !s_->tiling; }
int BoardCompositor::layerRebuilds() const { return s_->layerRebuilds; }
int BoardCompositor::partialRepaints() const { return s_->partialRepaints; }
size_t BoardCompositor::itemsPreparedAhead() const { return s_->preparedAhead.load(); }

}  // namespace quorvel
