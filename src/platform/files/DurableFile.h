// Files replaced whole and durably: a reader sees the old text or the new one, and a power cut loses neither.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace quorvel {

/// Writes `bytes` to `target` + ".tmp", flushes it, renames it over `target` and flushes the
/// folder. The temporary file is always made afresh (a stale one is removed first, and a link or
/// anything else in its place is never written through), with permission bits `mode` exactly,
/// or 0666 less the umask when `mode` is nothing. On failure `target` is unchanged.
[[nodiscard]] std::expected<void, std::string> replaceFileDurably(const std::filesystem::path& target, std::string_view bytes,
                                                                  std::optional<mode_t> mode);

/// Creates or truncates `path` and writes `bytes` in one go (no temporary file).
[[nodiscard]] std::expected<void, std::string> writeFilePlain(const std::filesystem::path& path, std::string_view bytes);

/// Reads a whole regular file. Not following a link is the caller's choice (`followLinks`).
[[nodiscard]] std::expected<std::string, std::string> readWholeFile(const std::filesystem::path& path, bool followLinks = true);

/// Flushes a folder's entries to disk (after a rename or a new file); failures are ignored.
void syncFolder(const std::filesystem::path& folder);

/// "<what> <path>: <system error text>".
[[nodiscard]] std::string osError(const std::string& what, const std::filesystem::path& path, int err);

}  // namespace quorvel
