// Importing files on a worker.
#include "app/shell/Importer.h"

#include "platform/media/PdfImport.h"
#include "platform/media/PictureImport.h"

namespace quorvel {

// Reads the given files in order into one ImportResult, PDF pages as notes and pictures as they
// are; the first failure returns its reason and drops what was gathered. The Importer methods wrap
// this, or the conversion of a clipboard picture, in a job for the worker, and its answer is
// posted back to the UI executor. Progress texts go back the same way while the job runs.
ImportAnswer importNow(const QStringList& paths, Background background, const std::function<void(const std::string&)>& progress) {
    if (paths.isEmpty()) return std::unexpected(std::string("no file was chosen"));
    ImportResult result;
    int pageCount = 0;
    std::string lastPdf;
    for (const QString& path : paths) {
        auto kind = importKind(path);
        if (!kind) return std::unexpected(kind.error());
        if (*kind == ImportKind::picture) {
            auto picture = pictureFromFile(path);
            if (!picture) return std::unexpected(picture.error());
            result.pictures.push_back(std::move(*picture));
            continue;
        }
        auto pages = pdfPages(path, [&](int page, int count) {
            if (progress) progress("Adding page " + std::to_string(page) + " of " + std::to_string(count) + "…");
        });
        if (!pages) return std::unexpected(pages.error());
        for (const PdfPage& page : *pages) result.notes.push_back(pageNote(page.picture, page.scale, background));
        pageCount += static_cast<int>(pages->size());
        lastPdf = displayName(path);
    }
    // The limit applies to the sum over all PDFs, so it is checked after the loop; pictures do not
    // count.
    if (pageCount > static_cast<int>(pdfMostPages))
        return std::unexpected("these PDFs have " + std::to_string(pageCount) + " pages together; at most " + std::to_string(pdfMostPages) +
                               " can be added at once");
    // Only PDF pages are summed up. Two PDFs with 2 and 3 pages give "Added 5 pages" with no file
    // name, as more than one path was given.
    if (pageCount == 1) result.summary = "Added 1 page from " + lastPdf;
    else if (pageCount > 1) result.summary = "Added " + std::to_string(pageCount) + " pages" + (paths.size() == 1 ? " from " + lastPdf : "");
    return result;
}

namespace {

/// `work` on the worker; its answer to `done` on the UI thread. Only the UI executor is used on
/// the worker: it outlives the importer and its queue.
void answerFromWorker(Executor& worker, Executor& ui, std::function<ImportAnswer()> work, Importer::Done done) {
    worker.post([&ui, work = std::move(work), done = std::move(done)] {
        // The capture calls work() while the closure is being built, so the reading happens on the
        // worker and only done runs on the UI side. The lambda is mutable so that the answer can
        // be moved out.
        ui.post([done, answer = work()]() mutable { done(std::move(answer)); });
    });
}

/// One pasted picture as an import, or why there is none.
ImportAnswer pastedPicture(std::expected<PictureData, std::string> picture) {
    if (!picture) return std::unexpected(picture.error());
    return ImportResult{{std::move(*picture)}, {}, {}};
}

}  // namespace

void Importer::importFiles(QStringList paths, Background background, Progress progress, Done done) {
    answerFromWorker(
        worker_, ui_,
        [&ui = ui_, paths = std::move(paths), background, progress = std::move(progress)] {
            // Capturing by reference is enough here, since importNow calls back only before it
            // returns. The job posted to the UI runs later and therefore takes copies of progress
            // and text.
            return importNow(paths, background, [&](const std::string& text) {
                if (progress) ui.post([progress, text] { progress(text); });
            });
        },
        std::move(done));
}

void Importer::importImage(QImage image, Done done) {
    answerFromWorker(
        worker_, ui_,
        [image = std::move(image)]() -> ImportAnswer {
            auto picture = storedPicture(image);
            if (!picture) return std::unexpected("could not paste the picture: " + picture.error());
            return pastedPicture(std::move(picture));
        },
        std::move(done));
}

void Importer::importImageBytes(QByteArray bytes, Done done) {
    answerFromWorker(
        worker_, ui_, [bytes = std::move(bytes)] { return pastedPicture(pictureFromBytes(bytes, "the pasted picture")); }, std::move(done));
}

}  // namespace quorvel
