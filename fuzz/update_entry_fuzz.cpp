// Fuzz target: a package entry the checks let through stays inside the tree it is unpacked into, a
// link's target too, and a refusal names the entry it refused.
#include "FuzzCheck.h"
#include "core/update/UpdateTree.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using namespace quorvel;

const fs::path root = "/tree";

/// Whether `at`, already normalised, lies at or below the tree.
bool inside(const fs::path& at) {
    const fs::path relative = at.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

// Input: the entry's type (first byte), then its path, then after a NUL byte its link target.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const PackageEntryType type = static_cast<PackageEntryType>(data[0] % 5);
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t nul = rest.find('\0');
    const std::string path(rest.substr(0, nul));
    const std::optional<std::string> target =
        nul == std::string_view::npos ? std::nullopt : std::optional<std::string>(rest.substr(nul + 1));
    // libarchive hands over C strings: a name never holds a NUL.
    if (target && target->find('\0') != std::string::npos) return 0;

    const auto refusal = packageEntryRefusal(path, type, target ? std::optional<std::string_view>(*target) : std::nullopt);
    if (refusal) {
        if (!refusal->message.ends_with(": " + path)) fuzz::fail("a refusal does not end with the entry's name", refusal->message, path);
        return 0;
    }
    if (type == PackageEntryType::HardLink || type == PackageEntryType::Other) fuzz::fail("an entry of another kind was let through", path);
    fs::path at = (root / path).lexically_normal();
    if (!path.empty() && path.front() == '/') fuzz::fail("an absolute entry was let through", path);
    if (!inside(at) || at == root) fuzz::fail("an entry outside the tree was let through", path, at.string());
    if (type != PackageEntryType::Link) return 0;
    if (!target) fuzz::fail("a link without a target was let through", path);
    if (!target->empty() && target->front() == '/') fuzz::fail("an absolute link was let through", path, *target);
    if (at.filename().empty()) at = at.parent_path();
    const fs::path leadsTo = (at.parent_path() / *target).lexically_normal();
    if (!inside(leadsTo)) fuzz::fail("a link leading out of the tree was let through", path, *target);
    return 0;
}
