// Prints frame and export figures: 10,000 pen strokes (plus highlighter and erase strokes) on a 3840 × 2160 surface,
// composed on one thread and by the board's compositor in tiles on its workers.
//
//   build/release/bench/render_bench
#include "platform/files/AllocatorSettings.h"
#include "RandomStrokes.h"
#include "RunSelf.h"
#include "render/BoardCompositor.h"
#include "render/FrameComposer.h"
#include "render/ImageCache.h"
#include "render/ImageExport.h"
#include "render/InkDrawing.h"
#include "core/geom/InkPath.h"

#include <QGuiApplication>
#include <QThread>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <sys/resource.h>

using namespace quorvel;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

ItemList note(double w, double h) {
    std::mt19937 rng(3);
    ItemList items;
    for (int i = 0; i < 11000; ++i) {
        const char* kind = i % 22 == 10 ? "highlighter" : i % 22 == 21 ? "erase" : "pen";
        items.push_back(bench::randomStroke(rng, parseItemKind(kind), w, h));
    }
    return items;
}

long maxRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    tuneAllocator();  // as the program and the tool start
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ImageCache images;

    if (argc > 1 && std::string(argv[1]) == "--export-only") {
        // A square note 4000 units a side: 8000 × 8000 pixels, the largest picture.
        const ItemList items = note(3900, 3900);
        const long before = maxRssMb();
        auto start = Clock::now();
        auto png = renderNotePng(items, Theme::light, Background::grid, {}, std::nullopt, images);
        std::printf("export 8000 x 8000 px: %.0f ms, %.1f MB PNG, peak memory %ld MB (%ld MB before)\n", ms(Clock::now() - start),
                    png ? png->size() / 1e6 : 0.0, maxRssMb(), before);
        return png ? 0 : 1;
    }

    {
        // What a first frame spends on outlines before it fills any: the kept polygon of every ink
        // stroke, cut from its curves through a QPainterPath as before, and directly.
        const ItemList items = note(3840, 2160);
        std::vector<FillPath> fills;
        auto start = Clock::now();
        for (const auto& item : items)
            if (item->kind != ItemKind::erase) fills.push_back(inkPath(*item, false));
        std::printf("curves of %zu ink strokes from their samples: %.1f ms\n", fills.size(), ms(Clock::now() - start));
        size_t points = 0;
        start = Clock::now();
        for (const FillPath& f : fills) points += QTransform::fromScale(.25, .25).map(toPainterPath(f).toFillPolygon(QTransform::fromScale(4, 4))).size();
        const double viaPath = ms(Clock::now() - start);
        start = Clock::now();
        for (const FillPath& f : fills) points -= flattenedFillPath(f, 4).size();
        std::printf("outlines of %zu ink strokes: through a QPainterPath %.1f ms, direct %.1f ms%s\n", fills.size(), viaPath, ms(Clock::now() - start),
                    points ? " (different points!)" : "");
    }

    struct Case {
        const char* name;
        double noteHeight;
    };
    for (const Case c : {Case{"everything in view", 2160}, Case{"a tenth in view", 21600}}) {
        const ItemList items = note(3840, c.noteHeight);
        RenderCaches caches;
        FrameLayers layers;
        QImage target(3840, 2160, QImage::Format_ARGB32_Premultiplied);
        FrameInput input;
        input.items = &items;
        input.background = Background::grid;
        input.width = 3840;
        input.height = 2160;
        for (int frame = 1; frame <= 3; ++frame) {
            auto start = Clock::now();
            composeFrame(target, input, layers, caches, images);
            std::printf("composeFrame 3840x2160, 10,000 pen + 500 highlighter + 500 erase, %s, frame %d: %.1f ms\n", c.name, frame,
                        ms(Clock::now() - start));
        }
        // What a pan by 8 pixels paints at the right edge, where the most strokes cross.
        for (int strip = 1; strip <= (getenv("STRIPS") ? 300 : 3); ++strip) {
            auto start = Clock::now();
            paintInkLayer(layers.ink, input, LayerItems::Committed, caches, images, QRect(3832, 0, 8, 2160));
            std::printf("a strip 8 px wide at the right edge, %s, %d: %.2f ms\n", c.name, strip, ms(Clock::now() - start));
        }
        // The same frame as the board paints it afresh: in tiles on the compositor's workers, until sharp.
        auto held = std::make_shared<const ItemList>(items);
        RenderCaches uiCaches;
        BoardCompositor compositor(uiCaches, images);
        for (int frame = 1; frame <= 3; ++frame) {
            FrameRequest request{input, held, "note " + std::to_string(frame), 0, false, {}};
            request.input.items = held.get();
            auto start = Clock::now();
            (void)compositor.draw(request);
            while (!compositor.sharp()) {
                QThread::msleep(1);
                QCoreApplication::processEvents();
                (void)compositor.draw(request);
            }
            std::printf("BoardCompositor 3840x2160, same note, %s, in tiles on %d workers, frame %d: sharp after %.1f ms\n", c.name,
                        QThread::idealThreadCount(), frame, ms(Clock::now() - start));
        }
    }
    return bench::runSelf("--export-only") ? 0 : 1;
}
