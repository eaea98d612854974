// PDF pages drawn with Poppler.
#include "platform/media/PdfImport.h"

#include "platform/media/PictureImport.h"

#include <poppler-qt6.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace quorvel {

// The import is all or nothing: a page that cannot be read, drawn or stored discards the pages
// already finished, and the error names it counting from 1.
std::expected<std::vector<PdfPage>, std::string> pdfPages(const QString& path, const PageProgress& progress) {
    // Poppler's complaints about a damaged file would only reach the terminal; the toast says it.
    static std::once_flag quiet;
    // The error function is a setting of the whole process, so it is installed once, even if
    // several imports start together.
    std::call_once(quiet, [] { Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant()); });

    const std::string name = displayName(path);
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document) return std::unexpected(name + " cannot be opened: it is damaged or not a PDF");
    if (document->isLocked()) return std::unexpected(name + " is protected by a password");
    const int count = document->numPages();
    if (count < 1) return std::unexpected(name + " has no pages");
    // Refused before any page is drawn, so a huge document costs no rendering time or picture
    // memory.
    if (count > pdfMostPages)
        return std::unexpected(name + " has " + std::to_string(count) + " pages; at most " + std::to_string(pdfMostPages) + " can be added at once");
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);

    std::vector<PdfPage> pages;
    pages.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Called before the page is drawn, so the first report is 1 of count; an empty callback is
        // allowed.
        if (progress) progress(i + 1, count);
        std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page) return std::unexpected(name + ": page " + std::to_string(i + 1) + " cannot be read");
        // Points to pixels at 96 dpi, twice over; a poster-sized page is drawn smaller.
        const QSizeF points = page->pageSizeF();
        const double longest = std::max(points.width(), points.height());
        double dpi = 192;
        // A page 7200 points long measures 100 inches, so its dpi is at most pictureLongestSide /
        // 100. A longest side of 0 keeps 192 and avoids the division.
        if (longest > 0) dpi = std::min(dpi, pictureLongestSide * 72.0 / longest);
        QImage image = page->renderToImage(dpi, dpi);
        if (image.isNull()) return std::unexpected(name + ": page " + std::to_string(i + 1) + " cannot be drawn");
        auto picture = storedPicture(image);
        if (!picture) return std::unexpected(name + ": page " + std::to_string(i + 1) + ": " + picture.error());
        // The second value is the scale against 96 dpi, 2 for a page drawn at 192. A side of 842
        // points gives about 2245 pixels, and halving that restores its size of about 1123.
        pages.push_back({std::move(*picture), dpi / 96});
    }
    return pages;
}

}  // namespace quorvel
