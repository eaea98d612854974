// The host's document and picture commands: boards.json kept whole and durable, the board key apart, pictures by name.
#pragma once

#include "common/Json.h"
#include "host/CredentialStore.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

using PathResult = std::expected<std::filesystem::path, std::string>;

/// The user's folders as the platform determined them at start.
struct HostFolders {
    /// The user's application-data directory (the bundle identifier is joined to it).
    PathResult appDataBase = std::unexpected(std::string("no application-data folder"));
    /// Pictures, Documents, Downloads, in that order.
    std::vector<PathResult> pictureBases;
    std::string bundleIdentifier;
    std::string productName = "Quorvel";
};

/// Picture file name without extension: ASCII letters, digits and "_" kept, anything else "-";
/// "quorvel" when that leaves nothing.
[[nodiscard]] std::string sanitizeFileName(std::string_view text);

/// Runs on the host's serial file queue; not thread-safe by itself.
///
///   FileCommands files(folders, keychain);
///   auto text = files.loadBoards();   // Json string, or null when nothing is stored
class FileCommands {
public:
    using Log = std::function<void(std::string_view)>;

    FileCommands(HostFolders folders, CredentialStore& credentials, Log log);

    [[nodiscard]] PathResult documentPath() const;
    [[nodiscard]] PathResult pictureFolder() const;

    [[nodiscard]] std::expected<Json, std::string> loadBoards();
    [[nodiscard]] std::expected<Json, std::string> saveBoards(const std::string& data);
    [[nodiscard]] std::expected<Json, std::string> savePng(const std::string& fileName, const std::string& dataBase64);

private:
    void keepRejectedCopy(const std::filesystem::path& document, std::string_view why);

    HostFolders folders_;
    CredentialStore& credentials_;
    Log log_;
};

}  // namespace quorvel
