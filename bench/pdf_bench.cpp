// Saving a lesson as a PDF, one case a process so its peak resident memory is its own:
//   lesson  20 notes of 1,000 pen strokes each on the grid background
//   mixed   the same with a highlighter and an erase stroke in every 22
//   note    one note of 10,000 strokes of 60 samples wandering over 8000 × 8000 (a highlighter in ten)
// Prints the export's time (the median of --runs, default 3), the file's size and the peak
// resident memory. --out FILE keeps the PDF (to rasterise and compare); --levels prints, for each
// zlib level, the size of the same file with its pages compressed at that level and the time it
// took.
//
//   build/release/bench/pdf_bench lesson [--runs N] [--out FILE] [--levels]
#include "RandomStrokes.h"
#include "render/ImageCache.h"
#include "render/ItemPainter.h"
#include "render/LessonPdf.h"
#include "render/PdfInk.h"

#include <QFile>
#include <QGuiApplication>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;  // kilobytes on Linux
}

int usage() {
    std::fprintf(stderr, "usage: pdf_bench lesson|mixed|note [--runs N] [--out FILE] [--levels]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) return usage();
    const std::string which = argv[1];
    int runs = 3;
    const char* out = nullptr;
    bool levels = false;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) out = argv[++i];
        else if (!std::strcmp(argv[i], "--levels")) levels = true;
        else return usage();
    }
    DocumentPtr doc;
    if (which == "lesson" || which == "mixed") doc = lesson(which == "mixed");
    else if (which == "note") doc = bench::randomDocument(10000, 60);
    else return usage();

    ImageCache images(ImageCache::Decoding::inPlace);
    std::vector<double> ms;
    QByteArray pdf;
    for (int r = 0; r < runs; ++r) {
        // As the board exports: fresh caches, no outline kept.
        RenderCaches caches;
        caches.keepInkPaths = false;
        const auto start = std::chrono::steady_clock::now();
        auto made = renderLessonPdf(*doc, ViewportReport{}, images, caches);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!made) {
            std::fprintf(stderr, "export failed: %s\n", made.error().c_str());
            return 1;
        }
        pdf = std::move(*made);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%s: %.0f ms (median of %d), file %.2f MB, peak resident %.0f MiB\n", which.c_str(), ms[ms.size() / 2], runs,
                static_cast<double>(pdf.size()) / 1e6, peakMiB());
    if (out) {
        QFile file(QString::fromLocal8Bit(out));
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) return 1;
    }
    if (levels) {
        // The pages' content compressed anew: what the export's level choice weighs.
        for (int level = 1; level <= 9; ++level) {
            const auto start = std::chrono::steady_clock::now();
            auto again = writeInk(pdf, [](size_t, std::string&) {}, level);
            const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (!again) return 1;
            std::printf("level %d: file %.2f MB, rewritten in %.0f ms\n", level, static_cast<double>(again->size()) / 1e6, took);
        }
    }
    return 0;
}
