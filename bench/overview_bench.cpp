// Prints what opening the overview of all notes costs on the real main screen with a lesson of 50
// notes and 20,000 strokes (400 a note, 60 samples each, over a 1920 × 1080 board): the time until
// the overview has painted itself, until every thumbnail in sight is painted in and until all 50
// are ready, and the longest the UI thread was held at any one time while they arrived. Then the
// same once more, with the thumbnails already made, and after one note changed; and what one note's
// thumbnail costs on one thread. QUORVEL_BENCH_SETTLE waits 8 s instead of 1.5 s before the first opening.
//
//   build/release/bench/overview_bench
#include "OfflineScreen.h"
#include "RandomStrokes.h"
#include "app/board/BoardView.h"
#include "app/shell/Controls.h"
#include "app/shell/Importer.h"
#include "app/shell/MainScreen.h"
#include "app/shell/NoteExport.h"
#include "app/shell/NoteOverview.h"
#include "core/base/SerialQueue.h"
#include "core/base/WorkerPool.h"
#include "core/model/DocumentController.h"
#include "core/model/DocumentStore.h"
#include "core/sync/ClassService.h"
#include "platform/host/QtAsync.h"
#include "render/ImageCache.h"
#include "render/NoteThumbnails.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace quorvel;

namespace {

DocumentPtr lesson(int notes, int strokesEach) {
    std::mt19937 rng(11);
    auto doc = std::make_shared<BoardDocument>(*defaultDocument());
    doc->setupSkipped = true;
    doc->pages.clear();
    for (int n = 0; n < notes; ++n) {
        auto items = std::make_shared<ItemList>();
        for (int i = 0; i < strokesEach; ++i) {
            const ItemKind kind = i % 20 == 10 ? ItemKind::highlighter : i % 20 == 19 ? ItemKind::erase : ItemKind::pen;
            items->push_back(bench::randomStroke(rng, kind, 1920, 1080, i % 3 ? "ink" : "#2563eb"));
        }
        auto page = std::make_shared<Page>(*newPage(n % 3 == 0 ? Background::grid : Background::plain));
        page->items = std::move(items);
        doc->pages.push_back(std::move(page));
    }
    return doc;
}

/// Counts the overview's own paints.
class PaintWatch final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

struct Opening {
    double painted = -1;   ///< ms until the overview had painted itself
    double inSight = -1;   ///< ms until every tile in sight showed its thumbnail
    double allReady = -1;  ///< ms until every note's thumbnail was made
    double openHold = 0;     ///< the longest hold until the overview had painted itself
    double longestHold = 0;  ///< the longest hold after that, while the thumbnails arrived
};

bool tilesInSightShown(const NoteOverview& overview) {
    const QRect sight = overview.scrollArea().viewport()->rect();
    for (const NoteTile* tile : overview.tiles()) {
        const QRect r(tile->mapTo(overview.scrollArea().viewport(), QPoint(0, 0)), tile->size());
        if (r.intersects(sight) && !tile->showsThumbnail()) return false;
    }
    return true;
}

Opening openAndWatch(MainScreen& screen) {
    PagerLabel* pager = nullptr;
    for (QWidget* w : screen.findChildren<QWidget*>())
        if (auto* p = dynamic_cast<PagerLabel*>(w)) pager = p;
    NoteOverview& overview = *screen.overview();
    PaintWatch watch;
    overview.installEventFilter(&watch);
    Opening run;
    QElapsedTimer clock;
    // A tick every millisecond: a late tick is the UI thread held by something else.
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    double lastTick = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        double& longest = run.painted < 0 ? run.openHold : run.longestHold;
        longest = std::max(longest, now - lastTick);
        if (qEnvironmentVariableIsSet("QUORVEL_BENCH_GAPS") && now - lastTick > 8)
            std::fprintf(stderr, "  held %.1f ms at %.0f ms\n", now - lastTick, now);
        lastTick = now;
    });
    clock.start();
    ticker.start();
    pager->click();
    while (clock.elapsed() < 30'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (run.painted < 0 && watch.paints > 0) run.painted = now;
        if (run.painted >= 0 && run.inSight < 0 && tilesInSightShown(overview)) run.inSight = now;
        if (run.allReady < 0 && overview.thumbnails().painting() == 0) run.allReady = now;
        if (run.inSight >= 0 && run.allReady >= 0) break;
    }
    run.longestHold = std::max(run.longestHold, static_cast<double>(clock.nsecsElapsed()) / 1e6 - lastTick);
    ticker.stop();
    overview.removeEventFilter(&watch);
    return run;
}

/// Tells, with QUORVEL_BENCH_GAPS set, every event that held the UI thread for more than 8 ms.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (!tell_) return QApplication::notify(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const int type = event->type();
        const char* name = receiver->metaObject()->className();  // the receiver may be gone after
        const bool done = QApplication::notify(receiver, event);
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (ms > 8) std::fprintf(stderr, "    event %d to %s took %.1f ms\n", type, name, ms);
        return done;
    }

private:
    bool tell_ = qEnvironmentVariableIsSet("QUORVEL_BENCH_GAPS");
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    bench::OfflineScreen parts(1);
    MainScreen& screen = parts.screen;
    DocumentController& documents = parts.documents;
    documents.setLoadedDocument(lesson(50, 400));
    // The board's first frame and its work ahead settle first.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < (qEnvironmentVariableIsSet("QUORVEL_BENCH_SETTLE") ? 8000 : 1500)) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    std::printf("overview of 50 notes, 20,000 strokes, 1920 × 1080, %d threads\n", QThread::idealThreadCount());
    std::printf("%-32s %12s %14s %12s %17s %20s\n", "opening", "painted (ms)", "in sight (ms)", "all 50 (ms)", "opening held (ms)",
                "longest UI after (ms)");
    auto print = [](const char* name, const Opening& run) {
        std::printf("%-32s %12.1f %14.1f %12.1f %17.1f %20.1f\n", name, run.painted, run.inSight, run.allReady, run.openHold,
                    run.longestHold);
    };
    print("first", openAndWatch(screen));
    screen.closeOverview();
    print("again, thumbnails kept", openAndWatch(screen));
    screen.closeOverview();
    documents.clearNote();
    print("again, after one note changed", openAndWatch(screen));

    // One note's picture on this thread alone: what each painter spends on a note.
    const DocumentPtr doc = documents.document();
    const QSize pixels = screen.overview()->grid().thumbnailPixels();
    std::vector<double> each;
    for (int i = 0; i < 11; ++i) {
        QElapsedTimer timer;
        timer.start();
        (void)paintThumbnail(*doc->pages[static_cast<size_t>(1 + i % 40)], doc->theme, pixels, parts.images);
        each.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(each.begin(), each.end());
    std::printf("one note of 400 strokes painted at %d × %d px on one thread: %.1f ms (median of 11)\n", pixels.width(), pixels.height(),
                each[5]);
    parts.serialiser.drain();
    return 0;
}
