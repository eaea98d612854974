// Loads the board document once at start and writes it back through the host, shortly after every change.
#pragma once

#include "common/Async.h"
#include "common/CommandBridge.h"
#include "ui/document/Document.h"

#include <functional>
#include <optional>
#include <string_view>

namespace quorvel {

/// Where the store reports failures; the default writes to standard error.
using ConsoleSink = std::function<void(std::string_view message)>;
void writeToErrorConsole(std::string_view message);

/// Usage (UI thread):
///   DocumentStore store(bridge, scheduler, serialiser, ui);
///   store.loadDocument([&](DocumentPtr doc) { controller.setDocument(doc); });
///   // the controller calls store.scheduleAutosave(doc) after every replacement
class DocumentStore {
public:
    static constexpr Millis autosaveDelay{600};

    /// `serialiser` turns documents into text off the UI thread, in order; `ui` runs work on
    /// the UI thread. All four must outlive the store.
    DocumentStore(CommandBridge& bridge, Scheduler& scheduler, Executor& serialiser, Executor& ui,
                  ConsoleSink console = writeToErrorConsole);
    ~DocumentStore();
    DocumentStore(const DocumentStore&) = delete;
    DocumentStore& operator=(const DocumentStore&) = delete;

    /// Reads the stored document; `done` gets it, or the default document. Never fails.
    void loadDocument(std::function<void(DocumentPtr)> done);

    /// Hands the document to the host now; `done` runs on the UI thread once the host answered.
    /// Never fails: a failure is logged as "save failed".
    void saveDocument(DocumentPtr document, std::function<void()> done = {});

    /// Replaces any waiting save by a save of `document` 600 ms from now.
    void scheduleAutosave(DocumentPtr document);

    /// Saves a waiting autosave at once (the window is closing).
    void flushPendingSave();
    [[nodiscard]] bool hasPendingSave() const { return pending_.has_value(); }

private:
    CommandBridge& bridge_;
    Scheduler& scheduler_;
    Executor& serialiser_;
    Executor& ui_;
    ConsoleSink console_;
    std::optional<Scheduler::TimerId> pending_;
    DocumentPtr pendingDocument_;
};

}  // namespace quorvel
