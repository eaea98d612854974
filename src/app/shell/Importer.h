// Pictures and PDF pages brought onto the board without holding it up: read and drawn on a worker.
#pragma once

#include "core/base/Async.h"
#include "core/base/Expected.h"
#include "core/base/Stop.h"
#include "core/geom/PictureInsert.h"
#include "core/model/Document.h"
#include "platform/media/PdfImport.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

/// What one import brings: pictures for the note on show, and new notes of PDF pages.
struct ImportResult {
    std::vector<PictureData> pictures;
    PageList notes;
    /// "Added 3 pages from worksheet.pdf", or empty when the pictures speak for themselves; with
    /// "; worksheet.pdf page 2 is too complex to draw" after it for the pages left out.
    std::string summary;
    /// Pixels per world unit of each note's page picture, in the order of `notes`.
    std::vector<double> pageScales;
};
using ImportAnswer = Expected<ImportResult, std::string>;

/// What an import may spend on a PDF page before leaving it out, and its stop.
using ImportLimits = PdfLimits;

///   Importer importer(workers, ui);
///   importer.importFiles(paths, Background::plain, showToast, [&](ImportAnswer a) { … });
class Importer {
public:
    using Progress = std::function<void(const std::string&)>;
    using Done = std::function<void(ImportAnswer)>;

    /// `workers` reads and draws; given more than one thread, an import need not wait for an
    /// earlier one that is slow. `ui` is where `progress` and `done` run, and where this is used.
    Importer(Executor& workers, Executor& ui, Millis pageBudget = pdfPageBudget);
    /// Stops every import under way, as `cancelAll`.
    ~Importer();
    Importer(const Importer&) = delete;
    Importer& operator=(const Importer&) = delete;

    /// Every file, pictures, PDFs and lessons (".quorvel": their notes, with new ids) alike; any
    /// file that cannot be brought in makes the whole import fail with its reason, so nothing is
    /// half added. A PDF page that takes longer than `pageBudget` to draw is left out and named in
    /// the summary. New notes of PDF pages get `background`.
    void importFiles(QStringList paths, Background background, Progress progress, Done done);
    /// A picture from the clipboard, as the image the clipboard made of it.
    void importImage(QImage image, Done done);
    /// A picture from the clipboard as its file's bytes (PNG, JPEG…), decoded on the worker.
    void importImageBytes(QByteArray bytes, Done done);
    /// Stops every import under way: their work ends soon after, and none of them answers.
    void cancelAll();

    struct Shared;

private:
    void start(std::function<ImportAnswer(const StopToken&)> work, Done done);

    Executor& workers_;
    Millis pageBudget_;
    std::shared_ptr<Shared> shared_;
    std::uint64_t next_ = 1;
};

/// The import of `paths`, done where it is called: the worker's part, apart for tests.
[[nodiscard]] ImportAnswer importNow(const QStringList& paths, Background background, const std::function<void(const std::string&)>& progress,
                                     const ImportLimits& limits = {});

}  // namespace quorvel
