// Semantic-version precedence.
#include "core/update/Version.h"

#include <algorithm>
#include <charconv>

namespace quorvel {
namespace {

bool allDigits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }); }

std::optional<unsigned long long> number(std::string_view s) {
    // No leading zeros, as the rules say; "0" itself is fine.
    if (!allDigits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    unsigned long long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Digits alone are not enough: a value too large for 64 bits comes back as an error in ec, and
    // the version is then unreadable instead of wrapped round.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::vector<std::string_view> split(std::string_view s, char by) {
    std::vector<std::string_view> out;
    // Empty pieces are kept, so "1..2" gives "1", "" and "2", and an empty text gives one empty
    // piece. The callers' checks refuse those pieces, which is how doubled and trailing dots are
    // caught.
    for (size_t at; (at = s.find(by)) != std::string_view::npos; s.remove_prefix(at + 1)) out.push_back(s.substr(0, at));
    out.push_back(s);
    return out;
}

bool identifier(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

}  // namespace

std::optional<SemanticVersion> parseVersion(std::string_view text) {
    if (text.starts_with('v')) text.remove_prefix(1);
    // The build part goes first because it may itself hold a "-": in "1.0.0+a-b" a search for the
    // dash would otherwise find a pre-release "b".
    if (const size_t plus = text.find('+'); plus != std::string_view::npos) {
        for (std::string_view part : split(text.substr(plus + 1), '.'))
            if (!identifier(part)) return std::nullopt;
        text = text.substr(0, plus);
    }
    SemanticVersion v;
    // Only the first dash separates; later ones belong to the identifiers, so "1.0.0-x-y" has the
    // single identifier "x-y".
    if (const size_t dash = text.find('-'); dash != std::string_view::npos) {
        for (std::string_view part : split(text.substr(dash + 1), '.')) {
            // An identifier of digits alone must also be a readable number, which refuses
            // "1.0.0-01". compareVersions relies on this when it compares lengths.
            if (!identifier(part) || (allDigits(part) && !number(part))) return std::nullopt;
            v.preRelease.emplace_back(part);
        }
        text = text.substr(0, dash);
    }
    const auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

std::strong_ordering compareVersions(const SemanticVersion& a, const SemanticVersion& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    const bool aRelease = a.preRelease.empty(), bRelease = b.preRelease.empty();
    if (aRelease || bRelease) return aRelease == bRelease ? std::strong_ordering::equal : aRelease ? std::strong_ordering::greater : std::strong_ordering::less;
    for (size_t i = 0; i < std::min(a.preRelease.size(), b.preRelease.size()); ++i) {
        const std::string &x = a.preRelease[i], &y = b.preRelease[i];
        const bool xn = allDigits(x), yn = allDigits(y);
        if (xn && yn) {
            if (auto c = x.size() <=> y.size(); c != 0) return c;  // no leading zeros: longer is larger
            if (auto c = x.compare(y) <=> 0; c != 0) return c;
        } else if (xn != yn) {
            return xn ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (auto c = x.compare(y) <=> 0; c != 0) {
            return c;
        }
    }
    return a.preRelease.size() <=> b.preRelease.size();
}

bool isNewerVersion(std::string_view offered, std::string_view running) {
    const auto a = parseVersion(offered), b = parseVersion(running);
    // Equal versions are not newer, nor are two that differ only in build metadata, since parsing
    // dropped it.
    return a && b && compareVersions(*a, *b) == std::strong_ordering::greater;
}

}  // namespace quorvel
