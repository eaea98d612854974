// The one owner of the current board document.
#include "core/model/DocumentController.h"

#include "core/model/InkLog.h"
#include "core/model/NoteOrder.h"

#include <algorithm>

namespace quorvel {
namespace {

// `extra` keeps stored values the model could not take, to be written back. A setter of the
// modelled field must drop the leftover, or two values would stand for one key.
void eraseExtra(JsonObject& extra, std::string_view key) {
    std::erase_if(extra, [&](const auto& entry) { return entry.first == key; });
}

}  // namespace

DocumentController::DocumentController(DocumentStore& store, WallClock clock) : store_(store), clock_(std::move(clock)) {}

// The undo snapshots belong to the notes of the previous document, so they go before the new one
// is announced.
void DocumentController::setLoadedDocument(DocumentPtr document) {
    histories_.clear();
    replace(std::move(document));
}

// The single place where document_ changes. It is assigned before the listeners run, so one that
// calls document() sees the new value; if a listener makes a further change, those after it in
// this round receive that newer document.
void DocumentController::replace(DocumentPtr next) {
    document_ = std::move(next);
    store_.scheduleAutosave(document_);
    // A listener may remove itself (or another) while being told.
    const auto listeners = listeners_;
    // Because of the copy, a listener removed during the round is still called in it, and one
    // added waits for the next replacement.
    for (const auto& [id, listener] : listeners) listener(document_);
}

size_t DocumentController::addListener(Listener listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void DocumentController::removeListener(size_t id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

// Copies only the note and the document shell; the other notes stay shared by pointer. Nothing is
// published until the caller hands the result to replace(), and document_ must not be null.
DocumentPtr DocumentController::withCurrentNote(std::string_view field, const std::function<void(Page&)>& edit) const {
    auto note = std::make_shared<Page>(*currentPage(*document_));
    edit(*note);
    // A note stored in a shape this version could not read is written from the model once changed.
    note->raw.reset();
    eraseExtra(note->extra, field);
    auto doc = std::make_shared<BoardDocument>(*document_);
    doc->pages[static_cast<size_t>(doc->current)] = std::move(note);
    return doc;
}

DocumentPtr DocumentController::withCurrentItems(const ItemListPtr& items) const {
    return withCurrentNote("items", [&](Page& note) {
        // Must run before the assignment below, since the log is updated from the old list and the
        // new one. Only a linked board extends it.
        if (document_->board) note.log = logUpdate(note.log, *note.items, *items, clock_());
        note.items = items;
    });
}

void DocumentController::commitItems(const ItemsChange& change) {
    if (!document_) return;
    const PagePtr& page = currentPage(*document_);
    const ItemListPtr before = page->items;
    ItemListPtr after = change(before);
    // Lists are compared by pointer, not content: an equal but newly built list still counts as a
    // change and adds an undo step.
    if (!after || after == before) return;
    PageHistory& history = histories_[page->id];
    // The history is updated before replace(), so listeners asking canUndo() or canRedo() get the
    // answer for the new state. The 101st step pushes out the oldest, and redo is dropped because
    // it followed from the replaced list.
    history.undo.push_back(before);
    if (history.undo.size() > historyLimit) history.undo.pop_front();
    history.redo.clear();
    replace(withCurrentItems(after));
}

void DocumentController::stepHistory(HistoryDirection direction) {
    if (!document_) return;
    const PagePtr& page = currentPage(*document_);
    auto it = histories_.find(page->id);
    if (it == histories_.end()) return;
    auto& from = direction == HistoryDirection::Undo ? it->second.undo : it->second.redo;
    auto& to = direction == HistoryDirection::Undo ? it->second.redo : it->second.undo;
    if (from.empty()) return;
    // With undo [A, B] and C on show, an undo shows B and leaves undo [A] and redo [C]. Each step
    // moves one entry across, so the two stacks together do not grow.
    ItemListPtr snapshot = std::move(from.back());
    from.pop_back();
    to.push_back(page->items);
    // Goes through the same path as an edit, so on a linked board undo and redo are logged too.
    // `page` refers into the old document and must not be used after this.
    replace(withCurrentItems(snapshot));
}

void DocumentController::clearNote() {
    commitItems([](const ItemListPtr&) { return std::make_shared<const ItemList>(); });
}

void DocumentController::newNote() {
    if (!document_) return;
    auto doc = std::make_shared<BoardDocument>(*document_);
    const auto at = static_cast<size_t>(doc->current) + 1;
    doc->pages.insert(doc->pages.begin() + static_cast<std::ptrdiff_t>(at), newPage(currentPage(*document_)->background));
    doc->current = static_cast<int>(at);
    replace(std::move(doc));
}

void DocumentController::insertNotes(const PageList& notes) {
    if (!document_ || notes.empty()) return;
    auto doc = std::make_shared<BoardDocument>(*document_);
    const auto at = static_cast<size_t>(doc->current) + 1;
    PageList added = notes;
    if (document_->board) {
        // On a linked board the class sees a note's ink arrive as it sees it drawn.
        const double now = clock_();
        for (PagePtr& note : added) {
            InkLog log = logUpdate(note->log, ItemList{}, *note->items, now);
            if (log.empty()) continue;
            auto logged = std::make_shared<Page>(*note);
            logged->log = std::move(log);
            eraseExtra(logged->extra, "log");
            note = std::move(logged);
        }
    }
    doc->pages.insert(doc->pages.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    doc->current = static_cast<int>(at);
    replace(std::move(doc));
}

void DocumentController::deleteNote() {
    if (document_) deleteNote(document_->current);
}

void DocumentController::deleteNote(int index) {
    if (!document_ || index < 0 || static_cast<size_t>(index) >= document_->pages.size()) return;
    const std::string id = document_->pages[static_cast<size_t>(index)]->id;
    DocumentPtr next = withNoteDeleted(document_, index, clock_(), [] { return newId(); });
    histories_.erase(id);
    replace(std::move(next));
}

void DocumentController::moveNote(int from, int to) { updateDocument([&](const DocumentPtr& doc) { return withNoteMoved(doc, from, to); }); }

void DocumentController::duplicateNote(int index) {
    updateDocument([&](const DocumentPtr& doc) { return withNoteDuplicated(doc, index, clock_(), [] { return newId(); }); });
}

void DocumentController::goToNote(int index) {
    if (!document_) return;
    const int clamped = std::clamp(index, 0, static_cast<int>(document_->pages.size()) - 1);
    // Staying on the same note causes no autosave and no listener call.
    if (clamped == document_->current) return;
    auto doc = std::make_shared<BoardDocument>(*document_);
    doc->current = clamped;
    replace(std::move(doc));
}

void DocumentController::setBackground(Background background) {
    if (!document_) return;
    const PagePtr& page = currentPage(*document_);
    // A leftover in `extra` means the stored background was not understood, so even choosing the
    // value the model already holds must go through, to clear it.
    const bool storedAside = std::any_of(page->extra.begin(), page->extra.end(), [](const auto& kv) { return kv.first == "background"; });
    if (page->background == background && !storedAside) return;
    replace(withCurrentNote("background", [&](Page& note) { note.background = background; }));
}

// The edit works on a fresh copy, so the result is always a new pointer and is published even when
// no value differs.
void DocumentController::setFlags(const std::function<void(BoardDocument&)>& edit) {
    updateDocument([&](const DocumentPtr& current) {
        auto doc = std::make_shared<BoardDocument>(*current);
        edit(*doc);
        return DocumentPtr(std::move(doc));
    });
}

void DocumentController::toggleTheme() {
    setFlags([](BoardDocument& doc) {
        // A theme text of another version counts as not `light` (it shows as the whiteboard).
        const auto aside = std::find_if(doc.extra.begin(), doc.extra.end(), [](const auto& kv) { return kv.first == "theme"; });
        const bool otherText = aside != doc.extra.end() && aside->second.isString();
        doc.theme = doc.theme == Theme::light && !otherText ? Theme::chalk : Theme::light;
        // Only after the choice above, which depends on the leftover text.
        eraseExtra(doc.extra, "theme");
    });
}

void DocumentController::setMeasure(std::optional<bool> show, std::optional<std::string> unit) {
    setFlags([&](BoardDocument& doc) {
        // Starts from the stored settings or the defaults, so an argument left out keeps its
        // value.
        MeasureSettings measure = doc.measure.value_or(MeasureSettings{});
        if (show) {
            measure.show = *show;
            eraseExtra(measure.extra, "show");
        }
        if (unit) {
            measure.unit = *unit;
            eraseExtra(measure.extra, "unit");
        }
        doc.measure = std::move(measure);
        eraseExtra(doc.extra, "measure");  // a stored value that was not settings gives way
    });
}

void DocumentController::linkBoard(BoardLink link) {
    setFlags([&](BoardDocument& doc) {
        doc.board = std::move(link);
        doc.setupSkipped = false;
        eraseExtra(doc.extra, "board");
        eraseExtra(doc.extra, "setupSkipped");
    });
}

void DocumentController::skipSetup() {
    setFlags([](BoardDocument& doc) {
        doc.setupSkipped = true;
        eraseExtra(doc.extra, "setupSkipped");
    });
}

void DocumentController::reopenSetup() {
    setFlags([](BoardDocument& doc) {
        doc.setupSkipped = false;
        eraseExtra(doc.extra, "setupSkipped");
    });
}

void DocumentController::unlinkBoard() {
    setFlags([](BoardDocument& doc) {
        // Later item changes are no longer logged, but the logs already in the notes stay.
        doc.board.reset();
        doc.setupSkipped = false;
        eraseExtra(doc.extra, "board");
        eraseExtra(doc.extra, "setupSkipped");
    });
}

void DocumentController::restoreBoardKey(const std::string& key) {
    // Checked before setFlags, which would otherwise publish an unchanged copy.
    if (!document_ || !document_->board || document_->board->key) return;
    setFlags([&](BoardDocument& doc) { doc.board->key = key; });
}

void DocumentController::updateDocument(const DocumentChange& change) {
    if (!document_) return;
    DocumentPtr next = change(document_);
    // Null and the same pointer both mean "no change". Undo histories are not touched on this
    // path.
    if (!next || next == document_) return;
    replace(std::move(next));
}

bool DocumentController::canUndo() const {
    const PageHistory* h = document_ ? history(currentPage(*document_)->id) : nullptr;
    return h && !h->undo.empty();
}

bool DocumentController::canRedo() const {
    const PageHistory* h = document_ ? history(currentPage(*document_)->id) : nullptr;
    return h && !h->redo.empty();
}

// The pointer survives the addition of other histories, as unordered_map keeps its elements in
// place, but not deleteNote() for that note or setLoadedDocument().
const PageHistory* DocumentController::history(const std::string& noteId) const {
    auto it = histories_.find(noteId);
    return it == histories_.end() ? nullptr : &it->second;
}

}  // namespace quorvel
