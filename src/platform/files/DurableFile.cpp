// Files replaced whole and durably.
#include "platform/files/DurableFile.h"

#include "core/base/JsonSimd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quorvel {
namespace {

std::expected<void, std::string> writeAll(int fd, std::string_view bytes, const fs::path& path) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(osError("could not write", path, errno));
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

std::expected<void, std::string> finish(int fd, std::expected<void, std::string> written, const fs::path& path, bool durable) {
    if (written && durable && ::fsync(fd) != 0) written = std::unexpected(osError("could not flush", path, errno));
    if (::close(fd) != 0 && written) written = std::unexpected(osError("could not close", path, errno));
    return written;
}

}  // namespace

std::string osError(const std::string& what, const fs::path& path, int err) {
    return what + " " + path.string() + ": " + std::strerror(err);
}

void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::expected<void, std::string> replaceFileDurably(const fs::path& target, std::string_view bytes, std::optional<mode_t> mode) {
    fs::path temporary = target;
    temporary += ".tmp";
    // Whatever an interrupted save, or anyone else, left under the temporary name is not ours to
    // write into: a link there would carry the notes out of the data folder.
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT && errno != EISDIR && errno != EPERM)
        return std::unexpected(osError("could not remove", temporary, errno));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode.value_or(0666));
    if (fd < 0) return std::unexpected(osError("could not create", temporary, errno));
    std::expected<void, std::string> written;
    if (mode && ::fchmod(fd, *mode) != 0) written = std::unexpected(osError("could not set the permissions of", temporary, errno));
    if (written) written = writeAll(fd, bytes, temporary);
    written = finish(fd, std::move(written), temporary, true);
    if (!written) {
        // A half-written file would hold the last free space of a full disk until the next try.
        ::unlink(temporary.c_str());
        return written;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) return std::unexpected(osError("could not replace", target, errno));
    syncFolder(target.parent_path());
    return {};
}

std::expected<void, std::string> writeFilePlain(const fs::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(osError("could not open", path, errno));
    return finish(fd, writeAll(fd, bytes, path), path, false);
}

std::expected<std::string, std::string> readWholeFile(const fs::path& path, bool followLinks) {
    // Non-blocking open: a FIFO under the name must not hang the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) return std::unexpected(osError("could not read", path, errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : (errno ? errno : EINVAL);
        ::close(fd);
        return std::unexpected(osError("could not read", path, err));
    }
    std::string text;
    // Room for the JSON parser's padding, so that the document is parsed where it was read.
    text.reserve(static_cast<size_t>(st.st_size) + jsonPadding);
    text.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    for (;;) {
        if (done == text.size()) text.resize(text.size() + 65536);  // the file grew meanwhile
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return std::unexpected(osError("could not read", path, err));
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    text.resize(done);
    return text;
}

}  // namespace quorvel
