// Semantic versions (2.0.0): reading them and their precedence, for "is this update newer".
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

struct SemanticVersion {
    unsigned long long major = 0, minor = 0, patch = 0;
    /// Pre-release identifiers ("beta", "1"); empty for a release. Build metadata is dropped.
    std::vector<std::string> preRelease;
};

/// "1.2.3", "1.2.3-beta.1", "1.2.3+build.5"; a leading "v" is allowed. Nothing for anything else.
[[nodiscard]] std::optional<SemanticVersion> parseVersion(std::string_view text);

/// Precedence: numbers by value, a pre-release below its release, pre-release identifiers one by
/// one (numeric below alphanumeric, numbers by value), a shorter list below a longer one.
[[nodiscard]] std::strong_ordering compareVersions(const SemanticVersion& a, const SemanticVersion& b);

/// Whether `offered` is a later version than `running`; false when either cannot be read.
[[nodiscard]] bool isNewerVersion(std::string_view offered, std::string_view running);

}  // namespace quorvel
