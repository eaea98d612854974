// Prints what bringing a 20-page PDF, a 12-megapixel photo and a 3-page PDF whose middle page
// inflates to 420 MB of drawing (left out once its drawing budget is spent) onto the real main
// screen costs: time until the notes are there and their first page shows sharp, the longest the
// UI thread was held at any one time meanwhile, and how much each page adds to the stored document.
//
//   QT_QPA_PLATFORM=offscreen build/release/bench/import_bench
#include "import/PdfBomb.h"
#include "OfflineScreen.h"
#include "app/board/BoardView.h"
#include "app/shell/Importer.h"
#include "app/shell/MainScreen.h"
#include "app/shell/NoteExport.h"
#include "core/base/SerialQueue.h"
#include "core/base/WorkerPool.h"
#include "core/model/DocumentController.h"
#include "core/model/DocumentStore.h"
#include "core/sync/ClassService.h"
#include "platform/host/QtAsync.h"
#include "render/ImageCache.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace quorvel;

namespace {

/// Saves vanish; everything else is answered with nothing.
/// A worksheet: a title, forty lines of text, boxes to fill in and a drawing, on each of `pages` A4 pages.
void writeWorksheet(const QString& path, int pages) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter p(&writer);
    std::mt19937 rng(3);
    for (int page = 0; page < pages; ++page) {
        if (page > 0) writer.newPage();
        QFont title = p.font();
        title.setPointSize(20);
        p.setFont(title);
        p.drawText(QPointF(150, 250), QString("Worksheet %1: fractions").arg(page + 1));
        QFont body = title;
        body.setPointSize(11);
        p.setFont(body);
        for (int line = 0; line < 40; ++line)
            p.drawText(QPointF(150, 400 + line * 70), QString("%1. What is %2/%3 of %4? Write your answer in the box.")
                                                          .arg(line + 1).arg(rng() % 9 + 1).arg(rng() % 9 + 2).arg(rng() % 90 + 10));
        p.setPen(QPen(Qt::black, 4));
        for (int box = 0; box < 6; ++box) p.drawRect(QRectF(1900, 400 + box * 420, 400, 300));
        p.setBrush(QColor("#93c5fd"));
        p.drawEllipse(QPointF(1200, 3200), 300, 200);
    }
}

struct Run {
    double added = -1;  ///< ms until the notes or the picture were in the document
    double sharp = -1;  ///< ms until the board had drawn it decoded
    double longestBlock = 0;
    size_t bytesBefore = 0, bytesAfter = 0;
};

/// Imports `path` into a fresh main screen and runs the event loop until the result is on screen.
Run importAndWatch(const QString& path) {
    bench::OfflineScreen parts(3);
    MainScreen& screen = parts.screen;
    DocumentController& documents = parts.documents;
    ImageCache& images = parts.images;
    auto doc = std::make_shared<BoardDocument>(*defaultDocument());
    doc->setupSkipped = true;
    documents.setLoadedDocument(doc);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();

    Run run;
    run.bytesBefore = writeDocument(*documents.document()).size();
    const DocumentPtr before = documents.document();
    QElapsedTimer clock;
    // A tick every millisecond: a late tick is the UI thread held by something else.
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    double lastTick = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        run.longestBlock = std::max(run.longestBlock, now - lastTick);
        if (qEnvironmentVariableIsSet("QUORVEL_BENCH_GAPS") && now - lastTick > 16)
            std::fprintf(stderr, "  held %.1f ms at %.0f ms (%s, %s)\n", now - lastTick, now, run.added < 0 ? "before" : "after",
                         images.busy() ? "decoding" : "decoded");
        lastTick = now;
    });
    clock.start();
    ticker.start();
    screen.importFiles({path});
    while (clock.elapsed() < 120'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (run.added < 0 && documents.document() != before) run.added = now;
        if (run.added >= 0 && !images.busy()) {
            screen.board()->drawBoard();
            QCoreApplication::processEvents();
            run.sharp = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    run.longestBlock = std::max(run.longestBlock, static_cast<double>(clock.nsecsElapsed()) / 1e6 - lastTick);
    ticker.stop();
    run.bytesAfter = writeDocument(*documents.document()).size();
    parts.serialiser.drain();
    return run;
}

/// Tells, with QUORVEL_BENCH_GAPS set, every event that held the UI thread for more than 5 ms.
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
        if (ms > 5)
            std::fprintf(stderr, "    event %d to %s took %.1f ms\n", type, name, ms);
        return done;
    }

private:
    bool tell_ = qEnvironmentVariableIsSet("QUORVEL_BENCH_GAPS");
};

}  // namespace

int main(int argc, char** argv) {
    TimedApplication app(argc, argv);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("worksheets.pdf");
    writeWorksheet(pdf, 20);
    const QString photo = dir.filePath("photo.jpg");
    {
        // 4000 × 3000 of gradients and noise: a camera's JPEG, not a flat test card.
        QImage image(4000, 3000, QImage::Format_RGB32);
        std::mt19937 rng(9);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = qRgb((x / 16 + static_cast<int>(rng() % 24)) % 256, (y / 12) % 256, static_cast<int>((x + y) / 28 % 256));
        }
        image.save(photo, "JPEG", 90);
    }

    // 4.9 MB, one page of which inflates to 420 MB of tiny filled squares.
    const QString bomb = dir.filePath("bomb.pdf");
    {
        QFile file(bomb);
        if (!file.open(QIODevice::WriteOnly) || file.write(test::bombPdf(420)) < 0) return 1;
    }

    std::printf("%-32s %12s %12s %16s %14s\n", "import", "added (ms)", "sharp (ms)", "longest UI (ms)", "stored growth");
    for (const auto& [name, path, pages] : {std::tuple{"20-page PDF", pdf, 20}, std::tuple{"12-megapixel photo", photo, 1},
                                          std::tuple{"PDF with a 420 MB page", bomb, 2}}) {
        const Run run = importAndWatch(path);
        const double growth = static_cast<double>(run.bytesAfter - run.bytesBefore) / 1e6;
        std::printf("%-32s %12.0f %12.0f %16.1f %11.2f MB", name, run.added, run.sharp, run.longestBlock, growth);
        if (pages > 1) std::printf("  (%.0f KB per page)", growth * 1000 / pages);
        std::printf("\n");
    }
    return 0;
}
