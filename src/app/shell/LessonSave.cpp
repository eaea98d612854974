// Saving lessons.
#include "app/shell/LessonSave.h"

#include "core/model/LessonFile.h"
#include "render/ImageExport.h"

namespace quorvel {

std::string defaultLessonName(std::chrono::system_clock::time_point now) { return lessonFileName(now) + std::string(lessonExtension); }

std::string withLessonEnding(std::string chosen) {
    if (!isLessonFileName(chosen)) chosen += lessonExtension;
    return chosen;
}

void LessonSaver::save(const DocumentPtr& document, std::string path, std::function<void(const std::string&)> toast) {
    if (!document || document->pages.empty()) return;
    // Only what outlives this object goes to the worker: the bridge and the UI thread's executor do.
    worker_.post([&bridge = bridge_, hostPresent = hostPresent_, document, path = std::move(path), toast = std::move(toast)]() mutable {
        std::string text = writeLesson(*document);
        bridge.invoke("save_lesson", Json::object({{"path", Json(path)}, {"data", Json(std::move(text))}}),
                      [toast = std::move(toast), hostPresent](const CommandResult& where) {
                          if (!where) return toast("Couldn't save the lesson: " + where.error());
                          if (!where->isString()) return toast("Couldn't save the lesson: the host answered no path");
                          toast((hostPresent ? "Saved to " : "Downloaded to ") + where->asString());
                      });
    });
}

}  // namespace quorvel
