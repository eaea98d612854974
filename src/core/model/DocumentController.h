// The one owner of the current board document: every change goes through here, item changes with undo.
#pragma once

#include "core/model/Document.h"
#include "core/model/DocumentStore.h"

#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quorvel {

/// Milliseconds since 1970-01-01 UTC.
using WallClock = std::function<double()>;

enum class HistoryDirection { Undo, Redo };

/// Undo and redo snapshots of one note's item list, held by reference.
struct PageHistory {
    std::deque<ItemListPtr> undo;
    std::deque<ItemListPtr> redo;
};

///   DocumentController documents(store);
///   documents.commitItems([&](const ItemListPtr& items) { return withAppended(items, stroke); });
///   documents.stepHistory(HistoryDirection::Undo);
///
/// Every operation reads the latest document and does nothing until one is loaded.
class DocumentController {
public:
    using Listener = std::function<void(const DocumentPtr&)>;
    using DocumentChange = std::function<DocumentPtr(const DocumentPtr&)>;

    static constexpr size_t historyLimit = 100;

    explicit DocumentController(DocumentStore& store, WallClock clock = systemTimeMs);

    /// The current document; null until loading completed.
    [[nodiscard]] const DocumentPtr& document() const { return document_; }
    [[nodiscard]] bool isLoaded() const { return document_ != nullptr; }

    /// Takes the loaded document (its autosave, 600 ms later, writes nothing when the file holds it as written).
    void setLoadedDocument(DocumentPtr document);

    /// Replaces the current note's items by `change(items)`, with an undo step. Returning the
    /// very same list changes nothing (and keeps redo).
    void commitItems(const ItemsChange& change);
    void stepHistory(HistoryDirection direction);
    void clearNote();
    void newNote();
    /// Puts `notes` after the current note, in order, and shows the first of them: one change.
    /// On a linked board each note's log gains one event adding its items (pictures are never
    /// logged, so notes of pictures alone get none).
    void insertNotes(const PageList& notes);
    void deleteNote();
    /// The same for note `index`; the note on show stays on show unless it is the one deleted.
    void deleteNote(int index);
    /// Puts note `from` at index `to`: one change; the note keeps its history.
    void moveNote(int from, int to);
    /// Puts a copy of note `index` (new ids, the same items, no history) right after it.
    void duplicateNote(int index);
    void goToNote(int index);
    void setBackground(Background background);
    void toggleTheme();
    void setMeasure(std::optional<bool> show, std::optional<std::string> unit);
    void linkBoard(BoardLink link);
    void skipSetup();
    void reopenSetup();
    void unlinkBoard();
    /// Puts the key the credential store answered late back into the link, unless the link is
    /// gone or has a key by now. Not undoable.
    void restoreBoardKey(const std::string& key);
    /// The general, not undoable change. Answering the same value changes nothing.
    void updateDocument(const DocumentChange& change);

    [[nodiscard]] bool canUndo() const;
    [[nodiscard]] bool canRedo() const;
    /// The history of a note, or null when it has none yet.
    [[nodiscard]] const PageHistory* history(const std::string& noteId) const;

    /// Called after every replacement, on the UI thread, until removed with the answered id.
    [[nodiscard]] size_t addListener(Listener listener);
    void removeListener(size_t id);

private:
    void replace(DocumentPtr next);
    /// The document with a changed copy of the current note, whose stored leftover `field` gives way.
    DocumentPtr withCurrentNote(std::string_view field, const std::function<void(Page&)>& edit) const;
    /// The document with the current note's items replaced by `items` (and its log extended).
    DocumentPtr withCurrentItems(const ItemListPtr& items) const;
    void setFlags(const std::function<void(BoardDocument&)>& edit);

    DocumentStore& store_;
    WallClock clock_;
    DocumentPtr document_;
    std::unordered_map<std::string, PageHistory> histories_;
    std::vector<std::pair<size_t, Listener>> listeners_;
    size_t nextListener_ = 1;
};

}  // namespace quorvel
