// Uploading the change logs once a minute and pruning what the service accepted.
#include "core/sync/BoardSync.h"

#include <algorithm>

namespace quorvel {
namespace {

/// `log` without the events the service has accepted (those up to `last`).
InkLog after(const InkLog& log, double last) {
    InkLog kept;
    for (const auto& ev : log)
        if (ev->t > last) kept.push_back(ev);
    return kept;
}

}  // namespace

struct BoardSync::Run {
    DocumentPtr start;
    std::string key;
    size_t next = 0;  ///< notes first, then the deleted-note records
    std::vector<std::function<void()>> done;
};

BoardSync::BoardSync(DocumentController& documents, ClassServiceClient& client, Scheduler& timers, ConsoleSink console)
    : documents_(documents), client_(client), timers_(timers), console_(std::move(console)), self_(std::make_shared<BoardSync*>(this)) {}

BoardSync::~BoardSync() {
    if (timer_) timers_.cancel(*timer_);
    *self_ = nullptr;
}

void BoardSync::start() {
    if (timer_) timers_.cancel(*timer_);
    timer_ = timers_.schedule(interval_, [this] { tick(); });
}

void BoardSync::tick() {
    timer_ = timers_.schedule(interval_, [this] { tick(); });
    runInkSync();
}

void BoardSync::runInkSync(std::function<void()> done) {
    const DocumentPtr& doc = documents_.document();
    if (run_ || !doc || !doc->board || !doc->board->key) {
        if (done) done();
        return;
    }
    run_ = std::make_shared<Run>();
    run_->start = doc;
    run_->key = *doc->board->key;
    if (done) run_->done.push_back(std::move(done));
    step(run_);
}

void BoardSync::step(const std::shared_ptr<Run>& run) {
    const PageList& pages = run->start->pages;
    const size_t deleted = run->start->deleted ? run->start->deleted->size() : 0;
    if (run->next >= pages.size() + deleted) {
        finish(run);
        return;
    }
    const PagePtr note = run->next < pages.size() ? pages[run->next] : (*run->start->deleted)[run->next - pages.size()];
    std::weak_ptr<BoardSync*> self = self_;
    client_.uploadNoteLog(run->key, note, [self, run](Expected<std::optional<double>, Error> result) {
        auto alive = self.lock();
        if (!alive || !*alive) return;
        BoardSync& sync = **alive;
        if (!result) {
            if (result.error().kind == ErrorKind::authentication) sync.documents_.unlinkBoard();
            else sync.console_("board sync will retry: " + result.error().message);
            sync.finish(run);
            return;
        }
        sync.uploaded(run, *result);
    });
}

void BoardSync::uploaded(const std::shared_ptr<Run>& run, std::optional<double> last) {
    const PageList& pages = run->start->pages;
    const bool isNote = run->next < pages.size();
    const std::string id = isNote ? pages[run->next]->id : (*run->start->deleted)[run->next - pages.size()]->id;
    ++run->next;
    // Always a change of the latest document: edits made during the upload must survive.
    documents_.updateDocument([&](const DocumentPtr& latest) -> DocumentPtr {
        auto prune = [&](const PagePtr& page) -> PagePtr {
            if (!last || page->id != id || !page->log) return page;
            auto copy = std::make_shared<Page>(*page);
            copy->log = after(*page->log, *last);
            return copy;
        };
        auto doc = std::make_shared<BoardDocument>(*latest);
        bool changed = false;
        if (isNote) {
            for (auto& page : doc->pages) {
                PagePtr next = prune(page);
                changed = changed || next != page;
                page = std::move(next);
            }
        } else if (doc->deleted) {
            PageList kept;
            for (const auto& record : *doc->deleted) {
                PagePtr next = prune(record);
                changed = changed || next != record;
                if (next->log && !next->log->empty()) kept.push_back(std::move(next));
                else changed = true;
            }
            doc->deleted = std::move(kept);
        }
        return changed ? DocumentPtr(std::move(doc)) : latest;
    });
    step(run);
}

void BoardSync::finish(const std::shared_ptr<Run>& run) {
    if (run_ == run) run_.reset();
    for (auto& done : run->done) done();
}

}  // namespace quorvel
