// Update manifests and where packages may come from.
#include "core/update/UpdateManifest.h"

#include "core/base/Base64.h"
#include "core/base/Json.h"
#include "core/update/Version.h"

#include <algorithm>
#include <vector>

namespace quorvel {
namespace {

// Decides what an update manifest offers, which hosts may serve it and which package entries stay
// inside their folder. readUpdateManifest() goes from the version to the platform's entry and then
// to its address and signature, and stops at the first thing that does not fit. The host and entry
// tests work on strings alone and touch neither network nor disk. The functions share no state;
// text() returns a pointer into the Json it is given, which must stay alive while the pointer is
// used.
const std::string* text(const Json& object, const char* key) {
    const Json* v = object.find(key);
    return v && v->isString() ? &v->asString() : nullptr;
}

/// The parts of a relative path, or nothing when it is absolute.
std::optional<std::vector<std::string_view>> parts(std::string_view path) {
    // An absolute path is told apart from an empty one, which gives an empty list. "a//./b" gives
    // a and b; ".." is kept for the caller to judge.
    if (path.starts_with('/')) return std::nullopt;
    std::vector<std::string_view> out;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".") out.push_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return out;
}

}  // namespace

std::string_view thisUpdatePlatform() {
#if defined(__aarch64__)
    return "linux-aarch64";
#else
    return "linux-x86_64";
#endif
}

Expected<std::optional<Release>, Error> readUpdateManifest(std::string_view manifest, std::string_view platform,
                                                                    std::string_view running) {
    auto json = parseJson(manifest);
    if (!json || !json->isObject()) return unexpected(invalidInput("the update manifest is not JSON"));
    const std::string* version = text(*json, "version");
    if (!version || !parseVersion(*version)) return unexpected(invalidInput("the update manifest names no version"));
    if (!isNewerVersion(*version, running)) return std::nullopt;
    const Json* platforms = json->find("platforms");
    const Json* entry = platforms && platforms->isObject() ? platforms->find(std::string(platform)) : nullptr;
    if (!entry || !entry->isObject()) return unexpected(invalidInput("the update manifest has no package for " + std::string(platform)));
    const std::string* url = text(*entry, "url");
    const std::string* signature = text(*entry, "signature");
    if (!url || !url->starts_with("https://")) return unexpected(invalidInput("the update package is not on an https address"));
    if (!signature) return unexpected(invalidInput("the update package has no signature"));
    auto minisig = decodeBase64Strict(*signature);
    if (!minisig) return unexpected(invalidInput("the update package's signature is not Base64: " + minisig.error()));
    Release offer{*version, std::nullopt, *url, std::move(*minisig)};
    if (const std::string* notes = text(*json, "notes")) offer.notes = *notes;
    return offer;
}

bool isUpdateHost(std::string_view host, std::string_view suffix) {
    if (suffix.empty() || !host.ends_with(suffix) || host.size() == suffix.size()) return false;
    // A bare domain ("velko.app" for ".velko.app") has nothing before the suffix; an address has
    // digits only, or is an IPv6 literal, which a domain suffix never matches anyway.
    const std::string_view label = host.substr(0, host.size() - suffix.size());
    if (label.empty() || label.back() == '.' || label.front() == '.') return false;
    const bool numeric = std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    return !numeric && host.find(':') == std::string_view::npos;
}

bool isSafeEntry(std::string_view path, std::optional<std::string_view> linkTarget) {
    const auto entry = parts(path);
    // Paths such as "" or "./" have no parts and name no entry of their own.
    if (!entry || entry->empty()) return false;
    if (std::find(entry->begin(), entry->end(), "..") != entry->end()) return false;
    if (!linkTarget) return true;
    const auto target = parts(*linkTarget);
    if (!target) return false;
    // Walk from the link's folder: it may climb, but never above the tree.
    long depth = static_cast<long>(entry->size()) - 1;
    // The depth is tested at each step, not just at the end. For the link "a/b/link" it starts at
    // 2: "../../c" goes 1, 0, 1 and passes, while "../../../a/b" reaches -1 and is refused,
    // although its later parts lead down again.
    for (std::string_view part : *target) {
        depth += part == ".." ? -1 : 1;
        if (depth < 0) return false;
    }
    return true;
}

}  // namespace quorvel
