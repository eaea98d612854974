// Puts a verified update package in place of the installed program.
#include "platform/host/PackageInstaller.h"

#include "core/update/UpdateTree.h"
#include "platform/files/DurableFile.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <system_error>

namespace quorvel {
namespace fs = std::filesystem;
namespace {

// Unpacks an update archive into a new folder beside the installed program, checks it, flushes it
// to disk and swaps it with the installed tree. installPackage runs these steps in that order, so
// the installed program is not touched until the new tree has passed its checks and been flushed.
// The new folder lies in the same parent so that the swap can be done by renaming. The old program
// is kept under a free name, which the call returns, and removeLeftoverTrees clears away such
// trees separately.
constexpr la_int64_t maxUnpackedBytes = 4LL << 30;

// For trouble on this machine, such as a full disk; faults in the package itself are reported
// through invalidInput.
Error failure(std::string message) { return Error{ErrorKind::fatal, std::move(message)}; }

/// Removes a half-made tree unless told it is in place.
struct Unfinished {
    fs::path path;
    bool keep = false;
    // Runs on every early return of installPackage. The error code keeps a file system failure
    // from throwing out of the destructor.
    ~Unfinished() {
        std::error_code ignored;
        if (!keep && !path.empty()) fs::remove_all(path, ignored);
    }
};

struct ArchiveReader {
    archive* a = archive_read_new();
    ~ArchiveReader() { archive_read_free(a); }
};
struct ArchiveWriter {
    archive* a = archive_write_disk_new();
    ~ArchiveWriter() { archive_write_free(a); }
};

// Hard links are asked about first, because the file type alone does not tell them from plain
// files.
PackageEntryType typeOf(archive_entry* entry) {
    if (archive_entry_hardlink(entry)) return PackageEntryType::HardLink;
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG: return PackageEntryType::File;
    case AE_IFDIR: return PackageEntryType::Folder;
    case AE_IFLNK: return PackageEntryType::Link;
    default: return PackageEntryType::Other;
    }
}

/// "." and "./": the prefix itself, which the new folder already is.
bool isTopFolder(std::string_view path) {
    while (path.starts_with("./")) path.remove_prefix(2);
    // "./" is left empty and "./." is left as ".", so both count as the top folder, while "./bin"
    // leaves "bin" and does not.
    return path.empty() || path == ".";
}

std::string archiveError(archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "unknown error";
}

std::expected<void, Error> unpack(std::string_view package, const fs::path& into) {
    ArchiveReader in;
    archive_read_support_filter_gzip(in.a);
    archive_read_support_format_tar(in.a);
    if (archive_read_open_memory(in.a, package.data(), package.size()) != ARCHIVE_OK)
        return std::unexpected(invalidInput("the update package is not a readable tar.gz archive: " + archiveError(in.a)));
    ArchiveWriter out;
    // Belt and braces beside the entry checks: nothing is written through a link, nor up a "..".
    // Owners are not restored, and permissions are taken only up to 0755 below.
    archive_write_disk_set_options(out.a, ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                              ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    // libarchive names the scratch folder, which is gone by the time anyone reads this.
    const std::string scratch = into.string() + "/";
    auto unpackFailure = [&](const std::string& name) {
        std::string text = archiveError(out.a);
        for (std::size_t at; (at = text.find(scratch)) != std::string::npos;) text.erase(at, scratch.size());
        return std::unexpected(failure("could not unpack " + name + ": " + text));
    };
    la_int64_t unpacked = 0;
    archive_entry* entry = nullptr;
    int status;
    // A warning (a name in another character set, say) is no reason to refuse; the checks below decide.
    while ((status = archive_read_next_header(in.a, &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
        // Copies: the entry's own buffers are replaced below, when it is given its place on disk.
        const char* rawName = archive_entry_pathname(entry);
        if (!rawName) return std::unexpected(invalidInput("the update package has an entry whose name cannot be read"));
        const std::string name = rawName;
        const PackageEntryType type = typeOf(entry);
        if (type == PackageEntryType::Folder && isTopFolder(name)) continue;
        const char* rawTarget = archive_entry_symlink(entry);
        const std::optional<std::string> target = rawTarget ? std::optional<std::string>(rawTarget) : std::nullopt;
        if (auto refusal = packageEntryRefusal(name, type, target ? std::optional<std::string_view>(*target) : std::nullopt))
            return std::unexpected(*refusal);
        unpacked += archive_entry_size(entry);
        if (unpacked > maxUnpackedBytes) return std::unexpected(invalidInput("the update package unpacks to more than 4 GB"));
        // No set-user-id or set-group-id program, nothing others may write.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
        archive_entry_copy_pathname(entry, (into / name).c_str());
        if (archive_write_header(out.a, entry) < ARCHIVE_WARN)
            return unpackFailure(name);
        const void* block;
        size_t size;
        la_int64_t offset;
        int data;
        while ((data = archive_read_data_block(in.a, &block, &size, &offset)) == ARCHIVE_OK)
            if (archive_write_data_block(out.a, block, size, offset) < ARCHIVE_WARN)
                return unpackFailure(name);
        if (data != ARCHIVE_EOF) return std::unexpected(invalidInput("the update package is not a readable tar.gz archive: " + archiveError(in.a)));
        if (archive_write_finish_entry(out.a) < ARCHIVE_WARN)
            return unpackFailure(name);
    }
    if (status != ARCHIVE_EOF) return std::unexpected(invalidInput("the update package is not a readable tar.gz archive: " + archiveError(in.a)));
    if (archive_write_close(out.a) != ARCHIVE_OK) return std::unexpected(failure("could not unpack the update: " + archiveError(out.a)));
    return {};
}

/// The links, as the file system resolves them (through other links too), all stay in the tree:
/// the entry check reads each link's text alone.
std::expected<void, Error> linksStayInside(const fs::path& root) {
    std::error_code ec;
    // The link targets below come out fully resolved, so the root must be too; otherwise a link in
    // the path to the root would make every target look outside.
    const fs::path base = fs::canonical(root, ec);
    if (ec) return std::unexpected(failure("could not read the unpacked update: " + ec.message()));
    // The iterator does not enter folders through links, so the walk itself stays in the tree. An
    // error ends the loop and is reported after it.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_symlink(ec)) continue;
        const fs::path resolved = fs::weakly_canonical(it->path(), ec);
        // With base /opt/q, a target /opt/q/lib/a becomes lib/a and passes, while /opt/x becomes
        // ../x, whose first part ".." is refused. A target that cannot be resolved is refused as
        // well.
        const fs::path inside = resolved.lexically_relative(base);
        if (ec || inside.empty() || *inside.begin() == "..")
            return std::unexpected(invalidInput("the update package has a link leading out of its folder: " +
                                                it->path().lexically_relative(root).string()));
    }
    if (ec) return std::unexpected(failure("could not read the unpacked update: " + ec.message()));
    return {};
}

// Only gathers facts for checkUnpackedTree: a missing program or version file is no error here and
// leaves the fields as they were initialised. stat follows links, so a linked program is judged by
// its target.
UnpackedTree look(const fs::path& root) {
    UnpackedTree tree;
    struct stat st {};
    if (::stat((root / "bin/quorvel").c_str(), &st) == 0) {
        tree.programIsFile = S_ISREG(st.st_mode);
        tree.programIsExecutable = (st.st_mode & S_IXUSR) != 0;
    }
    if (auto text = readWholeFile(root / "share/quorvel/version")) tree.versionText = std::move(*text);
    return tree;
}

/// Flushes every file and folder of the tree, so that a power cut after the swap finds it whole.
std::expected<void, Error> flushTree(const fs::path& root) {
    auto flush = [](const fs::path& path) -> std::expected<void, Error> {
        // O_NONBLOCK keeps the open from hanging on a pipe. A read-only descriptor is enough for
        // fsync, which lets the same code serve files and folders.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return std::unexpected(failure(osError("could not open", path, errno)));
        const int result = ::fsync(fd);
        // Saved at once, because close may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (result != 0) return std::unexpected(failure(osError("could not flush", path, err)));
        return {};
    };
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // A link has no contents of its own to flush, and O_NOFOLLOW would make opening it fail.
        if (it->is_symlink(ec)) continue;
        if (auto done = flush(it->path()); !done) return done;
    }
    if (ec) return std::unexpected(failure("could not read the unpacked update: " + ec.message()));
    // The iterator does not yield the root itself, so it is flushed separately, last.
    return flush(root);
}

// Uses lstat so that a dangling link counts as taken. An error other than ENOENT counts too, since
// the name is then not known to be free.
bool taken(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

/// Puts `incoming` where `prefix` is and `prefix` at `aside`. An exchange leaves no moment without
/// a program in place; file systems that cannot exchange get two renames.
std::expected<void, Error> swap(const fs::path& prefix, const fs::path& incoming, const fs::path& aside) {
    if (::renameat2(AT_FDCWD, incoming.c_str(), AT_FDCWD, prefix.c_str(), RENAME_EXCHANGE) == 0) {
        // After the exchange the old program lies at incoming. NOREPLACE makes the move fail if
        // something has appeared at aside since the name was chosen.
        if (::renameat2(AT_FDCWD, incoming.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return {};
        // The exchange back must come before the return: the caller then deletes what lies at
        // incoming, which at this point is the old program.
        const int err = errno;
        ::renameat2(AT_FDCWD, incoming.c_str(), AT_FDCWD, prefix.c_str(), RENAME_EXCHANGE);
        return std::unexpected(failure(osError("could not move the old program to", aside, err)));
    }
    // These three codes say that the exchange is not supported here; any other, such as EACCES,
    // would stop plain renames as well.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return std::unexpected(failure(osError("could not replace", prefix, errno)));
    if (::renameat2(AT_FDCWD, prefix.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0)
        return std::unexpected(failure(osError("could not move the old program to", aside, errno)));
    // Between the two renames no program is at prefix, so a failure here moves the old one back.
    if (::rename(incoming.c_str(), prefix.c_str()) != 0) {
        const int err = errno;
        ::rename(aside.c_str(), prefix.c_str());
        return std::unexpected(failure(osError("could not replace", prefix, err)));
    }
    return {};
}

}  // namespace

std::optional<fs::path> installPrefixOf(const fs::path& programFolder) {
    const fs::path folder = programFolder.lexically_normal();
    // A trailing slash leaves an empty file name: "/opt/q/bin/" is first cut to "/opt/q/bin",
    // which gives the prefix "/opt/q". Without a version file under that prefix, the folder is not
    // taken for an installation.
    const fs::path bin = folder.filename().empty() ? folder.parent_path() : folder;
    if (bin.filename() != "bin") return std::nullopt;
    const fs::path prefix = bin.parent_path();
    std::error_code ec;
    if (!fs::is_regular_file(prefix / "share/quorvel/version", ec)) return std::nullopt;
    return prefix;
}

std::optional<std::string> selfUpdateRefusal(const fs::path& prefix) {
    const std::string managed = "updates come from the package manager for " + prefix.string();
    // Even root, who could write there, must leave the package manager's files to it.
    if (prefix == "/usr" || prefix == "/") return managed;
    // The parent must be writable too, because the new tree is made there and the renames change
    // its entries.
    if (::access(prefix.c_str(), W_OK) != 0 || ::access(prefix.parent_path().c_str(), W_OK) != 0) return managed;
    return std::nullopt;
}

// The prefix must not end in a slash, or its file name would be empty; installPrefixOf returns it
// in the right form.
std::expected<fs::path, Error> installPackage(const fs::path& prefix, std::string_view package, std::string_view version) {
    const fs::path parent = prefix.parent_path();
    const std::string name = prefix.filename().string();
    struct stat old {};
    if (::stat(prefix.c_str(), &old) != 0) return std::unexpected(failure(osError("could not find the installed program in", prefix, errno)));
    if (!S_ISDIR(old.st_mode)) return std::unexpected(failure(osError("could not find the installed program in", prefix, ENOTDIR)));

    std::string stem = (parent / (incomingTreeStem(name) + "XXXXXX")).string();
    // mkdtemp replaces the XXXXXX in place, so stem holds the real folder name afterwards.
    if (!::mkdtemp(stem.data())) return std::unexpected(failure(osError("could not make a folder beside", prefix, errno)));
    Unfinished incoming{stem};

    if (auto done = unpack(package, incoming.path); !done) return std::unexpected(done.error());
    if (auto done = linksStayInside(incoming.path); !done) return std::unexpected(done.error());
    if (auto done = checkUnpackedTree(look(incoming.path), version); !done) return std::unexpected(done.error());
    // mkdtemp makes the folder with mode 0700, which would shut other users out of the program.
    // The old folder's mode is taken over without write access for others: 0775 becomes 0755.
    if (::chmod(incoming.path.c_str(), old.st_mode & 0755) != 0)
        return std::unexpected(failure(osError("could not set the permissions of", incoming.path, errno)));
    if (auto done = flushTree(incoming.path); !done) return std::unexpected(done.error());

    fs::path aside;
    // The empty path lets the first pass through without a look at the disk. If the names for 1
    // and 2 are taken, the loop ends with the name for 3.
    for (unsigned n = 1; aside.empty() || taken(aside); ++n) aside = parent / previousTreeName(name, n);
    if (auto done = swap(prefix, incoming.path, aside); !done) return std::unexpected(done.error());
    incoming.keep = true;
    // The renames changed entries of the parent, so that is the folder to sync.
    syncFolder(parent);
    return aside;
}

void removeLeftoverTrees(const fs::path& prefix) {
    const std::string name = prefix.filename().string();
    std::error_code ec;
    for (auto it = fs::directory_iterator(prefix.parent_path(), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Links and plain files are left alone even when their name matches. A tree that cannot be
        // removed is passed over without an error.
        if (!isLeftoverTree(it->path().filename().string(), name) || it->is_symlink(ec) || !it->is_directory(ec)) continue;
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

}  // namespace quorvel
