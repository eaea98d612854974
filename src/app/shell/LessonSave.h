// "Save lesson": the board's notes as one lesson file, written off the UI thread.
#pragma once

#include "core/base/Async.h"
#include "core/base/CommandBridge.h"
#include "core/model/Document.h"

#include <chrono>
#include <functional>
#include <string>

namespace quorvel {

/// The name a new lesson is offered under: "quorvel-<UTC year-month-day-hour-minute>.quorvel".
[[nodiscard]] std::string defaultLessonName(std::chrono::system_clock::time_point now);

/// `chosen` with the lesson's ending, unless it ends so already (in any letter case).
[[nodiscard]] std::string withLessonEnding(std::string chosen);

///   LessonSaver lessons(bridge, exportQueue, hostPresent);
///   lessons.save(controller.document(), "/media/teacher/STICK/fractions.quorvel", showToast);
class LessonSaver {
public:
    /// `worker` writes the lesson's text; the toast comes with the bridge's answer, on the UI
    /// thread. Without the host (`hostPresent` false) the page downloads the file.
    LessonSaver(CommandBridge& bridge, Executor& worker, bool hostPresent) : bridge_(bridge), worker_(worker), hostPresent_(hostPresent) {}

    [[nodiscard]] bool hostPresent() const { return hostPresent_; }

    /// Writes the lesson of the document as it is now to `path` (save_lesson; without the host
    /// only its last part names the download), then tells `toast` "Saved to <path>" (or
    /// "Downloaded to …") or "Couldn't save the lesson: <error>". Does nothing without a document.
    void save(const DocumentPtr& document, std::string path, std::function<void(const std::string&)> toast);

private:
    CommandBridge& bridge_;
    Executor& worker_;
    bool hostPresent_;
};

}  // namespace quorvel
