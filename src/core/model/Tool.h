// The chosen drawing tool: never stored, but named by the rail, the keys and the drawing-tool table.
#pragma once

#include "core/base/Names.h"
#include "core/model/ItemKind.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel {

enum class ToolKind : std::uint8_t { select, pen, magic, highlighter, eraser, hand, shape };

/// A tool; the shape tool draws `shape`, a kind of the shape catalogue (`angle` among them).
struct Tool {
    ToolKind kind = ToolKind::pen;
    ItemKind shape = ItemKind::unknown;
    constexpr bool operator==(const Tool&) const = default;
    [[nodiscard]] constexpr bool is(ToolKind k) const { return kind == k; }
};

[[nodiscard]] constexpr Tool shapeTool(ItemKind kind) { return {ToolKind::shape, kind}; }

inline constexpr std::array<std::string_view, 6> kToolNames{"select", "pen", "magic", "highlighter", "eraser", "hand"};

/// "pen", "eraser", …; a shape tool by its kind ("rect", "angle").
[[nodiscard]] constexpr std::string_view toolName(Tool tool) {
    return tool.kind == ToolKind::shape ? kindName(tool.shape) : kToolNames[static_cast<size_t>(tool.kind)];
}

/// The tool a name gives; a shape kind's name gives the shape tool. Nothing for any other text.
/// (Whether a kind is in the shape catalogue is the catalogue's to say: `isShapeKind`.)
[[nodiscard]] constexpr std::optional<Tool> parseTool(std::string_view name) {
    if (const auto i = indexOfName(kToolNames, name)) return Tool{static_cast<ToolKind>(*i), ItemKind::unknown};
    const ItemKind kind = parseItemKind(name);
    if (const Drawn drawn = kindTraits(kind).drawn; drawn == Drawn::vertex || drawn == Drawn::twoPoints) return shapeTool(kind);
    return std::nullopt;
}

}  // namespace quorvel
