// Fuzz target: whatever a package holds, installing it writes only into the folder beside the
// prefix, leaves the prefix as it was unless the package is a whole installation of the offered
// version, and a refusal leaves no unpacked folder behind.
#include "FuzzCheck.h"
#include "platform/host/PackageInstaller.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using namespace quorvel;

/// A scratch folder for one input, in memory where the machine has one. libFuzzer ends without
/// running exit handlers, so each input makes its own and removes it.
fs::path makeScratch() {
    std::string stem = (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) / "quorvel-unpack-fuzz-XXXXXX";
    if (!::mkdtemp(stem.data())) quorvel::fuzz::fail("could not make a scratch folder");
    return stem;
}

void write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename().string());
    return out;
}

/// Every link below `folder` that leads out of `bound`, as the file system resolves it.
std::string linkLeadingOut(const fs::path& folder, const fs::path& bound) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_symlink(ec)) continue;
        const fs::path relative = fs::weakly_canonical(it->path(), ec).lexically_relative(bound);
        if (relative.empty() || *relative.begin() == "..") return it->path().string();
    }
    return {};
}

}  // namespace

// Input: the package's bytes (a tar.gz, or a plain tar, which libarchive reads alike).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path scratch = makeScratch();
    const fs::path run = scratch / "run";
    const fs::path beside = run / "opt";
    const fs::path prefix = beside / "quorvel";
    write(prefix / "bin/quorvel", "#!/bin/sh\n");
    fs::permissions(prefix / "bin/quorvel", fs::perms(0755));
    write(prefix / "share/quorvel/version", "0.4.0");

    const auto installed = installPackage(prefix, std::string_view(reinterpret_cast<const char*>(data), size), "0.4.1");

    // Entries that climb out of the unpacking would land in `run` or `scratch`.
    if (names(scratch) != std::set<std::string>{"run"}) quorvel::fuzz::fail("the package wrote beside the scratch folder");
    if (names(run) != std::set<std::string>{"opt"}) quorvel::fuzz::fail("the package wrote beside the prefix's folder");
    if (const std::string out = linkLeadingOut(beside, beside); !out.empty()) quorvel::fuzz::fail("a link leads out of the tree", out);
    if (installed) {
        if (names(beside) != std::set<std::string>{"quorvel", "quorvel.previous-1"})
            quorvel::fuzz::fail("an install left other folders than the new and the old tree");
        if (read(prefix / "share/quorvel/version").find("0.4.1") != 0) quorvel::fuzz::fail("an install of another version");
        if (read(beside / "quorvel.previous-1/share/quorvel/version") != "0.4.0") quorvel::fuzz::fail("the old tree changed");
    } else {
        if (installed.error().message.empty()) quorvel::fuzz::fail("a refusal without a reason");
        if (names(beside) != std::set<std::string>{"quorvel"}) quorvel::fuzz::fail("a refusal left a folder beside the prefix", installed.error().message);
        if (read(prefix / "share/quorvel/version") != "0.4.0" || read(prefix / "bin/quorvel") != "#!/bin/sh\n")
            quorvel::fuzz::fail("a refusal changed the prefix", installed.error().message);
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return 0;
}
