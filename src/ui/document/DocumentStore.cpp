// Document loading and autosave: the UI thread only passes values; text is built and written elsewhere.
#include "ui/document/DocumentStore.h"

#include <cstdio>

namespace quorvel {

void writeToErrorConsole(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
}

DocumentStore::DocumentStore(CommandBridge& bridge, Scheduler& scheduler, Executor& serialiser, Executor& ui, ConsoleSink console)
    : bridge_(bridge), scheduler_(scheduler), serialiser_(serialiser), ui_(ui), console_(std::move(console)) {}

DocumentStore::~DocumentStore() {
    if (pending_) scheduler_.cancel(*pending_);
}

// Jobs on the serialiser may outlive the store (a save handed over at exit): they hold only
// the bridge, the executors and a copy of the console sink, never the store itself.
void DocumentStore::loadDocument(std::function<void(DocumentPtr)> done) {
    bridge_.invoke("load_boards", Json::object({}),
                   [console = console_, serialiser = &serialiser_, ui = &ui_, done = std::move(done)](CommandResult result) {
                       if (!result) {
                           console("load failed: " + result.error());
                           done(defaultDocument());
                           return;
                       }
                       if (!result->isString() || result->asString().empty()) {
                           done(defaultDocument());
                           return;
                       }
                       // Parsing a large document takes long enough to drop frames, so it happens off the UI thread.
                       serialiser->post([ui, text = result->sharedString(), done] {
                           DocumentPtr doc = acceptStoredDocument(*text);
                           ui->post([doc = std::move(doc), done] { done(doc ? doc : defaultDocument()); });
                       });
                   });
}

void DocumentStore::saveDocument(DocumentPtr document, std::function<void()> done) {
    serialiser_.post([bridge = &bridge_, console = console_, document = std::move(document), done = std::move(done)]() mutable {
        auto text = std::make_shared<const std::string>(writeDocument(*document));
        document.reset();
        bridge->invoke("save_boards", Json::object({{"data", Json(std::move(text))}}),
                       [console = std::move(console), done = std::move(done)](CommandResult result) {
                           if (!result) console("save failed: " + result.error());
                           if (done) done();
                       });
    });
}

void DocumentStore::scheduleAutosave(DocumentPtr document) {
    if (pending_) scheduler_.cancel(*pending_);
    pendingDocument_ = std::move(document);
    pending_ = scheduler_.schedule(autosaveDelay, [this] {
        pending_.reset();
        saveDocument(std::move(pendingDocument_));
        pendingDocument_.reset();
    });
}

void DocumentStore::flushPendingSave() {
    if (!pending_) return;
    scheduler_.cancel(*pending_);
    pending_.reset();
    saveDocument(std::move(pendingDocument_));
    pendingDocument_.reset();
}

}  // namespace quorvel
