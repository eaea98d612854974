// The host's document and picture commands: boards.json kept whole and durable, the board key apart, pictures by name.
#pragma once

#include "core/base/Json.h"
#include "platform/files/BoardKeyKeeper.h"

#include <chrono>
#include <expected>
#include <optional>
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

/// The application-data folder (base joined with the bundle identifier), not yet created.
[[nodiscard]] PathResult dataFolder(const HostFolders& folders);

/// Picture file name without extension: ASCII letters, digits and "_" kept, anything else "-";
/// "quorvel" when that leaves nothing.
[[nodiscard]] std::string sanitizeFileName(std::string_view text);

/// Runs on the host's serial file queue; not thread-safe by itself.
///
///   FileCommands files(folders, keys, log);
///   auto text = files.loadBoards();   // Json string, or null when nothing is stored
class FileCommands {
public:
    using Log = std::function<void(std::string_view)>;

    FileCommands(HostFolders folders, BoardKeyKeeper& keys, Log log);

    /// How long a load waits for the credential store before it answers without the key (the
    /// board asks for the key again with `board_key`).
    static constexpr std::chrono::milliseconds keyWaitAtLoad{1000};

    [[nodiscard]] PathResult documentPath() const;
    [[nodiscard]] PathResult pictureFolder() const;

    [[nodiscard]] std::expected<Json, std::string> loadBoards();
    [[nodiscard]] std::expected<Json, std::string> saveBoards(const std::string& data);
    [[nodiscard]] std::expected<Json, std::string> savePng(const std::string& fileName, const std::string& dataBase64);
    /// The same with the file's bytes as they are: the board's own export, which has them at hand.
    [[nodiscard]] std::expected<Json, std::string> savePngBytes(const std::string& fileName, const std::string& png);
    /// The lesson as a PDF, "<name>.pdf" in the same folder as the pictures; answers its absolute path.
    [[nodiscard]] std::expected<Json, std::string> savePdfBytes(const std::string& fileName, const std::string& pdf);
    /// The stored board key once the credential store answered (however long that takes), or null.
    /// Safe beside the other commands: it touches only the keeper.
    [[nodiscard]] std::expected<Json, std::string> boardKey();
    /// The teacher linked the board: a keyring that can be used only through the system's prompt
    /// shows it now (once a run). Answers null at once; the key moves when the keyring opens.
    [[nodiscard]] std::expected<Json, std::string> askForKeyring();

private:
    /// `bytes` as "<sanitized name><extension>" in the picture folder, made if need be.
    [[nodiscard]] std::expected<Json, std::string> writePicture(const std::string& fileName, std::string_view extension,
                                                              std::string_view bytes);
    /// Keeps the document under a free name beside it: a copy, or the file itself moved. False
    /// when that failed; then nothing may be saved over it.
    bool keepAside(const std::filesystem::path& document, std::string_view why, bool move);
    /// Nothing when saving may replace the document; else why not.
    std::optional<std::string> guardError(const std::filesystem::path& document);

    HostFolders folders_;
    BoardKeyKeeper& keys_;
    Log log_;
    /// Set when a stored document could be neither read nor kept aside: it must not be replaced.
    std::optional<std::string> guard_;
};

}  // namespace quorvel
