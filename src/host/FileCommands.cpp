// The host's document and picture commands.
#include "host/FileCommands.h"

#include "common/Base64.h"
#include "common/JsonSimd.h"
#include "ui/document/StoredDocumentCheck.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quorvel {
namespace {

std::string osError(const std::string& what, const fs::path& path, int err) {
    return what + " " + path.string() + ": " + std::strerror(err);
}

std::expected<void, std::string> ensureFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);  // mode 0777 before the umask
    if (ec) return std::unexpected("could not create folder " + folder.string() + ": " + ec.message());
    return {};
}

std::expected<void, std::string> writeAll(int fd, std::string_view bytes, const fs::path& path) {
    while (!bytes.empty()) {
        // One call may take fewer bytes than it was given; the loop goes on with the rest.
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // A signal came before anything was written, so the same bytes are tried again.
            if (errno == EINTR) continue;
            return std::unexpected(osError("could not write", path, errno));
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

/// Creates or truncates `path` and writes `bytes`; with `durable`, the data reach the disk before
/// this returns (a classroom TV is often switched off at the wall).
std::expected<void, std::string> writeFile(const fs::path& path, std::string_view bytes, bool durable) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(osError("could not open", path, errno));
    auto written = writeAll(fd, bytes, path);
    // Flushed only after a complete write, so the first failure is the one reported.
    if (written && durable && ::fsync(fd) != 0) written = std::unexpected(osError("could not flush", path, errno));
    // The descriptor is closed whatever happened before, but a failure here never hides an earlier
    // one.
    if (::close(fd) != 0 && written) written = std::unexpected(osError("could not close", path, errno));
    return written;
}

// Flushes the folder itself, because a new or renamed file's entry is kept there and not in the
// file. Failures are ignored: the callers have already put the file in place.
void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::expected<std::string, std::string> readFile(const fs::path& path) {
    std::error_code error;
    // On Linux a folder can be opened like a file and fails only later, so it is turned away first
    // with a fitting error.
    if (fs::is_directory(path, error)) return std::unexpected(osError("could not read", path, EISDIR));
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(osError("could not read", path, errno));
    std::string text;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    in.seekg(0, std::ios::beg);
    // Streams need not set errno, so a general input/output error stands in when it is zero.
    if (size < 0) return std::unexpected(osError("could not read", path, errno ? errno : EIO));
    if (size > 0) text.resize(static_cast<size_t>(size));
    if (size > 0 && !in.read(text.data(), size)) return std::unexpected(osError("could not read", path, errno ? errno : EIO));
    return text;
}

/// The document as compact JSON with `board` → `key` set to `key`, or removed when `key` is null.
/// Written straight from the parser's tape: a large document never becomes a value tree here.
std::string rewriteBoardKey(simdjson::dom::element root, const std::string* key) {
    std::string out;
    out.reserve(4096);
    out += '{';
    bool first = true;
    for (auto field : objectOf(root)) {
        writeJsonKey(field.key, out, first);
        // Every other field, and a board that is not an object, is copied as it is and in its old
        // order.
        if (field.key != "board" || !field.value.is_object()) {
            writeElement(field.value, out);
            continue;
        }
        const Json board = jsonFromElement(field.value);  // small: the link alone
        writeJson(key ? withKey(withoutKey(board, "key"), "key", Json(*key)) : withoutKey(board, "key"), out);
    }
    out += '}';
    return out;
}

}  // namespace

// Each character outside the kept set becomes one "-", however many bytes it has in UTF-8: "Größe
// 2" gives "Gr--e-2". Dots and slashes are replaced too, so the name cannot lead into another
// folder.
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

FileCommands::FileCommands(HostFolders folders, CredentialStore& credentials, Log log)
    : folders_(std::move(folders)), credentials_(credentials), log_(std::move(log)) {}

PathResult FileCommands::documentPath() const {
    if (!folders_.appDataBase) return std::unexpected(folders_.appDataBase.error());
    const fs::path folder = *folders_.appDataBase / folders_.bundleIdentifier;
    // The folder is made here, also on a load, so saveBoards can create its temporary file without
    // a further step.
    if (auto made = ensureFolder(folder); !made) return std::unexpected(made.error());
    return folder / "boards.json";
}

PathResult FileCommands::pictureFolder() const {
    std::vector<PathResult> bases = folders_.pictureBases;
    // The application-data folder is the last resort, after all picture bases. Its error is added
    // to the list too, so that it can become the reported one.
    if (folders_.appDataBase) bases.emplace_back(*folders_.appDataBase / folders_.bundleIdentifier);
    else bases.emplace_back(std::unexpected(folders_.appDataBase.error()));
    std::string lastError = "no folder for pictures";
    for (const auto& base : bases) {
        // The first usable base wins, and an empty path counts as unusable. The folder is only
        // named here; savePng creates it.
        if (base && !base->empty()) return *base / folders_.productName;
        if (!base) lastError = base.error();
    }
    return std::unexpected(lastError);
}

void FileCommands::keepRejectedCopy(const fs::path& document, std::string_view why) {
    // The board falls back to a new document and its first autosave replaces this file:
    // keep what was there, under a name no later rejection overwrites.
    fs::path copy = document;
    copy += ".rejected";
    std::error_code ec;
    // A name that cannot be tested counts as taken. The names run ".rejected", ".rejected-2" and
    // so on to ".rejected-1000", then the copy is given up.
    for (int n = 2; fs::exists(copy, ec) || ec; ++n) {
        if (n > 1000) {
            log_("could not keep a copy of the rejected document: no free name");
            return;
        }
        copy = document;
        copy += ".rejected-" + std::to_string(n);
    }
    fs::copy_file(document, copy, ec);
    if (ec) {
        log_("could not keep a copy of the rejected document: " + ec.message());
        return;
    }
    syncFolder(copy.parent_path());
    log_("kept the stored document (" + std::string(why) + ") as " + copy.string());
}

std::expected<Json, std::string> FileCommands::loadBoards() {
    auto path = documentPath();
    if (!path) return std::unexpected(path.error());
    struct stat st {};
    // Null tells the caller that nothing is stored, unlike the empty string returned below for an
    // empty file.
    if (::stat(path->c_str(), &st) != 0) return Json();
    auto text = readFile(*path);
    if (!text) return std::unexpected(text.error());
    if (!simdjson::validate_utf8(text->data(), text->size())) {
        keepRejectedCopy(*path, "not UTF-8");
        return std::unexpected(path->string() + " is not valid UTF-8 text");
    }
    if (text->empty()) return Json(std::string());

    simdjson::dom::parser parser;
    simdjson::dom::element root;
    const bool parsed = !parseText(parser, *text, root);
    if (!parsed || !isAcceptableStoredElement(root)) {
        keepRejectedCopy(*path, parsed ? "not a board document" : "not JSON");
        // The text goes back unchanged although it was rejected, so the caller receives what was
        // stored; the copy has been made by then.
        return Json(std::move(*text));
    }
    simdjson::dom::element board;
    // The store is asked only when the board has no key of its own, so a key still in the file
    // takes precedence and a document without a board never touches the keyring.
    if (!objectOf(root).at_key("board").get(board) && board.is_object() && objectOf(board).at_key("key").error()) {
        auto secret = credentials_.read();
        if (!secret) {
            // A store that fails costs only the key: the document is still returned, without it.
            log_("credential store: " + secret.error());
        } else if (*secret) {
            *text = rewriteBoardKey(root, &**secret);
        }
    }
    return Json(std::move(*text));
}

std::expected<Json, std::string> FileCommands::saveBoards(const std::string& data) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // Parsed before anything is touched, so invalid text changes neither the file nor the
    // credential store.
    if (auto error = parseText(parser, data, root))
        return std::unexpected("invalid JSON: " + std::string(simdjson::error_message(error)));
    auto path = documentPath();
    if (!path) return std::unexpected(path.error());

    std::string rewritten;
    std::string_view text = data;
    simdjson::dom::element board, key;
    const bool hasBoard = root.is_object() && !objectOf(root).at_key("board").get(board);
    if (hasBoard && board.is_object() && !objectOf(board).at_key("key").get(key) && key.is_string()) {
        // A refusing keyring must not cost the teacher's notes: write them without the key.
        if (auto stored = credentials_.write(std::string(key.get_string().value_unsafe())); !stored)
            log_("credential store: " + stored.error() + " (the board key was not kept)");
        // The key leaves the text whether or not the store took it, so it is not written to
        // boards.json on this path.
        rewritten = rewriteBoardKey(root, nullptr);
        text = rewritten;
    } else if (!hasBoard) {
        // A document without a board needs no key, so the entry is removed. A board that merely
        // lacks a key leaves the entry alone, and loadBoards can put it back.
        if (auto removed = credentials_.remove(); !removed) log_("credential store: " + removed.error());
    }

    fs::path temporary = *path;
    // Gives "boards.json.tmp" in the same folder, hence on the same file system, which the rename
    // below needs.
    temporary.replace_extension("json.tmp");
    // The new content is on the disk before it takes the old name; with the rename first, a power
    // cut could leave an incomplete boards.json.
    if (auto written = writeFile(temporary, text, true); !written) return std::unexpected(written.error());
    std::error_code ec;
    fs::rename(temporary, *path, ec);
    if (ec) return std::unexpected("could not replace " + path->string() + ": " + ec.message());
    // Makes the rename itself last through a power cut.
    syncFolder(path->parent_path());
    return Json();
}

std::expected<Json, std::string> FileCommands::savePng(const std::string& fileName, const std::string& dataBase64) {
    auto folder = pictureFolder();
    if (!folder) return std::unexpected(folder.error());
    if (auto made = ensureFolder(*folder); !made) return std::unexpected(made.error());
    const fs::path target = *folder / (sanitizeFileName(fileName) + ".png");
    // Decoded before the target is opened, so bad input does not truncate an existing picture. A
    // good one replaces a picture of the same name.
    auto bytes = decodeBase64Strict(dataBase64);
    if (!bytes) return std::unexpected(bytes.error());
    if (auto written = writeFile(target, *bytes, false); !written) return std::unexpected(written.error());
    std::error_code ec;
    // If no absolute path can be formed, the picture is still saved and the path is returned as it
    // was built.
    fs::path absolute = fs::absolute(target, ec);
    return Json((ec ? target : absolute).string());
}

}  // namespace quorvel
