// A stored document's text with what was already read from it, so the board reads it once.
#pragma once

#include "core/model/Document.h"

#include <memory>
#include <string>

namespace quorvel {

/// A stored text read into the model.
struct StoredReading {
    /// The accepted document, with the board key the host keeps apart; null when the text was rejected.
    DocumentPtr document;
    /// `document` as a save would leave it in the file (without what the host keeps apart, the
    /// board key); null when `document` is.
    DocumentPtr filed;
};

/// `text` as a shared string that carries `reading`; every copy of it (a JSON answer handed over
/// the bridge) still does.
[[nodiscard]] std::shared_ptr<const std::string> textWithReading(std::string text, StoredReading reading);
/// What `text` carries, or null when it was not made by `textWithReading`.
[[nodiscard]] const StoredReading* readingOf(const std::shared_ptr<const std::string>& text);

}  // namespace quorvel
