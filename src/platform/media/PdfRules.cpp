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

Expected<PdfPage, std::string> pdfPageFrom(const QImage& drawn, const std::string& name, int number, double dpi) {
    if (drawn.isNull()) return unexpected(name + ": page " + std::to_string(number) + " cannot be drawn");
    auto picture = storedPicture(drawn);
    if (!picture) return unexpected(name + ": page " + std::to_string(number) + ": " + picture.error());
    return PdfPage{std::move(*picture), dpi / 96};
}

Expected<PdfPages, std::string> pdfPagesDrawn(std::vector<PdfPage> pages, const std::string& name, const std::vector<int>& tooComplex) {
    PdfPages result{std::move(pages), {}};
    if (!tooComplex.empty()) result.tooComplex = pdfTooComplexText(name, tooComplex);
    if (result.pages.empty()) return unexpected(result.tooComplex);
    return result;
}

}  // namespace quorvel
