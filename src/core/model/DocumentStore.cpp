// Document loading and autosave: the UI thread only passes values; text is built and written elsewhere.
#include "core/model/DocumentStore.h"

#include "core/model/StoredReading.h"

#include <cstdio>

namespace quorvel {

void writeToErrorConsole(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
}

DocumentStore::DocumentStore(CommandBridge& bridge, Scheduler& scheduler, Executor& serialiser, Executor& ui, ConsoleSink console)
    : bridge_(bridge), scheduler_(scheduler), serialiser_(serialiser), ui_(ui), console_(std::move(console)),
      self_(std::make_shared<DocumentStore*>(this)) {}

DocumentStore::~DocumentStore() {
    cancelTimers();
    if (retry_) scheduler_.cancel(*retry_);
    *self_ = nullptr;
}

// Jobs on the serialiser may outlive the store (a save handed over at exit): they hold only
// the bridge, the executors and a copy of the console sink, never the store itself.
void DocumentStore::loadDocument(std::function<void(DocumentPtr)> done) {
    std::weak_ptr<DocumentStore*> self = self_;
    bridge_.invoke("load_boards", Json::object({}),
                   [console = console_, self, serialiser = &serialiser_, ui = &ui_, done = std::move(done)](CommandResult result) {
                       if (!result) {
                           console("load failed: " + result.error());
                           done(defaultDocument());
                           if (auto store = self.lock(); store && *store && (*store)->news_) (*store)->news_(StoreNews::LoadFailed, result.error());
                           return;
                       }
                       if (!result->isString() || result->asString().empty()) {
                           done(defaultDocument());
                           return;
                       }
                       auto loaded = [self, done](AsLoaded as) {
                           if (!as.document) return done(defaultDocument());
                           DocumentPtr doc = as.document;
                           if (auto store = self.lock(); store && *store) (*store)->asLoaded_ = std::move(as);
                           done(std::move(doc));
                       };
                       const std::shared_ptr<const std::string>& text = result->sharedString();
                       // The host has read it already: the text is not parsed again.
                       if (const StoredReading* read = readingOf(text))
                           return loaded({read->document, read->filed, text});
                       // Parsing a large document takes long enough to drop frames, so it happens off the UI thread.
                       serialiser->post([ui, text, loaded] {
                           DocumentPtr doc = acceptStoredPaddedDocument(*text);
                           ui->post([as = AsLoaded{doc, doc, text}, loaded] { loaded(as); });
                       });
                   });
}

void DocumentStore::saveDocument(DocumentPtr document, std::function<void(std::optional<std::string>)> done) {
    latest_ = document;
    std::optional<AsLoaded> asLoaded;
    if (asLoaded_ && asLoaded_->document == document) asLoaded = std::move(asLoaded_);
    asLoaded_.reset();
    // The answer comes back to the UI thread through the bridge; the job itself holds no store.
    std::weak_ptr<DocumentStore*> self = self_;
    serialiser_.post([bridge = &bridge_, ui = &ui_, console = console_, document = std::move(document), asLoaded = std::move(asLoaded), self,
                      done = std::move(done)]() mutable {
        std::shared_ptr<const std::string> text;
        if (asLoaded) {
            // Writing the same bytes again would only wear the disk and wake the keyring.
            std::string filed = writeDocument(*asLoaded->filed);
            if (filed == *asLoaded->text) {
                ui->post([self, document = std::move(document), done = std::move(done)] {
                    if (auto store = self.lock(); store && *store) (*store)->answered(document, Json());
                    if (done) done(std::nullopt);
                });
                return;
            }
            if (asLoaded->filed == document) text = std::make_shared<const std::string>(std::move(filed));
            asLoaded.reset();
        }
        if (!text) text = std::make_shared<const std::string>(writeDocument(*document));
        bridge->invoke("save_boards", Json::object({{"data", Json(std::move(text))}}),
                       [console = std::move(console), self, document = std::move(document), done = std::move(done)](CommandResult result) {
                           if (!result) console("save failed: " + result.error());
                           if (auto store = self.lock(); store && *store) (*store)->answered(document, result);
                           if (done) done(result ? std::nullopt : std::optional(result.error()));
                       });
    });
}

void DocumentStore::answered(const DocumentPtr& saved, const CommandResult& result) {
    if (result) {
        if (failing_ && saved == latest_) {
            failing_ = false;
            if (retry_) scheduler_.cancel(*retry_);
            retry_.reset();
            if (news_) news_(StoreNews::SavedAgain, {});
        }
        return;
    }
    if (!failing_) {
        failing_ = true;
        if (news_) news_(StoreNews::SaveFailed, result.error());
    }
    if (retry_) return;
    retry_ = scheduler_.schedule(retryDelay, [this] {
        retry_.reset();
        // A change since then has its own save on the way.
        if (!pending_ && latest_) saveDocument(latest_);
    });
}

void DocumentStore::cancelTimers() {
    if (pending_) scheduler_.cancel(*pending_);
    if (deadline_) scheduler_.cancel(*deadline_);
    pending_.reset();
    deadline_.reset();
}

void DocumentStore::savePending() {
    cancelTimers();
    DocumentPtr document = std::move(pendingDocument_);
    pendingDocument_.reset();
    if (document) saveDocument(std::move(document));
}

void DocumentStore::scheduleAutosave(DocumentPtr document) {
    if (asLoaded_ && asLoaded_->document != document) asLoaded_.reset();
    if (pending_) scheduler_.cancel(*pending_);
    pendingDocument_ = std::move(document);
    pending_ = scheduler_.schedule(autosaveDelay, [this] {
        pending_.reset();
        savePending();
    });
    if (!deadline_)
        deadline_ = scheduler_.schedule(longestWait, [this] {
            deadline_.reset();
            savePending();
        });
}

void DocumentStore::flushPendingSave() {
    if (!pending_) return;
    savePending();
}

}  // namespace quorvel
