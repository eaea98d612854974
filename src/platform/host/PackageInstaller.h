// Puts a verified update package in place of the installed program: unpack beside it, check, flush, swap by rename.
#pragma once

#include "core/base/Error.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

namespace quorvel {

/// The installation prefix of a program run from `programFolder` (the folder of the executable):
/// the folder above it when it is a `bin` folder beside `share/quorvel/version`; nothing for a
/// program run from anywhere else (a build folder), which never replaces itself.
[[nodiscard]] std::optional<std::filesystem::path> installPrefixOf(const std::filesystem::path& programFolder);

/// Why the program in `prefix` must not replace itself, or nothing when it may: an installation
/// under a system package manager (/usr, or a prefix the user may not change) updates through it.
[[nodiscard]] std::optional<std::string> selfUpdateRefusal(const std::filesystem::path& prefix);

///   auto aside = installPackage("/opt/quorvel", packageBytes, "0.4.1");   // signature checked before
///
/// Unpacks the gzip'ed tar `package` into a new folder beside `prefix`, refusing any entry that is
/// not a file, folder or link staying inside it; checks that the tree is a whole installation of
/// `version`; flushes it to disk and swaps it with `prefix` by rename. Answers where the replaced
/// tree now lies ("<prefix>.previous-<n>"). On any failure the disk is as it was before the call.
[[nodiscard]] std::expected<std::filesystem::path, Error> installPackage(const std::filesystem::path& prefix, std::string_view package,
                                                                         std::string_view version);

/// Removes the trees earlier updates left beside `prefix` (replaced ones, and unpackings an ended
/// process never finished). Nothing else beside it is touched.
void removeLeftoverTrees(const std::filesystem::path& prefix);

}  // namespace quorvel
