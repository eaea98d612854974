// A lesson file brought onto the board: its notes read as a stored document is, its pictures checked as inserted ones are.
#pragma once

#include "core/base/Expected.h"
#include "core/model/Document.h"

#include <QString>

#include <string>

namespace quorvel {

/// The notes of the lesson file at `path`, or why there are none: "<name> is not a Quorvel
/// lesson" for a file that is not one (damaged, cut off, another kind of file, or a picture in it
/// that does not read as a picture). Each picture is decoded as an inserted picture is, by its
/// content and within the same size limits; a PNG or JPEG that needs no change keeps its bytes,
/// any other is stored again as an inserted one would be. The notes keep their stored ids.
[[nodiscard]] Expected<PageList, std::string> lessonFromFile(const QString& path);

/// The same for the file's text, `name` naming it in the messages.
[[nodiscard]] Expected<PageList, std::string> lessonFromText(const std::string& text, const std::string& name);

}  // namespace quorvel
