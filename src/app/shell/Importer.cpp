// Importing files on workers.
#include "app/shell/Importer.h"

#include "core/model/LessonFile.h"
#include "platform/media/LessonImport.h"
#include "platform/media/PictureImport.h"

#include <map>
#include <mutex>

namespace quorvel {

ImportAnswer importNow(const QStringList& paths, Background background, const std::function<void(const std::string&)>& progress,
                       const ImportLimits& limits) {
    if (paths.isEmpty()) return unexpected(std::string("no file was chosen"));
    ImportResult result;
    int pageCount = 0;
    std::string lastPdf;
    std::string leftOut;
    int lessonNotes = 0;
    std::string lastLesson;
    for (const QString& path : paths) {
        if (limits.stop.stop_requested()) return unexpected(std::string("the import was stopped"));
        if (isLessonFileName(path.toStdString())) {
            auto lesson = lessonFromFile(path);
            if (!lesson) return unexpected(lesson.error());
            // New ids: the same lesson may come in twice, or onto the board it was saved from.
            for (PagePtr& note : freshNotes(*lesson, [] { return newId(); })) result.notes.push_back(std::move(note));
            lessonNotes += static_cast<int>(lesson->size());
            lastLesson = displayName(path);
            continue;
        }
        auto kind = importKind(path);
        if (!kind) return unexpected(kind.error());
        if (*kind == ImportKind::picture) {
            auto picture = pictureFromFile(path);
            if (!picture) return unexpected(picture.error());
            result.pictures.push_back(std::move(*picture));
            continue;
        }
        auto pdf = pdfPages(
            path,
            [&](int page, int count) {
                if (progress) progress("Adding page " + std::to_string(page) + " of " + std::to_string(count) + "…");
            },
            limits);
        if (!pdf) return unexpected(pdf.error());
        for (const PdfPage& page : pdf->pages) {
            result.notes.push_back(pageNote(page.picture, page.scale, background));
            result.pageScales.push_back(page.scale > 0 ? page.scale : 1);
        }
        pageCount += static_cast<int>(pdf->pages.size());
        lastPdf = displayName(path);
        if (!pdf->tooComplex.empty()) leftOut += "; " + pdf->tooComplex;
    }
    if (limits.stop.stop_requested()) return unexpected(std::string("the import was stopped"));
    if (pageCount > static_cast<int>(pdfMostPages))
        return unexpected("these PDFs have " + std::to_string(pageCount) + " pages together; at most " + std::to_string(pdfMostPages) +
                               " can be added at once");
    if (pageCount == 1) result.summary = "Added 1 page from " + lastPdf;
    else if (pageCount > 1) result.summary = "Added " + std::to_string(pageCount) + " pages" + (paths.size() == 1 ? " from " + lastPdf : "");
    if (lessonNotes > 0) {
        const std::string notes = lessonNotes == 1 ? "1 note" : std::to_string(lessonNotes) + " notes";
        if (result.summary.empty()) result.summary = "Added " + notes + (paths.size() == 1 ? " from " + lastLesson : "");
        else result.summary += " and " + notes;
    }
    result.summary += leftOut;
    return result;
}

/// What the importer's jobs share with it, and keep when it is gone.
struct Importer::Shared {
    // Held while a job hands its answer to the UI, so the importer cannot go meanwhile;
    // recursive because a UI executor may run what it is given at once.
    std::recursive_mutex mutex;
    Executor* ui = nullptr;  // null once the importer is gone
    std::map<std::uint64_t, StopSource> live;

    /// True when the import was cancelled (or the importer went): its answer is dropped.
    bool finish(std::uint64_t ticket, const StopToken& stop) {
        std::lock_guard lock(mutex);
        live.erase(ticket);
        return stop.stop_requested() || !ui;
    }
};

namespace {

/// One pasted picture as an import, or why there is none.
ImportAnswer pastedPicture(Expected<PictureData, std::string> picture) {
    if (!picture) return unexpected(picture.error());
    return ImportResult{{std::move(*picture)}, {}, {}, {}};
}

}  // namespace

Importer::Importer(Executor& workers, Executor& ui, Millis pageBudget)
    : workers_(workers), pageBudget_(pageBudget), shared_(std::make_shared<Shared>()) {
    shared_->ui = &ui;
}

Importer::~Importer() {
    std::lock_guard lock(shared_->mutex);
    cancelAll();
    shared_->ui = nullptr;
}

void Importer::cancelAll() {
    std::lock_guard lock(shared_->mutex);
    for (auto& [ticket, source] : shared_->live) source.request_stop();
    shared_->live.clear();
}

void Importer::start(std::function<ImportAnswer(const StopToken&)> work, Done done) {
    const std::uint64_t ticket = next_++;
    StopSource source;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->live.emplace(ticket, source);
    }
    // Only the shared part is used on the worker: a job may outlive the importer.
    workers_.post([shared = shared_, ticket, stop = source.get_token(), work = std::move(work), done = std::move(done)]() mutable {
        ImportAnswer answer = stop.stop_requested() ? unexpected(std::string("the import was stopped")) : work(stop);
        std::lock_guard lock(shared->mutex);
        if (stop.stop_requested() || !shared->ui) {
            shared->live.erase(ticket);
            return;
        }
        shared->ui->post([shared, ticket, stop, done = std::move(done), answer = std::move(answer)]() mutable {
            if (!shared->finish(ticket, stop)) done(std::move(answer));
        });
    });
}

void Importer::importFiles(QStringList paths, Background background, Progress progress, Done done) {
    start(
        [shared = shared_, paths = std::move(paths), background, progress = std::move(progress), budget = pageBudget_](const StopToken& stop) {
            return importNow(
                paths, background,
                [&](const std::string& text) {
                    if (!progress) return;
                    std::lock_guard lock(shared->mutex);
                    if (shared->ui && !stop.stop_requested())
                        shared->ui->post([progress, text, stop] {
                            if (!stop.stop_requested()) progress(text);
                        });
                },
                ImportLimits{budget, stop});
        },
        std::move(done));
}

void Importer::importImage(QImage image, Done done) {
    start(
        [image = std::move(image)](const StopToken&) -> ImportAnswer {
            auto picture = storedPicture(image);
            if (!picture) return unexpected("could not paste the picture: " + picture.error());
            return pastedPicture(std::move(picture));
        },
        std::move(done));
}

void Importer::importImageBytes(QByteArray bytes, Done done) {
    start([bytes = std::move(bytes)](const StopToken&) { return pastedPicture(pictureFromBytes(bytes, "the pasted picture")); },
                 std::move(done));
}

}  // namespace quorvel
