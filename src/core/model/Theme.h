// The board's two looks (whiteboard and chalkboard, with their colours) and the notes' background patterns.
#pragma once

#include "core/base/Names.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel {

struct BoardTheme {
    const char* board;
    const char* ink;
    const char* pattern;
};

inline constexpr BoardTheme lightTheme{"#fbfbf9", "#1c1c1f", "rgba(24, 24, 27, 0.09)"};
inline constexpr BoardTheme chalkTheme{"#1d2a25", "#f2f1ec", "rgba(242, 241, 236, 0.08)"};

enum class Theme : std::uint8_t { light, chalk };
/// "Ruled" on screen is `lines`.
enum class Background : std::uint8_t { plain, grid, dots, lines };

inline constexpr std::array<std::string_view, 2> kThemeNames{"light", "chalk"};
inline constexpr std::array<std::string_view, 4> kBackgroundNames{"plain", "grid", "dots", "lines"};

[[nodiscard]] constexpr std::string_view themeName(Theme theme) { return kThemeNames[static_cast<size_t>(theme)]; }
[[nodiscard]] constexpr std::string_view backgroundName(Background background) {
    return kBackgroundNames[static_cast<size_t>(background)];
}

/// The theme a stored text names; nothing for any other text (the reader then keeps the text aside).
[[nodiscard]] constexpr std::optional<Theme> parseTheme(std::string_view text) {
    const auto i = indexOfName(kThemeNames, text);
    return i ? std::optional(static_cast<Theme>(*i)) : std::nullopt;
}
[[nodiscard]] constexpr std::optional<Background> parseBackground(std::string_view text) {
    const auto i = indexOfName(kBackgroundNames, text);
    return i ? std::optional(static_cast<Background>(*i)) : std::nullopt;
}

[[nodiscard]] constexpr const BoardTheme& boardTheme(Theme theme) { return theme == Theme::chalk ? chalkTheme : lightTheme; }

}  // namespace quorvel
