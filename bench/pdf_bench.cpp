// Saving a lesson as a PDF: 20 notes of 1,000 strokes each (pen, with a highlighter and an erase
// stroke in every 22 in the mixed case), on the grid background. Counters: the file's size.
//
//   build/release/bench/pdf_bench --benchmark_counters_tabular=true
#include "RandomStrokes.h"
#include "render/ImageCache.h"
#include "render/ItemPainter.h"
#include "render/LessonPdf.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <random>

using namespace quorvel;

namespace {

DocumentPtr lesson(bool mixed) {
    std::mt19937 rng(7);
    auto doc = std::make_shared<BoardDocument>(*defaultDocument());
    doc->pages.clear();
    for (int n = 0; n < 20; ++n) {
        ItemList items;
        for (int i = 0; i < 1000; ++i) {
            const ItemKind kind = !mixed ? ItemKind::pen : i % 22 == 10 ? ItemKind::highlighter : i % 22 == 21 ? ItemKind::erase : ItemKind::pen;
            items.push_back(bench::randomStroke(rng, kind, 1800, 1000));  // about a board's screenful
        }
        auto page = std::make_shared<Page>(*newPage(Background::grid));
        page->items = std::make_shared<const ItemList>(std::move(items));
        doc->pages.push_back(std::move(page));
    }
    return doc;
}

void lessonPdf(benchmark::State& state) {
    const DocumentPtr doc = lesson(state.range(0) != 0);
    ImageCache images(ImageCache::Decoding::inPlace);
    double bytes = 0;
    for (auto _ : state) {
        // As the board exports: fresh caches, no outline kept.
        RenderCaches caches;
        caches.keepInkPaths = false;
        auto pdf = renderLessonPdf(*doc, ViewportReport{}, images, caches);
        if (!pdf) {
            state.SkipWithError(pdf.error().c_str());
            return;
        }
        bytes = static_cast<double>(pdf->size());
        benchmark::DoNotOptimize(pdf->constData());
    }
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["bytes_per_stroke"] = bytes / 20000;
}
BENCHMARK(lessonPdf)->ArgName("mixed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
