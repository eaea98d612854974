// The host's document and picture commands.
#include "platform/files/FileCommands.h"

#include "core/base/Base64.h"
#include "core/base/JsonSimd.h"
#include "platform/files/BoardKeyText.h"
#include "platform/files/DurableFile.h"
#include "core/model/StoredDocumentCheck.h"
#include "core/model/StoredReading.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace quorvel {
namespace {

std::expected<void, std::string> ensureFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);  // mode 0777 before the umask
    if (ec) return std::unexpected("could not create folder " + folder.string() + ": " + ec.message());
    return {};
}

bool hasField(const JsonObject& object, std::string_view key) {
    return std::ranges::any_of(object, [key](const auto& field) { return field.first == key; });
}

}  // namespace

std::string sanitizeFileName(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte: the character already became "-"
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        out += keep ? ch : '-';
    }
    return out.empty() ? std::string("quorvel") : out;
}

PathResult dataFolder(const HostFolders& folders) {
    if (!folders.appDataBase) return std::unexpected(folders.appDataBase.error());
    return *folders.appDataBase / folders.bundleIdentifier;
}

FileCommands::FileCommands(HostFolders folders, BoardKeyKeeper& keys, Log log)
    : folders_(std::move(folders)), keys_(keys), log_(std::move(log)) {}

PathResult FileCommands::documentPath() const {
    auto folder = dataFolder(folders_);
    if (!folder) return folder;
    if (auto made = ensureFolder(*folder); !made) return std::unexpected(made.error());
    return *folder / "boards.json";
}

PathResult FileCommands::pictureFolder() const {
    std::vector<PathResult> bases = folders_.pictureBases;
    bases.push_back(dataFolder(folders_));
    std::string lastError = "no folder for pictures";
    for (const auto& base : bases) {
        if (base && !base->empty()) return *base / folders_.productName;
        if (!base) lastError = base.error();
    }
    return std::unexpected(lastError);
}

bool FileCommands::keepAside(const fs::path& document, std::string_view why, bool move) {
    // Under a name no later one overwrites: the board starts afresh and its first save
    // replaces the document, so what was there must be kept first.
    const std::string suffix = move ? ".unreadable" : ".rejected";
    fs::path aside = document;
    aside += suffix;
    std::error_code ec;
    struct stat st {};
    for (int n = 2; ::lstat(aside.c_str(), &st) == 0 || errno != ENOENT; ++n) {
        if (n > 1000) {
            log_("could not keep the stored document aside: no free name");
            return false;
        }
        aside = document;
        aside += suffix + "-" + std::to_string(n);
    }
    if (move) fs::rename(document, aside, ec);
    else fs::copy_file(document, aside, ec);
    if (ec) {
        log_("could not keep the stored document (" + std::string(why) + ") aside: " + ec.message());
        return false;
    }
    syncFolder(aside.parent_path());
    log_("kept the stored document (" + std::string(why) + ") as " + aside.string());
    return true;
}

std::optional<std::string> FileCommands::guardError(const fs::path& document) {
    if (!guard_) return std::nullopt;
    // Whatever kept it from being read or moved may have passed (a permission put right).
    struct stat st {};
    const bool gone = ::lstat(document.c_str(), &st) != 0 && errno == ENOENT;
    if (gone || keepAside(document, *guard_, true)) {
        guard_.reset();
        return std::nullopt;
    }
    return document.string() + " could not be read and is not replaced (" + *guard_ + ")";
}

std::expected<Json, std::string> FileCommands::loadBoards() {
    auto path = documentPath();
    if (!path) return std::unexpected(path.error());
    struct stat st {};
    if (::lstat(path->c_str(), &st) != 0) return Json();
    auto text = readWholeFile(*path);
    if (!text) {
        // A document that exists but cannot be read is never replaced by the default one.
        if (keepAside(*path, text.error(), true)) return std::unexpected(text.error() + "; the file was kept aside");
        guard_ = text.error();
        return std::unexpected(text.error() + "; nothing will be saved over it");
    }
    if (!simdjson::validate_utf8(text->data(), text->size())) {
        if (!keepAside(*path, "not UTF-8", false)) guard_ = "not UTF-8, and no copy could be kept";
        return std::unexpected(path->string() + " is not valid UTF-8 text");
    }
    if (text->empty()) return Json(std::string());

    // Read into the model here, once: the board takes the document with the text and reads it no more.
    DocumentPtr doc = acceptStoredPaddedDocument(*text);
    if (!doc) {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        const char* why = parseText(parser, *text, root) ? "not JSON" : "not a board document";
        if (!keepAside(*path, why, false)) guard_ = std::string(why) + ", and no copy could be kept";
        return Json(textWithReading(std::move(*text), {}));
    }
    DocumentPtr filed = doc;
    if (doc->board && doc->board->key) {
        // A file that still holds the key differs from what a save leaves: it is saved, and the key moves.
        auto without = std::make_shared<BoardDocument>(*doc);
        without->board->key.reset();
        filed = std::move(without);
    } else if (doc->board && !hasField(doc->board->extra, "key")) {
        // A keyring that is slow to answer must not hold the board back: without an answer in
        // time the document goes without its key, and the board asks for it with board_key.
        if (const auto stored = keys_.storedKey(keyWaitAtLoad); stored.key) {
            auto keyed = std::make_shared<BoardDocument>(*doc);
            keyed->board->key = *stored.key;
            doc = std::move(keyed);
        }
    }
    // The board leaves out the save of a document the file already holds as written; what that
    // save would tell the keeper is told now (a save that does happen tells it again, to no effect).
    if (doc->board || hasField(doc->extra, "board")) keys_.recheck();
    else keys_.forget();
    return Json(textWithReading(std::move(*text), {std::move(doc), std::move(filed)}));
}

std::expected<Json, std::string> FileCommands::saveBoards(const std::string& data) {
    BoardKeyText split = splitBoardKey(data);
    if (split.error) return std::unexpected("invalid JSON: " + std::string(simdjson::error_message(split.error)));
    auto path = documentPath();
    if (!path) return std::unexpected(path.error());
    if (auto refused = guardError(*path)) return std::unexpected(*refused);

    if (!split.board) keys_.forget();
    else if (split.key) keys_.keep(std::move(*split.key));
    else keys_.recheck();
    // The key goes to the keeper, never into the file; the notes never wait for it.
    const std::string_view text = split.filed ? std::string_view(*split.filed) : std::string_view(data);

    struct stat st {};
    std::optional<mode_t> mode;
    if (::stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
    if (auto written = replaceFileDurably(*path, text, mode); !written) return std::unexpected(written.error());
    return Json();
}

std::expected<Json, std::string> FileCommands::boardKey() {
    auto key = keys_.awaitStoredKey();
    if (!key) return std::unexpected(key.error());
    return *key ? Json(**key) : Json();
}

std::expected<Json, std::string> FileCommands::askForKeyring() {
    keys_.askForKeyring();
    return Json();
}

std::expected<Json, std::string> FileCommands::savePng(const std::string& fileName, const std::string& dataBase64) {
    // The folder comes first, so a bad picture still leaves it made, as the board expects.
    auto folder = pictureFolder();
    if (!folder) return std::unexpected(folder.error());
    if (auto made = ensureFolder(*folder); !made) return std::unexpected(made.error());
    auto bytes = decodeBase64Strict(dataBase64);
    if (!bytes) return std::unexpected(bytes.error());
    return writePicture(fileName, ".png", *bytes);
}

std::expected<Json, std::string> FileCommands::savePngBytes(const std::string& fileName, const std::string& png) {
    return writePicture(fileName, ".png", png);
}

std::expected<Json, std::string> FileCommands::savePdfBytes(const std::string& fileName, const std::string& pdf) {
    return writePicture(fileName, ".pdf", pdf);
}

std::expected<Json, std::string> FileCommands::writePicture(const std::string& fileName, std::string_view extension, std::string_view bytes) {
    auto folder = pictureFolder();
    if (!folder) return std::unexpected(folder.error());
    if (auto made = ensureFolder(*folder); !made) return std::unexpected(made.error());
    const fs::path target = *folder / (sanitizeFileName(fileName) + std::string(extension));
    if (auto written = writeFilePlain(target, bytes); !written) return std::unexpected(written.error());
    std::error_code ec;
    fs::path absolute = fs::absolute(target, ec);
    return Json((ec ? target : absolute).string());
}

}  // namespace quorvel
