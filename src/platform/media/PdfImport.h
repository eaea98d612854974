// The pages of a PDF as pictures, one note each.
#pragma once

#include "core/geom/PictureInsert.h"

#include <QString>

#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

/// More pages than this are refused: each becomes a picture kept in the document.
inline constexpr int pdfMostPages = 50;

struct PdfPage {
    PictureData picture;
    /// Picture pixels per world unit: 2, unless the page is so large that its picture had to be smaller.
    double scale = 2;
};

/// Called before each page is drawn, with its number counted from 1 and the number of pages.
using PageProgress = std::function<void(int page, int count)>;

/// Every page of the PDF at `path`, drawn at twice its size at 96 dpi (at most
/// `pictureLongestSide` pixels on its longer side), or why the PDF cannot be brought in: then
/// nothing of it is answered. Runs wherever it is called; meant for a worker thread.
[[nodiscard]] std::expected<std::vector<PdfPage>, std::string> pdfPages(const QString& path, const PageProgress& progress = {});

}  // namespace quorvel
