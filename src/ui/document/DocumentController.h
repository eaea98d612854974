// The one owner of the current board document: every replacement goes through here and re-arms the autosave.
#pragma once

#include "ui/document/Document.h"
#include "ui/document/DocumentStore.h"

#include <functional>
#include <vector>

namespace quorvel {

class DocumentController {
public:
    using Listener = std::function<void(const DocumentPtr&)>;

    explicit DocumentController(DocumentStore& store) : store_(store) {}

    /// The current document; null until loading completed.
    [[nodiscard]] const DocumentPtr& document() const { return document_; }
    [[nodiscard]] bool isLoaded() const { return document_ != nullptr; }

    /// Takes the loaded document (saved again 600 ms later, as every new value is).
    void setLoadedDocument(DocumentPtr document);

    /// Replaces the document by `change(current)`. Nothing happens while no document is loaded,
    /// or when `change` answers the very same value.
    void updateDocument(const std::function<DocumentPtr(const DocumentPtr&)>& change);

    /// Called after every replacement, on the UI thread.
    void addListener(Listener listener) { listeners_.push_back(std::move(listener)); }

private:
    void replace(DocumentPtr next);

    DocumentStore& store_;
    DocumentPtr document_;
    std::vector<Listener> listeners_;
};

}  // namespace quorvel
