// Times the geometry the board runs per paint and per stroke: outlines, recognition, shape drawing lists.
//
//   build/release/bench/geometry_bench
#include "core/geom/InkPath.h"
#include "core/geom/ShapeCatalogue.h"
#include "core/geom/ShapeGeometry.h"
#include "core/geom/ShapeRecognition.h"
#include "core/geom/StrokeOutline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace quorvel;

namespace {

// A handwriting-like stroke: loops along a line, 0.6 to 3 units between samples.
Item writtenStroke(int samples, bool pen) {
    // The seed is fixed and the pressure comes from a sine, not from the generator, so a pen
    // stroke and a plain one of the same length have the same points and differ only in pressure.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    Item item;
    item.kind = ItemKind::pen;
    item.size = 6;
    item.pen = pen;
    std::vector<Sample> pts;
    for (int i = 0; i < samples; ++i) {
        const double t = i * 0.05;
        // One loop takes about 42 samples (3t grows by 0.15 each), while the line moves 2 units to
        // the right per sample. Pen pressure swings between 0.1 and 0.9.
        pts.push_back({roundTenth(40 * t + 25 * std::cos(3 * t) + jitter(rng)), roundTenth(200 + 30 * std::sin(3 * t) + jitter(rng)),
                       pen ? std::round((0.5 + 0.4 * std::sin(t)) * 100) / 100 : 0.5});
    }
    item.points = pts;
    return item;
}

// The stroke and its options are made before the loop, so only `strokeOutline` is timed. The
// counter reports the size of the last outline, the same each time as the input does not change.
void outlineFinished(benchmark::State& state) {
    const Item item = writtenStroke(static_cast<int>(state.range(0)), false);
    const StrokeOptions options = inkStrokeOptions(item, false);
    size_t points = 0;
    for (auto _ : state) {
        auto outline = strokeOutline(*item.points, options);
        points = outline.size();
        benchmark::DoNotOptimize(outline.data());
    }
    state.counters["outline_points"] = static_cast<double>(points);
}
BENCHMARK(outlineFinished)->Arg(1000)->Unit(benchmark::kMicrosecond);

void inkPathFinished(benchmark::State& state) {
    const Item item = writtenStroke(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        auto path = inkPath(item, false);
        benchmark::DoNotOptimize(path.quads.data());
    }
}
// The second argument picks the pressure: 0 holds it at 0.5, 1 lets it vary along the same points.
BENCHMARK(inkPathFinished)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMicrosecond);

void recognizeClosedStroke(benchmark::State& state) {
    // A hand-drawn rectangle: 500 points with a little wobble, closing near its start.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> wobble(-1.5, 1.5);
    const Point corners[] = {{100, 100}, {400, 105}, {395, 300}, {98, 296}};
    std::vector<Sample> pts;
    for (int side = 0; side < 4; ++side) {
        const Point a = corners[side], b = corners[(side + 1) % 4];
        // Each side stops one step short of the next corner, so no corner comes twice: the first
        // runs from x = 100 to 397.6 before the wobble. The last side ends about 1.6 units from
        // the start, which leaves the stroke nearly closed.
        for (int k = 0; k < 125; ++k)
            pts.push_back({a[0] + (b[0] - a[0]) * k / 125 + wobble(rng), a[1] + (b[1] - a[1]) * k / 125 + wobble(rng), 0.5});
    }
    Item base;
    base.id = "bench";
    base.size = 3;
    for (auto _ : state) {
        auto shape = recognizeShape(pts, base);
        benchmark::DoNotOptimize(shape);
    }
}
BENCHMARK(recognizeClosedStroke)->Unit(benchmark::kMicrosecond);

void recognizeCircle(benchmark::State& state) {
    std::vector<Sample> pts;
    for (int k = 0; k < 500; ++k) {
        // Dividing by 499, not 500, brings the last of the 500 points back onto the first, at
        // (320, 200). The radii are 120 and 110, so the figure is slightly flattened.
        const double a = k * 2 * std::numbers::pi / 499;
        pts.push_back({200 + 120 * std::cos(a), 200 + 110 * std::sin(a), 0.5});
    }
    Item base;
    base.id = "bench";
    for (auto _ : state) {
        auto shape = recognizeShape(pts, base);
        benchmark::DoNotOptimize(shape);
    }
}
BENCHMARK(recognizeCircle)->Unit(benchmark::kMicrosecond);

void shapeGeometryAndPolylines(benchmark::State& state) {
    const std::string_view kind = shapeKinds()[static_cast<size_t>(state.range(0))];
    state.SetLabel(std::string(kind));
    for (auto _ : state) {
        auto lines = shapePolylines(shapeGeometry(parseItemKind(kind), {100, 100}, {420, 340}, 3));
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(shapeGeometryAndPolylines)->DenseRange(0, 26)->Unit(benchmark::kNanosecond);

void allShapeKinds(benchmark::State& state) {
    for (auto _ : state) {
        for (std::string_view kind : shapeKinds()) {
            auto lines = shapePolylines(shapeGeometry(parseItemKind(kind), {100, 100}, {420, 340}, 3));
            benchmark::DoNotOptimize(lines.data());
        }
    }
}
BENCHMARK(allShapeKinds)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
