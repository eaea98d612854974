// The pages of a PDF as pictures, one note each.
#pragma once

#include "core/base/Expected.h"
#include "core/base/Stop.h"
#include "core/geom/PictureInsert.h"

#include <QString>

class QImage;

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

/// More pages than this are refused: each becomes a picture kept in the document.
inline constexpr int pdfMostPages = 50;

/// How long one page may take to draw before it is refused. A dense worksheet page draws in well
/// under a second on a slow panel; a page past this is made to be endless, and each one costs the
/// teacher no more than this while the board goes on working.
inline constexpr std::chrono::milliseconds pdfPageBudget{10'000};

/// How much the program may grow while one page draws before the page is refused. The largest
/// page picture and a full-page scan inside it need a few hundred MB; a page that saves its drawing
/// state over and over grows by hundreds of MB a second, well inside the time budget.
inline constexpr long long pdfPageMemory = 1LL << 30;

struct PdfPage {
    PictureData picture;
    /// Picture pixels per world unit: 2, unless the page is so large that its picture had to be smaller.
    double scale = 2;
};

/// The pages drawn, and the sentence for those that were not.
struct PdfPages {
    std::vector<PdfPage> pages;
    /// "sheet.pdf page 3 is too complex to draw", or empty when every page was drawn.
    std::string tooComplex;
};

struct PdfLimits {
    std::chrono::milliseconds pageBudget = pdfPageBudget;
    /// Once a stop is requested the drawing ends soon after and nothing is answered.
    StopToken stop;
    /// Bytes the whole process may grow by, resident, while one page draws.
    long long pageMemory = pdfPageMemory;
};

/// Called before each page is drawn, with its number counted from 1 and the number of pages.
using PageProgress = std::function<void(int page, int count)>;

/// Every page of the PDF at `path`, drawn at twice its size at 96 dpi (at most
/// `pictureLongestSide` pixels on its longer side); a page that takes longer than the budget to
/// draw, or more memory, is left out and named. Or why the PDF cannot be brought in (every page too complex, or the
/// import stopped among them): then nothing of it is answered. Runs wherever it is called; meant
/// for a worker thread.
[[nodiscard]] Expected<PdfPages, std::string> pdfPages(const QString& path, const PageProgress& progress = {}, const PdfLimits& limits = {});

/// The resolution a page of `width` × `height` points is drawn at: 192 dpi, less for a page whose
/// picture would otherwise pass `pictureLongestSide`.
[[nodiscard]] double pdfPageDpi(double width, double height);

/// "x.pdf page 3 is too complex to draw", "x.pdf pages 2 and 3 are …", "x.pdf pages 2, 3 and 5 are …".
[[nodiscard]] std::string pdfTooComplexText(const std::string& name, const std::vector<int>& pages);

/// Why the PDF `name` of `count` pages is not brought in at all, or nothing when its pages may be drawn.
[[nodiscard]] std::optional<std::string> pdfPageCountRefusal(const std::string& name, int count);

/// Adds page `index` (counted from 0), drawn at `dpi`, to `pages` as a stored picture; or why it cannot be.
[[nodiscard]] std::optional<std::string> addPdfPage(PdfPages& pages, const std::string& name, int index, const QImage& image, double dpi);

/// The import's answer once every page is drawn or left out (`tooComplex`, counted from 1): the
/// pages with the sentence for those left out, or that sentence alone when none was drawn.
[[nodiscard]] Expected<PdfPages, std::string> finishedPdfPages(PdfPages pages, const std::string& name, const std::vector<int>& tooComplex);

}  // namespace quorvel
