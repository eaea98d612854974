// The host's part of "Save lesson": the lesson file written where the teacher chose, whole or not at all.
#pragma once

#include "core/base/Json.h"

#include <expected>
#include <string>

namespace quorvel {

/// Writes `text` to `path`, an absolute path whose name ends in ".quorvel", in a folder that
/// exists: through "<path>.tmp", flushed and renamed over any file of that name (which keeps its
/// permission bits), so a reader sees the old file or the new one. Answers the path written, or
/// why nothing was (a full disk among the reasons; then an old file of that name is unchanged).
[[nodiscard]] std::expected<Json, std::string> saveLessonFile(const std::string& path, const std::string& text);

}  // namespace quorvel
