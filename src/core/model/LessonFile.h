// A lesson file: the notes of a board as one file a teacher carries to another board.
//
//   std::string text = writeLesson(*controller.document());          // "<name>.quorvel"
//   std::optional<PageList> notes = readLesson(text);                 // nothing: not a lesson
//   controller.insertNotes(freshNotes(*notes, [] { return newId(); }));
#pragma once

#include "core/model/Document.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

/// How a lesson file's name ends.
inline constexpr std::string_view lessonExtension = ".quorvel";
/// A lesson file larger than this is refused unread.
inline constexpr std::size_t lessonMostBytes = std::size_t{256} << 20;

/// Whether a file of this name is taken as a lesson (its ending, in any letter case).
[[nodiscard]] bool isLessonFileName(std::string_view name);

/// The lesson's text: a board document of `document`'s notes and theme as compact JSON, on its
/// first note, with nothing of the class link (no link, key, change logs or deleted notes) and
/// none of the board's settings. A note stored in a shape this version cannot read is left out;
/// when that leaves none, the lesson is one empty note.
[[nodiscard]] std::string writeLesson(const BoardDocument& document);

/// The notes of a lesson's text, read as a stored document is read (so an unknown kind of item is
/// kept as it came); nothing when the text is not a board document, or one of its notes is not
/// a note (not an object, or with items that are not a list). Their logs are dropped.
[[nodiscard]] std::optional<PageList> readLesson(std::string_view text);
/// The same, read where it is when the text has the JSON parser's padding room behind it.
[[nodiscard]] std::optional<PageList> readPaddedLesson(const std::string& text);

/// `notes` as notes new to a board: every note and item gets an id from `makeId`, and no note
/// brings a change log. Items that are not objects have no id and stay as they are.
[[nodiscard]] PageList freshNotes(const PageList& notes, const std::function<std::string()>& makeId);

}  // namespace quorvel
