// Prints what writing doubles as text costs: the shortest-digits writer, JSON numbers, and a whole
// document written, natively and (built by the wasm-core preset, run under Node) in the browser build.
//   build/release/bench/number_text_bench
//   cmake --build --preset wasm-core --target number_text_bench
//   node --no-experimental-fetch build/wasm-core/number_text_bench.js
// "precision search" is the plain-C alternative the browser build does not use: printf at 15, 16
// and then 17 digits, each read back with strtod, until one reads back exactly.
#include "core/base/Json.h"
#include "core/base/NumberText.h"
#include "core/model/Document.h"
#include "RandomStrokes.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double nsPerCall(size_t calls, F&& f) {
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(calls));
    }
    return best;
}

size_t precisionSearch(double v, char* out) {
    for (int precision = 15; precision <= 17; ++precision) {
        const int n = std::snprintf(out, 32, "%.*g", precision, v);
        if (precision == 17 || std::strtod(out, nullptr) == v) return static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

int main() {
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> coordinate(-4000, 4000);
    std::vector<double> values(200000);
    for (auto& v : values) v = coordinate(rng);  // full 17-digit doubles: the slow case for every writer
    std::array<char, shortestRoom> buf{};
    size_t sink = 0;
    const double shortest = nsPerCall(values.size(), [&] {
        for (const double v : values) sink += static_cast<size_t>(writeShortest(buf.data(), buf.data() + buf.size(), v).ptr - buf.data());
    });
    const double search = nsPerCall(values.size(), [&] {
        for (const double v : values) sink += precisionSearch(v, buf.data());
    });
    std::string out;
    const double json = nsPerCall(values.size(), [&] {
        out.clear();
        for (const double v : values) writeJsonNumber(v, out);
    });
    std::printf("writeShortest, unrounded coordinates:    %7.1f ns per number\n", shortest);
    std::printf("precision search (printf + strtod):      %7.1f ns per number\n", search);
    std::printf("writeJsonNumber, unrounded coordinates:  %7.1f ns per number\n", json);

    const DocumentPtr doc = bench::randomDocument(2000, 100);
    std::string text;
    const double write = nsPerCall(1, [&] { text = writeDocument(*doc); }) / 1e6;
    std::printf("writeDocument, 2000 strokes x 100:       %7.1f ms (%.0f MB/s)\n", write, static_cast<double>(text.size()) / 1e6 / (write / 1e3));
    return sink == 0 ? 1 : 0;
}
