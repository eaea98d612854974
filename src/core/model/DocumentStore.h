// Loads the board document once at start and writes it back through the host, shortly after every change.
#pragma once

#include "core/base/Async.h"
#include "core/base/CommandBridge.h"
#include "core/model/Document.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

/// Where the store reports failures; the default writes to standard error.
using ConsoleSink = std::function<void(std::string_view message)>;
void writeToErrorConsole(std::string_view message);

/// What the teacher hears of loading and saving: a stored document that could not be read, the
/// first failure of a run of failed saves, and the save that ends it.
enum class StoreNews { LoadFailed, SaveFailed, SavedAgain };
using StoreNewsSink = std::function<void(StoreNews news, const std::string& error)>;

/// Usage (UI thread):
///   DocumentStore store(bridge, scheduler, serialiser, ui);
///   store.loadDocument([&](DocumentPtr doc) { controller.setLoadedDocument(doc); });
///   // the controller calls store.scheduleAutosave(doc) after every replacement
class DocumentStore {
public:
    static constexpr Millis autosaveDelay{600};
    /// While changes keep coming, a save still happens this long after the first unsaved one:
    /// steady handwriting never pauses long enough for the quiet-time save.
    static constexpr Millis longestWait{3000};
    /// After a failed save, the newest document is tried again this long after (and at the next change).
    static constexpr Millis retryDelay{5000};

    /// `serialiser` turns documents into text off the UI thread, in order; `ui` runs work on
    /// the UI thread. All four must outlive the store.
    DocumentStore(CommandBridge& bridge, Scheduler& scheduler, Executor& serialiser, Executor& ui,
                  ConsoleSink console = writeToErrorConsole);
    ~DocumentStore();
    DocumentStore(const DocumentStore&) = delete;
    DocumentStore& operator=(const DocumentStore&) = delete;

    /// Reads the stored document; `done` gets it, or the default document. Never fails.
    void loadDocument(std::function<void(DocumentPtr)> done);

    /// Hands the document to the host now; `done` runs on the UI thread once the host answered,
    /// with the failure if it failed. A failure is logged as "save failed" and tried again.
    void saveDocument(DocumentPtr document, std::function<void(std::optional<std::string> failure)> done = {});

    /// Replaces any waiting save by a save of `document` 600 ms from now. The loaded document
    /// is saved too, but its save writes nothing when the file already holds it as it would be written.
    void scheduleAutosave(DocumentPtr document);

    /// Saves a waiting autosave at once (the window is closing).
    void flushPendingSave();
    [[nodiscard]] bool hasPendingSave() const { return pending_.has_value(); }

    /// Where failures and the recovery after them are reported (a toast); called on the UI thread.
    void setNews(StoreNewsSink sink) { news_ = std::move(sink); }

private:
    void savePending();
    void cancelTimers();
    void answered(const DocumentPtr& saved, const CommandResult& result);

    CommandBridge& bridge_;
    Scheduler& scheduler_;
    Executor& serialiser_;
    Executor& ui_;
    ConsoleSink console_;
    StoreNewsSink news_;
    std::optional<Scheduler::TimerId> pending_;
    std::optional<Scheduler::TimerId> deadline_;
    std::optional<Scheduler::TimerId> retry_;
    DocumentPtr pendingDocument_;
    /// The loaded document and the text it came from, until its save or the first change: a
    /// save that would write that text again is left out.
    struct AsLoaded {
        DocumentPtr document;
        DocumentPtr filed;
        std::shared_ptr<const std::string> text;
    };
    std::optional<AsLoaded> asLoaded_;
    /// The newest document handed to the host, for a retry.
    DocumentPtr latest_;
    bool failing_ = false;
    /// Answers may come after the store is gone (a save handed over at exit); they look here first.
    std::shared_ptr<DocumentStore*> self_;
};

}  // namespace quorvel
