// Pictures and PDF pages brought onto the board without holding it up: read and drawn on a worker.
#pragma once

#include "core/base/Async.h"
#include "core/geom/PictureInsert.h"
#include "core/model/Document.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

/// What one import brings: pictures for the note on show, and new notes of PDF pages.
struct ImportResult {
    std::vector<PictureData> pictures;
    PageList notes;
    /// "Added 3 pages from worksheet.pdf", or empty when the pictures speak for themselves.
    std::string summary;
};
using ImportAnswer = std::expected<ImportResult, std::string>;

///   Importer importer(worker, ui);
///   importer.importFiles(paths, Background::plain, showToast, [&](ImportAnswer a) { … });
class Importer {
public:
    using Progress = std::function<void(const std::string&)>;
    using Done = std::function<void(ImportAnswer)>;

    /// `worker` reads and draws, one import after another; `ui` is where `progress` and `done` run.
    Importer(Executor& worker, Executor& ui) : worker_(worker), ui_(ui) {}

    /// Every file, pictures and PDFs alike; any file that cannot be brought in makes the whole
    /// import fail with its reason, so nothing is half added. New notes get `background`.
    void importFiles(QStringList paths, Background background, Progress progress, Done done);
    /// A picture from the clipboard, as the image the clipboard made of it.
    void importImage(QImage image, Done done);
    /// A picture from the clipboard as its file's bytes (PNG, JPEG…), decoded on the worker.
    void importImageBytes(QByteArray bytes, Done done);

private:
    Executor& worker_;
    Executor& ui_;
};

/// The import of `paths`, done where it is called: the worker's part, apart for tests.
[[nodiscard]] ImportAnswer importNow(const QStringList& paths, Background background, const std::function<void(const std::string&)>& progress);

}  // namespace quorvel
