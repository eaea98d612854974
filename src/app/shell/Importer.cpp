// Importing files on a worker.
#include "app/shell/Importer.h"

#include "platform/media/PdfImport.h"
#include "platform/media/PictureImport.h"

namespace quorvel {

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
    if (pageCount > static_cast<int>(pdfMostPages))
        return std::unexpected("these PDFs have " + std::to_string(pageCount) + " pages together; at most " + std::to_string(pdfMostPages) +
                               " can be added at once");
    if (pageCount == 1) result.summary = "Added 1 page from " + lastPdf;
    else if (pageCount > 1) result.summary = "Added " + std::to_string(pageCount) + " pages" + (paths.size() == 1 ? " from " + lastPdf : "");
    return result;
}

void Importer::importFiles(QStringList paths, Background background, Progress progress, Done done) {
    // Only the UI executor is used on the worker: it outlives this object and the queue.
    worker_.post([&ui = ui_, paths = std::move(paths), background, progress = std::move(progress), done = std::move(done)] {
        auto answer = importNow(paths, background, [&](const std::string& text) {
            if (progress) ui.post([progress, text] { progress(text); });
        });
        ui.post([done, answer = std::move(answer)]() mutable { done(std::move(answer)); });
    });
}

void Importer::importImage(QImage image, Done done) {
    worker_.post([&ui = ui_, image = std::move(image), done = std::move(done)] {
        auto picture = storedPicture(image);
        ImportAnswer answer = picture ? ImportAnswer(ImportResult{{std::move(*picture)}, {}, {}})
                                      : ImportAnswer(std::unexpected("could not paste the picture: " + picture.error()));
        ui.post([done, answer = std::move(answer)]() mutable { done(std::move(answer)); });
    });
}

}  // namespace quorvel

namespace quorvel {

void Importer::importImageBytes(QByteArray bytes, Done done) {
    worker_.post([&ui = ui_, bytes = std::move(bytes), done = std::move(done)] {
        auto picture = pictureFromBytes(bytes, "the pasted picture");
        ImportAnswer answer = picture ? ImportAnswer(ImportResult{{std::move(*picture)}, {}, {}}) : ImportAnswer(std::unexpected(picture.error()));
        ui.post([done, answer = std::move(answer)]() mutable { done(std::move(answer)); });
    });
}

}  // namespace quorvel
