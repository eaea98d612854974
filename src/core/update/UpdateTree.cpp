// What an unpacked update package must be, and the names of the trees beside the prefix.
#include "core/update/UpdateTree.h"

#include "core/update/UpdateManifest.h"

#include <algorithm>

namespace quorvel {
namespace {

// Both marks serve twice: the names below are built with them, and isLeftoverTree finds those
// names again by them. A changed mark leaves folders made under the old one unrecognised.
constexpr std::string_view previousMark = ".previous-";
constexpr std::string_view incomingMark = ".incoming-";

// An empty text does not count as digits, so a name that ends right after its mark is not taken
// for a leftover.
bool allDigits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }); }

bool allNameChars(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// Only the end is trimmed: "2.1.0\r\n" becomes "2.1.0", while a leading space stays and makes the
// version check fail. The result is a view into the argument's text.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<Error> packageEntryRefusal(std::string_view path, PackageEntryType type, std::optional<std::string_view> linkTarget) {
    const std::string shown(path);
    switch (type) {
    case PackageEntryType::File:
    case PackageEntryType::Folder:
        if (!isSafeEntry(path)) return invalidInput("the update package has an entry outside its folder: " + shown);
        return std::nullopt;
    case PackageEntryType::Link:
        if (!isSafeEntry(path)) return invalidInput("the update package has an entry outside its folder: " + shown);
        // A link that comes without a target is refused too. Path and target are judged together,
        // since a relative target only has a meaning from the place of the link.
        if (!linkTarget || !isSafeEntry(path, linkTarget))
            return invalidInput("the update package has a link leading out of its folder: " + shown);
        return std::nullopt;
    case PackageEntryType::HardLink:
        // A hard link could name any file of the machine's that the installing user may read.
        return invalidInput("the update package has a hard link: " + shown);
    case PackageEntryType::Other: break;
    }
    // Reached for Other and for any value outside the enum, so an unknown kind of entry is
    // refused, not unpacked.
    return invalidInput("the update package has an entry that is neither a file, a folder nor a link: " + shown);
}

Expected<void, Error> checkUnpackedTree(const UnpackedTree& tree, std::string_view offered) {
    if (!tree.programIsFile) return unexpected(invalidInput("the update package holds no bin/quorvel"));
    if (!tree.programIsExecutable) return unexpected(invalidInput("the update package's bin/quorvel is not executable"));
    if (!tree.versionText) return unexpected(invalidInput("the update package holds no share/quorvel/version"));
    const std::string_view version = trimmed(*tree.versionText);
    if (version != offered)
        return unexpected(invalidInput("the update package is version " + std::string(version) + ", not the offered " +
                                            std::string(offered)));
    return {};
}

std::string previousTreeName(std::string_view prefixName, unsigned n) {
    return std::string(prefixName) + std::string(previousMark) + std::to_string(n);
}

std::string incomingTreeStem(std::string_view prefixName) { return std::string(prefixName) + std::string(incomingMark); }

bool isLeftoverTree(std::string_view name, std::string_view prefixName) {
    // Every name starts with an empty prefix, so without this test a bare ".previous-1" would
    // count as a leftover.
    if (prefixName.empty() || !name.starts_with(prefixName)) return false;
    const std::string_view rest = name.substr(prefixName.size());
    if (rest.starts_with(previousMark)) return allDigits(rest.substr(previousMark.size()));
    // For the prefix "quorvel", "quorvel.incoming-a7K" matches, but "quorvel.incoming-a.7" and
    // "quorvel2" do not.
    if (rest.starts_with(incomingMark)) return allNameChars(rest.substr(incomingMark.size()));
    return false;
}

}  // namespace quorvel
