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
CommandCallback toastWhere(std::function<void(const std::string&)> toast) {
    return [toast = std::move(toast)](CommandResult where) {
        if (!where) return toast("Export failed: " + where.error());
        if (!where->isString()) return toast("Export failed: the host answered no path");
        toast("Saved to " + where->asString());
    };
}

}  // namespace

void NoteExporter::exportCurrentNote(const DocumentPtr& document, const ViewportReport& report,
                                     std::function<void(const std::string&)> toast) {
    if (!document || document->pages.empty()) return;
    // Named after the moment of the click, not of the finished picture.
    std::string fileName = exportFileName(std::chrono::system_clock::now(), document->current + 1);
    worker_.post([this, document, note = currentPage(*document), report, fileName = std::move(fileName), toast = std::move(toast)] {
        // The UI's picture cache belongs to the UI thread; this one decodes where it paints.
        ImageCache images(ImageCache::Decoding::inPlace);
        auto png = renderNotePng(*note->items, document->theme, note->background, report, document->measure, images);
        if (!png) {
            ui_.post([toast, error = png.error()] { toast("Export failed: " + error); });
            return;
        }
        std::string bytes(png->constData(), static_cast<size_t>(png->size()));
        png->clear();
        bridge_.invoke("save_png_bytes", Json::object({{"fileName", Json(fileName)}, {"png", Json(std::move(bytes))}}),
                       toastWhere(toast));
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
        auto pdf = renderLessonPdf(*document, report, images, caches);
        if (!pdf) {
            ui_.post([toast, error = pdf.error()] { toast("Export failed: " + error); });
            return;
        }
        std::string bytes(pdf->constData(), static_cast<size_t>(pdf->size()));
        pdf->clear();
        bridge_.invoke("save_pdf_bytes", Json::object({{"fileName", Json(fileName)}, {"pdf", Json(std::move(bytes))}}),
                       toastWhere(toast));
    });
}

}  // namespace quorvel
