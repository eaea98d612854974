// What an update manifest offers this board, where updates may come from, and which package entries are safe.
#pragma once

#include "core/base/Error.h"
#include "core/base/Expected.h"

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

/// A newer release for this platform, as the manifest describes it.
struct Release {
    std::string version;
    std::optional<std::string> notes;
    std::string url;
    /// The `.minisig` file's text (the manifest holds its Base64).
    std::string signature;
};

/// The manifest's name for the platform this program was built for: "linux-x86_64" or "linux-aarch64".
[[nodiscard]] std::string_view thisUpdatePlatform();

/// Reads the manifest `text` for `platform` ("linux-x86_64"): nothing when its version is not
/// newer than `running`; an error when it cannot be read, has no entry for the platform, or the
/// entry's package is not on https.
[[nodiscard]] Expected<std::optional<Release>, Error> readUpdateManifest(std::string_view text, std::string_view platform,
                                                                                  std::string_view running);

/// Whether `host` (lower case, as a URL parser leaves it) lies in the maker's domain `suffix`
/// (".velko.app"): it ends with the suffix and has a label before it; an IP address never does.
[[nodiscard]] bool isUpdateHost(std::string_view host, std::string_view suffix);

/// Whether a package entry stays inside the tree it is extracted into: a relative path without
/// ".." parts; a link only when its target, taken from the entry's folder, stays inside too.
[[nodiscard]] bool isSafeEntry(std::string_view path, std::optional<std::string_view> linkTarget = std::nullopt);

}  // namespace quorvel
