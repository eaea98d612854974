// What an unpacked update package must be before it may replace the running program, and the names of the trees beside it.
#pragma once

#include "core/base/Error.h"
#include "core/base/Expected.h"

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

enum class PackageEntryType { File, Folder, Link, HardLink, Other };

/// Why a package entry must not be unpacked, or nothing when it may: only files, folders and
/// links that stay inside the tree, each on a relative path without "..".
[[nodiscard]] std::optional<Error> packageEntryRefusal(std::string_view path, PackageEntryType type,
                                                       std::optional<std::string_view> linkTarget = std::nullopt);

/// What an unpacked tree holds where the program looks.
struct UnpackedTree {
    bool programIsFile = false;        ///< bin/quorvel is a regular file
    bool programIsExecutable = false;  ///< … that its owner may run
    std::optional<std::string> versionText;  ///< share/quorvel/version, when readable
};

/// Whether `tree` is a whole installation of `offered`: the program is there and runnable, and the
/// version file names `offered` (an older signed package offered as new is refused here).
[[nodiscard]] Expected<void, Error> checkUnpackedTree(const UnpackedTree& tree, std::string_view offered);

/// The name the replaced tree gets beside the new one: "<prefix name>.previous-<n>".
[[nodiscard]] std::string previousTreeName(std::string_view prefixName, unsigned n);
/// The prefix of the names an unpacking gets while it is not in place yet.
[[nodiscard]] std::string incomingTreeStem(std::string_view prefixName);
/// Whether `name`, beside the prefix, is a replaced tree or an unpacking left by an update: the
/// only folders the program removes on its own.
[[nodiscard]] bool isLeftoverTree(std::string_view name, std::string_view prefixName);

}  // namespace quorvel
