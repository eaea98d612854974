// The board's two looks: whiteboard and chalkboard colours.
#pragma once

#include <string_view>

namespace quorvel {

struct BoardTheme {
    const char* board;
    const char* ink;
    const char* pattern;
};

inline constexpr BoardTheme lightTheme{"#fbfbf9", "#1c1c1f", "rgba(24, 24, 27, 0.09)"};
inline constexpr BoardTheme chalkTheme{"#1d2a25", "#f2f1ec", "rgba(242, 241, 236, 0.08)"};

/// `chalk` gives the chalkboard; every other theme text the whiteboard.
[[nodiscard]] constexpr const BoardTheme& boardTheme(std::string_view theme) {
    return theme == "chalk" ? chalkTheme : lightTheme;
}

}  // namespace quorvel
