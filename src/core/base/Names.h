// Finding a stored name in a table of names: how texts become enum values.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvel {

/// The index of `text` in `names` (searched from `from` on), or nothing.
template <std::size_t N>
[[nodiscard]] constexpr std::optional<std::size_t> indexOfName(const std::array<std::string_view, N>& names, std::string_view text,
                                                               std::size_t from = 0) {
    for (std::size_t i = from; i < N; ++i)
        if (names[i] == text) return i;
    return std::nullopt;
}

}  // namespace quorvel
