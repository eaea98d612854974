// PDF pages drawn with Poppler.
#include "platform/media/PdfImport.h"

#include "platform/media/PictureImport.h"

#include <poppler-qt6.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

#include <unistd.h>

namespace quorvel {
namespace {

using Clock = std::chrono::steady_clock;

/// The process's resident bytes, or 0 when they cannot be read.
long long residentBytes() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return 0;
    long long size = 0, resident = 0;
    const bool read = std::fscanf(file, "%lld %lld", &size, &resident) == 2;
    std::fclose(file);
    return read ? resident * sysconf(_SC_PAGESIZE) : 0;
}

/// What Poppler's abort question looks at while one page is drawn.
struct Drawing {
    Clock::time_point deadline;
    const StopToken* stop = nullptr;
    long long mostResident = 0;  ///< 0: not watched
    Clock::time_point nextLook;
    bool refused = false;
};

// Poppler asks between the page's drawing operators, thousands of times a second; the memory is
// looked at every few milliseconds.
bool shouldAbort(const QVariant& payload) {
    auto* drawing = static_cast<Drawing*>(payload.value<void*>());
    if (drawing->stop->stop_requested()) return true;
    const Clock::time_point now = Clock::now();
    if (now >= drawing->deadline) drawing->refused = true;
    else if (drawing->mostResident > 0 && now >= drawing->nextLook) {
        drawing->nextLook = now + std::chrono::milliseconds(5);
        drawing->refused = residentBytes() > drawing->mostResident;
    }
    return drawing->refused;
}

}  // namespace

Expected<PdfPages, std::string> pdfPages(const QString& path, const PageProgress& progress, const PdfLimits& limits) {
    // Poppler's complaints about a damaged file would only reach the terminal; the toast says it.
    static std::once_flag quiet;
    std::call_once(quiet, [] { Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant()); });

    const std::string name = displayName(path);
    const std::string stopped = "adding " + name + " was stopped";
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document) return unexpected(name + " cannot be opened: it is damaged or not a PDF");
    if (document->isLocked()) return unexpected(name + " is protected by a password");
    const int count = document->numPages();
    if (auto refusal = pdfPageCountRefusal(name, count)) return unexpected(std::move(*refusal));
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);

    PdfPages result;
    std::vector<int> tooComplex;
    result.pages.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (limits.stop.stop_requested()) return unexpected(stopped);
        if (progress) progress(i + 1, count);
        std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page) return unexpected(name + ": page " + std::to_string(i + 1) + " cannot be read");
        const QSizeF points = page->pageSizeF();
        const double dpi = pdfPageDpi(points.width(), points.height());
        const long long resident = residentBytes();
        Drawing drawing{Clock::now() + limits.pageBudget, &limits.stop, resident > 0 ? resident + limits.pageMemory : 0, Clock::now()};
        QImage image = page->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr, shouldAbort,
                                           QVariant::fromValue(static_cast<void*>(&drawing)));
        if (limits.stop.stop_requested()) return unexpected(stopped);
        if (drawing.refused) {
            tooComplex.push_back(i + 1);
            continue;
        }
        if (image.isNull()) return unexpected(name + ": page " + std::to_string(i + 1) + " cannot be drawn");
        if (auto problem = addPdfPage(result, name, i, image, dpi)) return unexpected(std::move(*problem));
    }
    return finishedPdfPages(std::move(result), name, tooComplex);
}

}  // namespace quorvel
