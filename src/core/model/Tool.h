// The chosen drawing tool (never stored) and the table of tools: what the rail shows for each, its
// key, its cursor and what a press with it starts.
#pragma once

#include "core/base/Names.h"
#include "core/model/ItemKind.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel {

enum class ToolKind : std::uint8_t { select, pen, magic, highlighter, eraser, hand, shape, text, laser };

/// A tool; the shape tool draws `shape`, a kind of the shape catalogue (`angle` among them).
struct Tool {
    ToolKind kind = ToolKind::pen;
    ItemKind shape = ItemKind::unknown;
    constexpr bool operator==(const Tool&) const = default;
    [[nodiscard]] constexpr bool is(ToolKind k) const { return kind == k; }
};

[[nodiscard]] constexpr Tool shapeTool(ItemKind kind) { return {ToolKind::shape, kind}; }

/// The cursor over the board; the board view gives each its look.
enum class ToolCursor : std::uint8_t { arrow, grab, cell, crosshair, ibeam };

/// What a primary press with the tool starts. `select` and `hand` are the board's own presses
/// (selection or a pan, an image handle or a pan); the others draw, each by its handler in
/// core/board/PointerActions.cpp.
enum class ToolAction : std::uint8_t { select, hand, ink, erase, shape, text, laser };

struct ToolRow {
    ToolKind kind;
    /// The tool's id; the shape row's names its button, whose tool is any shape kind.
    std::string_view name;
    /// Its line icon; empty for the shape row, which shows the current kind's icon.
    std::string_view icon;
    /// Ends with the key in brackets. In the shape row "%1" stands for the kind's label.
    std::string_view tooltip;
    /// The accessible name where it is not the tooltip.
    std::string_view accessibleName;
    /// The key shown in the tooltip, as its Qt key code (a letter's upper case).
    char key;
    /// Another key for the same tool, or 0.
    char otherKey;
    ToolCursor cursor;
    ToolAction action;
};

/// Every tool, in the rail's order.
inline constexpr auto kTools = std::to_array<ToolRow>({
    {ToolKind::select, "select", "select", "Select — tap a shape to move or delete it (A)", {}, 'A', 0, ToolCursor::arrow,
     ToolAction::select},
    {ToolKind::pen, "pen", "pen", "Pen (P)", {}, 'P', 0, ToolCursor::crosshair, ToolAction::ink},
    {ToolKind::magic, "magic", "magic", "Magic pen — shapes snap perfect (M)", {}, 'M', 0, ToolCursor::crosshair, ToolAction::ink},
    {ToolKind::highlighter, "highlighter", "highlighter", "Highlighter (H)", {}, 'H', 0, ToolCursor::crosshair, ToolAction::ink},
    {ToolKind::text, "text", "text", "Text (T)", {}, 'T', 0, ToolCursor::ibeam, ToolAction::text},
    {ToolKind::shape, "shapes", {}, "Shapes — %1 (S)", "Shapes", 'S', 0, ToolCursor::crosshair, ToolAction::shape},
    {ToolKind::eraser, "eraser", "eraser", "Eraser (E)", {}, 'E', 0, ToolCursor::cell, ToolAction::erase},
    {ToolKind::hand, "hand", "hand", "Move & zoom (V)", {}, 'V', ' ', ToolCursor::grab, ToolAction::hand},
    {ToolKind::laser, "laser", "laser", "Laser pointer (L)", {}, 'L', 0, ToolCursor::crosshair, ToolAction::laser},
});

/// The row of `kind`.
[[nodiscard]] constexpr const ToolRow& toolRow(ToolKind kind) {
    for (const ToolRow& row : kTools)
        if (row.kind == kind) return row;
    return kTools[1];  // every kind has its row; the pen's stands in for none
}
[[nodiscard]] constexpr const ToolRow& toolRow(Tool tool) { return toolRow(tool.kind); }

/// The tool a row's button or key chooses: the shape row's is `shapeKind`.
[[nodiscard]] constexpr Tool toolOf(const ToolRow& row, ItemKind shapeKind) {
    return row.kind == ToolKind::shape ? shapeTool(shapeKind) : Tool{row.kind};
}

/// "pen", "eraser", …; a shape tool by its kind ("rect", "angle").
[[nodiscard]] constexpr std::string_view toolName(Tool tool) {
    return tool.kind == ToolKind::shape ? kindName(tool.shape) : toolRow(tool).name;
}

/// The tool a name gives; a shape kind's name gives the shape tool. Nothing for any other text.
/// (Whether a kind is in the shape catalogue is the catalogue's to say: `isShapeKind`.)
[[nodiscard]] constexpr std::optional<Tool> parseTool(std::string_view name) {
    for (const ToolRow& row : kTools)
        if (row.kind != ToolKind::shape && row.name == name) return Tool{row.kind};
    const ItemKind kind = parseItemKind(name);
    if (const Drawn drawn = kindTraits(kind).drawn; drawn == Drawn::vertex || drawn == Drawn::twoPoints) return shapeTool(kind);
    return std::nullopt;
}

/// How the eraser erases: the area its path covers (an erase stroke), or every item its path
/// touches, taken away whole.
enum class EraserMode : std::uint8_t { areas, strokes };

}  // namespace quorvel
