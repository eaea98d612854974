// The one owner of the current board document.
#include "ui/document/DocumentController.h"

namespace quorvel {

// Swaps in a new document and passes it on: replace stores it, re-arms the autosave, then calls
// the listeners in the order they were added.
void DocumentController::setLoadedDocument(DocumentPtr document) { replace(std::move(document)); }

void DocumentController::updateDocument(const std::function<DocumentPtr(const DocumentPtr&)>& change) {
    if (!document_) return;
    DocumentPtr next = change(document_);
    // Compares pointers, not contents, so an equal copy still counts as a change.
    if (!next || next == document_) return;
    replace(std::move(next));
}

void DocumentController::replace(DocumentPtr next) {
    document_ = std::move(next);
    store_.scheduleAutosave(document_);
    for (const auto& listener : listeners_) listener(document_);
}

}  // namespace quorvel
