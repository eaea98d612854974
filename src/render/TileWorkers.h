// The compositor's worker threads and everything they touch: tiles of the kept layers painted
// afresh, a frame-sized buffer kept ready, the outlines they built shared into the owner's caches,
// and the outlines of nearby notes built ahead.
#pragma once

#include "render/BoardCompositor.h"
#include "render/KeptLayers.h"

#include <QSize>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;
class QTimer;

namespace quorvel {

/// Lowers the calling thread's share of the processor to that of a worker (nice 10).
void yieldToTheUi();

/// A tile a worker has painted into the kept layers.
struct Tile {
    int generation = 0;
    QRect rows;
    bool labelled = false;
};

/// Made, called and destroyed on the compositor's owner's thread; its workers (at nice 10) only
/// paint tiles, build outlines into caches of their own and ready a buffer. What they hand back
/// (`onTile`, the sharing of outlines) runs on the owner's thread.
class TileWorkers {
public:
    /// `owners`: the owner's caches, into which the workers' outlines are shared. `tiling`: whether
    /// the owner still shows tiles being painted; `onTile`: a tile is in the layers.
    TileWorkers(RenderCaches& owners, std::function<bool()> tiling, std::function<void(const Tile&)> onTile);
    ~TileWorkers();
    TileWorkers(const TileWorkers&) = delete;
    TileWorkers& operator=(const TileWorkers&) = delete;

    [[nodiscard]] int threads() const { return pool_.maxThreadCount(); }
    /// The start tiles now painted would count as.
    [[nodiscard]] int generation() const { return generation_.load(); }
    /// Tiles not yet taken and outlines being built ahead stop; tiles being painted end their tile.
    void cancel();
    /// Makes every worker thread, from another thread, so that the first tiles do not make them on
    /// the UI thread (slowest on a machine that has not touched that memory lately). Each stays
    /// until the workers go.
    void makeThreads();
    /// Whether a tile is still being painted into `layers`.
    [[nodiscard]] bool painting(const KeptLayers& layers);

    /// Paints `items` (`input` without live items) afresh into the rows of `into`, layers of
    /// `pixels`, tile by tile, each handed to `onTile` as it is done.
    void startTiles(const FrameInput& input, const ItemListPtr& items, ImageSource& images, const std::shared_ptr<KeptLayers>& into,
                    QSize pixels);
    /// A frame-sized buffer of `pixels` made ready with its pages in memory, once per `sizes`.
    void readySpare(QSize pixels, int sizes);

    /// The outlines the workers built, shared into the owner's caches once no worker runs.
    void shareOutlines();
    /// Shares them if tiles that ended could not.
    void shareIfPending() {
        if (sharePending_) shareOutlines();
    }
    /// The notes next to `shown` and the surface (logical pixels) they would be shown on.
    void setNearby(std::vector<NearbyNote> nearby, ItemListPtr shown, double width, double height);
    /// Starts building the outlines of the nearby notes not yet built or being built: once no
    /// tile is left and the outlines the workers built are shared, so that it delays neither.
    void prepareNearby();
    [[nodiscard]] size_t preparedAhead() const { return preparedAhead_.load(); }

private:
    struct Ahead {
        std::weak_ptr<const ItemList> items;
        int generation = 0;
        std::shared_ptr<std::atomic<int>> running;  // its jobs not yet done; one cancelled never is
    };
    Ahead startAhead(const NearbyNote& note, int gen);
    RenderCaches* takeCaches(size_t taker);
    void letGoOfFreeMemoryAside();

    RenderCaches& owners_;
    std::function<bool()> tiling_;
    std::function<void(const Tile&)> onTile_;
    std::atomic<int> generation_{0};
    // One set of caches per worker: nothing on a tile's path is shared between threads.
    std::mutex lock_;
    std::vector<std::unique_ptr<RenderCaches>> caches_;
    std::vector<RenderCaches*> free_;
    bool sharePending_ = false;  // the workers' outlines are still to be shared into `owners_`
    bool sharing_ = false;       // they are being shared, a part each turn
    std::atomic<int> spareFor_{-1};
    // Nearby notes whose outlines are built ahead, or being built.
    std::vector<NearbyNote> nearby_;  // as the last frame gave them
    ItemListPtr shown_;
    double width_ = 0, height_ = 0;
    std::vector<Ahead> ahead_;
    std::atomic<size_t> preparedAhead_{0};
    // Free memory given back since the last tiles: once all was built, and once idle after that.
    bool builtLetGo_ = false;
    bool idleLetGo_ = false;
    QObject* context_;  // lives on the owner's thread; what workers hand back goes through it
    QTimer* idle_;      // a child of `context_`: no frame drawn for a while
    QThreadPool pool_;  // last: its threads end first
};

}  // namespace quorvel
