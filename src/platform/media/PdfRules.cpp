// What the PDF import decides the same way in the desktop and the browser build.
#include "platform/media/PdfImport.h"

#include "platform/media/PictureImport.h"

#include <algorithm>

namespace quorvel {

double pdfPageDpi(double width, double height) {
    // Points to pixels at 96 dpi, twice over; a poster-sized page is drawn smaller.
    const double longest = std::max(width, height);
    double dpi = 192;
    if (longest > 0) dpi = std::min(dpi, pictureLongestSide * 72.0 / longest);
    return dpi;
}

std::string pdfTooComplexText(const std::string& name, const std::vector<int>& pages) {
    if (pages.size() == 1) return name + " page " + std::to_string(pages.front()) + " is too complex to draw";
    std::string list;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) list += i + 1 == pages.size() ? " and " : ", ";
        list += std::to_string(pages[i]);
    }
    return name + " pages " + list + " are too complex to draw";
}

std::optional<std::string> pdfPageCountRefusal(const std::string& name, int count) {
    if (count < 1) return name + " has no pages";
    if (count > pdfMostPages)
        return name + " has " + std::to_string(count) + " pages; at most " + std::to_string(pdfMostPages) + " can be added at once";
    return std::nullopt;
}

std::optional<std::string> addPdfPage(PdfPages& pages, const std::string& name, int index, const QImage& image, double dpi) {
    auto picture = storedPicture(image);
    if (!picture) return name + ": page " + std::to_string(index + 1) + ": " + picture.error();
    pages.pages.push_back({std::move(*picture), dpi / 96});
    return std::nullopt;
}

Expected<PdfPages, std::string> finishedPdfPages(PdfPages pages, const std::string& name, const std::vector<int>& tooComplex) {
    if (!tooComplex.empty()) pages.tooComplex = pdfTooComplexText(name, tooComplex);
    if (pages.pages.empty()) return unexpected(pages.tooComplex);
    return pages;
}

}  // namespace quorvel
