// Moving, duplicating and deleting a note anywhere in the lesson, as pure changes of the document value.
#pragma once

#include "core/model/Document.h"

#include <functional>
#include <string>

namespace quorvel {

/// Where new identifiers come from (`newId`, or a fixed sequence in tests).
using IdSource = std::function<std::string()>;

/// The document with note `from` put at index `to` (both clamped onto the notes); the note on
/// show stays on show wherever it lands. Notes keep their ids, so their undo stacks, views and
/// change logs go with them; the log records items, not the notes' order, so a move logs
/// nothing. The very same value when nothing moves.
[[nodiscard]] DocumentPtr withNoteMoved(const DocumentPtr& document, int from, int to);

/// A copy of `note` with a new id and every item the same but for a new id (an entry stored
/// in a shape this version does not read is shared as it is). On a linked board its log is
/// one event adding those items, as if they had been drawn there, so the class service can
/// build the copy like any other note; otherwise it has no log.
[[nodiscard]] PagePtr duplicatedNote(const Page& note, bool linked, double nowMs, const IdSource& ids);

/// The document with the copy of note `index` right after it; the note on show stays on show.
/// The same value when `index` is not a note.
[[nodiscard]] DocumentPtr withNoteDuplicated(const DocumentPtr& document, int index, double nowMs, const IdSource& ids);

/// The document without note `index` (the same value when it is not a note). On a linked board
/// a note with events to send, or items, leaves a record in `deleted` with its pending events
/// and one removing all its items. The last note gives way to a blank one with its background.
/// The note on show stays on show; when it is the one deleted, the note that followed it is
/// shown, or the new last note.
[[nodiscard]] DocumentPtr withNoteDeleted(const DocumentPtr& document, int index, double nowMs, const IdSource& ids);

}  // namespace quorvel
