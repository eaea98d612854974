// Tiles, outlines shared and outlines built ahead, on the compositor's workers.
#include "render/TileWorkers.h"

#include "render/ImageCache.h"
#include "render/ImageSnapshot.h"
#include "render/LargeImage.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <future>
#include <span>
#include <string>
#include <unordered_map>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace quorvel {

/// On two cores, tiles painted at the UI thread's priority make its frames stutter. Not the idle
/// class, which would starve the tiles while any other program is busy. Linux keeps a nice value
/// per thread.
void yieldToTheUi() {
#ifdef __linux__
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
}

namespace {

/// A kept layer's pixels; none for a layer the note does without.
uchar* layerBits(QImage& layer) { return layer.isNull() ? nullptr : layer.bits(); }

}  // namespace

TileWorkers::TileWorkers(RenderCaches& owners, std::function<bool()> tiling, std::function<void(const Tile&)> onTile)
    : owners_(owners), tiling_(std::move(tiling)), onTile_(std::move(onTile)), context_(new QObject), idle_(new QTimer(context_)) {
    // Once more when no frame has been drawn for a while: what the frames since let go of.
    constexpr int kIdleMs = 2000;
    idle_->setSingleShot(true);
    idle_->setInterval(kIdleMs);
    QObject::connect(idle_, &QTimer::timeout, context_, [this] {
        if (idleLetGo_ || tiling_()) return;
        idleLetGo_ = true;
        letGoOfFreeMemoryAside();
    });
    const int threads = std::max(2, QThreadPool::globalInstance()->maxThreadCount());
    pool_.setMaxThreadCount(threads);
    pool_.setExpiryTimeout(-1);
    for (int n = 0; n < threads; ++n) {
        caches_.push_back(std::make_unique<RenderCaches>());
        caches_.back()->recordBuilt();
        free_.push_back(caches_.back().get());
    }
}

TileWorkers::~TileWorkers() {
    ++generation_;
    pool_.clear();
    pool_.waitForDone();
    delete context_;  // drops tiles posted but not yet taken
}

void TileWorkers::cancel() {
    ++generation_;
    pool_.clear();
}

void TileWorkers::makeThreads() {
    // Each job waits until all are handed out, so that no thread takes a second one and every
    // thread is made. A job that finds them busy (tiles came first) waits in the queue and
    // holds no one up, whether it runs later or is cleared away.
    std::promise<void> handedOut;
    const std::shared_future<void> done = handedOut.get_future().share();
    for (int n = 0; n < pool_.maxThreadCount(); ++n) pool_.start([done] { done.wait(); });
    handedOut.set_value();
}

bool TileWorkers::painting(const KeptLayers& layers) {
    // Not the layers' use count: that count is read without ordering, so a tile that had just
    // let go of the layers could still have its last pixels in flight.
    std::lock_guard lock(lock_);
    return layers.painting > 0;
}

void TileWorkers::readySpare(QSize pixels, int sizes) {
    // The picture a pinch or a preview copies the frame into is new at the first of them, its
    // pages touched on the UI thread: one is made ready here after the tiles, and asked for
    // again after each start until that is done.
    if (spareFor_ == sizes) return;
    pool_.start(
        [this, pixels, sizes] {
            keepOneReady(pixels);
            spareFor_ = sizes;
        },
        -1);
}

void TileWorkers::startTiles(const FrameInput& input, const ItemListPtr& items, ImageSource& images, const std::shared_ptr<KeptLayers>& into,
                             QSize pixels) {
    static constexpr int kTileRows = BoardCompositor::kTileRows;
    struct Job {
        FrameInput input;
        ItemListPtr items;
        ImageSnapshot pictures;
        std::shared_ptr<KeptLayers> into;
        uchar* bits[3];
        qsizetype stride;
        int first, last;  // the tiles not yet taken, under `lock_`
    };
    const int gen = generation_.load();
    builtLetGo_ = idleLetGo_ = false;
    idle_->stop();
    const int width = pixels.width(), height = pixels.height();
    const int tiles = (height + kTileRows - 1) / kTileRows;
    auto job = std::make_shared<Job>(Job{input, items, ImageSnapshot(*items, images), into,
                                         {layerBits(into->base), into->ink.bits(), layerBits(into->labels)}, into->ink.bytesPerLine(), 0, tiles - 1});
    job->input.items = job->items.get();
    job->input.live.clear();
    // Half the workers take tiles from the top of the frame and half from the bottom, each
    // keeping to the same caches: with two, a stroke that crosses from one tile into the next
    // has its outline built once, unless that is where they meet. Tiles dealt out in turn would
    // build many outlines twice.
    const int takers = std::min(tiles, pool_.maxThreadCount());
    for (int taker = 0; taker < takers; ++taker) {
        pool_.start([this, job, gen, width, height, taker] {
            yieldToTheUi();
            const bool fromTop = taker % 2 == 0;
            for (;;) {
                int index = 0;
                RenderCaches* own = nullptr;
                {
                    // Under the lock the owner reads `painting` with: a start cancelled before
                    // this is seen here, and a tile counted here is seen there.
                    std::lock_guard lock(lock_);
                    if (generation_.load() != gen || job->first > job->last) return;
                    index = fromTop ? job->first++ : job->last--;
                    ++job->into->painting;
                    own = takeCaches(size_t(taker));
                }
                const int top = index * kTileRows, rows = std::min(kTileRows, height - top);
                // The tile's rows of each layer, painted in place.
                auto rowsOf = [&](int layer) {
                    return QImage(job->bits[layer] + top * job->stride, width, rows, job->stride, QImage::Format_ARGB32_Premultiplied);
                };
                const QRect clip(0, 0, width, rows);
                if (job->bits[0]) {
                    QImage base = rowsOf(0);
                    paintBaseLayer(base, job->input, LayerItems::Committed, job->pictures, clip, QPoint(0, top));
                }
                QImage ink = rowsOf(1);
                ink.fill(Qt::transparent);
                paintInkLayer(ink, job->input, LayerItems::Committed, *own, job->pictures, clip, QPoint(0, top));
                bool anyLabel = false;
                if (job->bits[2]) {
                    QImage labels = rowsOf(2);
                    labels.fill(Qt::transparent);
                    anyLabel = paintLabelLayer(labels, job->input, LayerItems::Committed, false, *own, job->pictures, clip, QPoint(0, top));
                }
                {
                    // Given back after each tile: once the last is taken, the owner shares them.
                    std::lock_guard lock(lock_);
                    free_.push_back(own);
                    --job->into->painting;
                }
                const Tile tile{gen, QRect(0, top, width, rows), anyLabel};
                QMetaObject::invokeMethod(context_, [this, tile] { onTile_(tile); }, Qt::QueuedConnection);
            }
        });
    }
}

void TileWorkers::shareOutlines() {
    // Otherwise the first pan or undo after tiles would build them all again. A few thousand a
    // turn of the event loop, the rest in the next, so that a large note seen for the first time
    // does not hold the UI thread for a frame.
    constexpr size_t kAdoptedPerTurn = 2000;
    std::lock_guard lock(lock_);
    // A cancelled tile still being painted holds its caches: tried again as each tile ends.
    sharePending_ = free_.size() != caches_.size();
    if (sharePending_) return;
    sharing_ = false;
    for (const auto& own : caches_) sharing_ = !owners_.absorb(*own, kAdoptedPerTurn) || sharing_;
    if (sharing_) {
        QMetaObject::invokeMethod(context_, [this] { shareOutlines(); }, Qt::QueuedConnection);
    } else if (!tiling_()) {
        prepareNearby();
    }
}

void TileWorkers::setNearby(std::vector<NearbyNote> nearby, ItemListPtr shown, double width, double height) {
    nearby_ = std::move(nearby);
    shown_ = std::move(shown);
    width_ = width;
    height_ = height;
}

void TileWorkers::prepareNearby() {
    if (tiling_() || sharePending_ || sharing_) return;
    std::vector<Ahead> still;
    const int gen = generation_.load();
    for (const NearbyNote& note : nearby_) {
        if (!note.items || note.items == shown_) continue;
        const auto was = std::find_if(ahead_.begin(), ahead_.end(), [&](const Ahead& a) { return a.items.lock() == note.items; });
        // One cancelled by tiles (a later start) is taken up again where it stopped.
        if (was != ahead_.end() && (*was->running == 0 || was->generation == gen)) {
            still.push_back(*was);
        } else {
            still.push_back(startAhead(note, gen));
        }
    }
    ahead_ = std::move(still);
    // All built: what painting and building freed goes back to the system, off this thread, at
    // once (before a save or the next note adds to it) and again once no frame has been drawn
    // for a while.
    if (idleLetGo_ || std::any_of(ahead_.begin(), ahead_.end(), [](const Ahead& a) { return *a.running != 0; })) return;
    if (!builtLetGo_) {
        builtLetGo_ = true;
        letGoOfFreeMemoryAside();
    }
    idle_->start();
}

/// The outlines of the items `note` shows in its view, built into the workers' caches: those
/// in the upper half of the view into the caches of the worker that paints from the top.
TileWorkers::Ahead TileWorkers::startAhead(const NearbyNote& note, int gen) {
    const int halves = std::min(2, pool_.maxThreadCount());
    auto running = std::make_shared<std::atomic<int>>(halves);
    const ViewState v = note.view;
    const Bounds shown{v.x, v.y, v.x + width_ / v.zoom, v.y + height_ / v.zoom};
    for (int half = 0; half < halves; ++half)
        pool_.start(
            [this, items = note.items, half, halves, gen, running, shown] {
                yieldToTheUi();
                RenderCaches* own = nullptr;
                {
                    std::lock_guard lock(lock_);
                    if (generation_.load() != gen) return;
                    own = takeCaches(size_t(half));
                }
                const double middle = (shown.minY + shown.maxY) / 2;
                const std::span<const Bounds> bounds = own->bounds.listItemBounds(*items);
                bool whole = true;
                for (size_t i = 0; i < items->size(); ++i) {
                    if (i % 64 == 0 && generation_.load() != gen) {
                        whole = false;
                        break;
                    }
                    const Bounds& b = bounds[i];
                    if (b.maxX < shown.minX || b.minX > shown.maxX || b.maxY < shown.minY || b.minY > shown.maxY) continue;
                    if (halves > 1 && ((b.minY + b.maxY) / 2 < middle) != (half == 0)) continue;
                    prepareItem((*items)[i], *own);
                    ++preparedAhead_;
                }
                {
                    std::lock_guard lock(lock_);
                    free_.push_back(own);
                }
                if (whole) --*running;
                // Tiles that ended meanwhile could not share the workers' outlines; once all is
                // built, the board is idle.
                QMetaObject::invokeMethod(context_, [this] {
                    shareIfPending();
                    prepareNearby();
                }, Qt::QueuedConnection);
            },
            -2);  // after the spare buffer
    return {note.items, gen, running};
}

void TileWorkers::letGoOfFreeMemoryAside() {
    spareFor_ = -1;  // the next tiles make one ready again
    pool_.start([] { letGoOfFreeMemory(); }, -3);
}

/// A worker's caches, under `lock_`: those it had before where they are free, so that what it
/// painted at its end of the frame last time is at hand.
RenderCaches* TileWorkers::takeCaches(size_t taker) {
    auto it = std::find(free_.begin(), free_.end(), caches_[taker % caches_.size()].get());
    if (it == free_.end()) it = free_.end() - 1;
    RenderCaches* own = *it;
    free_.erase(it);
    return own;
}

}  // namespace quorvel
