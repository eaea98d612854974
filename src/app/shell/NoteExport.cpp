// "Save as image" and "Save lesson as PDF" on a worker.
#include "app/shell/NoteExport.h"

#include "render/ImageCache.h"
#include "render/ImageExport.h"
#include "render/ItemPainter.h"
#include "render/LessonPdf.h"

#include <chrono>

namespace quorvel {

namespace {

/// The host's answer to a save, as the toast tells it.
CommandCallback toastWhere(std::function<void(const std::string&)> toast, bool hostPresent) {
    return [toast = std::move(toast), hostPresent](CommandResult where) {
        if (!where) return toast("Export failed: " + where.error());
        if (!where->isString()) return toast("Export failed: the host answered no path");
        toast((hostPresent ? "Saved to " : "Downloaded to ") + where->asString());
    };
}

}  // namespace

void NoteExporter::save(const char* command, const char* key, const std::string& fileName, Expected<QByteArray, std::string> file,
                        const std::function<void(const std::string&)>& toast) {
    if (!file) {
        ui_.post([toast, error = file.error()] { toast("Export failed: " + error); });
        return;
    }
    std::string bytes(file->constData(), static_cast<size_t>(file->size()));
    file->clear();  // one copy of a large file at a time
    bridge_.invoke(command, Json::object({{"fileName", Json(fileName)}, {key, Json(std::move(bytes))}}), toastWhere(toast, hostPresent_));
}

void NoteExporter::exportCurrentNote(const DocumentPtr& document, const ViewportReport& report,
                                     std::function<void(const std::string&)> toast) {
    if (!document || document->pages.empty()) return;
    // Named after the moment of the click, not of the finished picture.
    std::string fileName = exportFileName(std::chrono::system_clock::now(), document->current + 1);
    worker_.post([this, document, note = currentPage(*document), report, fileName = std::move(fileName), toast = std::move(toast)] {
        // The UI's picture cache belongs to the UI thread; this one decodes where it paints.
        ImageCache images(ImageCache::Decoding::inPlace);
        save("save_png_bytes", "png", fileName,
             renderNotePng(*note->items, document->theme, note->background, report, document->measure, images), toast);
    });
}

void NoteExporter::exportLesson(const DocumentPtr& document, const ViewportReport& report, std::function<void(const std::string&)> toast) {
    if (!document || document->pages.empty()) return;
    std::string fileName = lessonFileName(std::chrono::system_clock::now());
    worker_.post([this, document, report, fileName = std::move(fileName), toast = std::move(toast)] {
        ImageCache images(ImageCache::Decoding::inPlace);
        // Each outline is painted once or twice: none is kept.
        RenderCaches caches;
        caches.keepInkPaths = false;
        save("save_pdf_bytes", "pdf", fileName, renderLessonPdf(*document, report, images, caches), toast);
    });
}

}  // namespace quorvel
