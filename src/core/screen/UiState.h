// The main screen's own state (tool, shape kind, colour, size, open popover) and the rules that change it.
//
//   UiState ui;
//   ui = pressTool(ui, Tool{ToolKind::eraser});
//   ui = pressSwatch(ui, "#2563eb");   // the eraser gives way to the pen
#pragma once

#include "core/model/Theme.h"
#include "core/model/Tool.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

enum class Popover { Shapes, Background, Measure, Delete, Update, Eraser };

/// The colours of the swatches; `ink` is the theme's ink.
inline constexpr std::array<std::string_view, 6> palette{"ink", "#2563eb", "#e5484d", "#16a34a", "#f59e0b", "#8b5cf6"};
inline constexpr std::array<double, 3> brushSizes{3, 6, 12};

struct BackgroundChoice {
    Background id;
    std::string_view label;
};
inline constexpr std::array<BackgroundChoice, 4> backgroundChoices{{
    {Background::plain, "Plain"}, {Background::grid, "Grid"}, {Background::dots, "Dots"}, {Background::lines, "Ruled"}}};

/// Reset at every start; tool, colour and size are never stored.
struct UiState {
    Tool tool;
    ItemKind shapeKind = ItemKind::rect;
    std::string color = "ink";
    double size = 6;
    std::optional<Popover> openPopover;
    /// Only a pen or the mouse draws; fingers move and zoom the board.
    bool penOnly = false;
    /// A pen has touched the board in this run.
    bool penSeen = false;
    EraserMode eraser = EraserMode::areas;
    bool operator==(const UiState&) const = default;
};


/// Select, Pen, Magic pen, Highlighter, Eraser, Move & zoom: the tool, and any popover closes.
[[nodiscard]] UiState pressTool(UiState ui, Tool tool);
/// Shapes: the last shape kind becomes the tool unless a shape tool is already on; then the
/// shapes popover opens or closes.
[[nodiscard]] UiState pressShapes(UiState ui);
/// Eraser: the eraser, closing any popover; pressed while it is the tool, its popover opens or closes.
[[nodiscard]] UiState pressEraser(UiState ui);
/// An entry of the eraser popover: how it erases; the eraser is the tool and the popover closes.
[[nodiscard]] UiState chooseEraser(UiState ui, EraserMode mode);
/// A swatch: the colour; the eraser and the hand give way to the pen, because picking a colour
/// means the teacher wants to draw. The popover stays.
[[nodiscard]] UiState pressSwatch(UiState ui, std::string_view color);
/// A size: the size only; the tool and the popover stay.
[[nodiscard]] UiState pressSize(UiState ui, double size);
/// A popover's button: opens it (closing any other) or closes it when it is the open one.
[[nodiscard]] UiState togglePopover(UiState ui, Popover popover);
/// A closing entry of a popover, or a pointer going down on the board.
[[nodiscard]] UiState closePopover(UiState ui);
/// A kind picked in the shapes popover or through a measuring link: it becomes the tool and
/// the remembered kind, and the popover closes.
[[nodiscard]] UiState chooseShape(UiState ui, ItemKind kind);
/// A tool chosen by a key: like its button, except that keys never close a popover.
[[nodiscard]] UiState keyTool(UiState ui, Tool tool);

/// The dock's "Pen only" switch.
[[nodiscard]] UiState pressPenOnly(UiState ui);
/// A pen touched the board: the first time in a run, pen-only turns itself on (once: the
/// switch turns it off for good).
[[nodiscard]] UiState penTouched(UiState ui);
/// The toast for a change of state, when pen-only has just turned itself on.
[[nodiscard]] std::optional<std::string_view> penOnlyToast(const UiState& before, const UiState& after);

/// Whether the rail button of `button` (a plain tool's name, or "shapes") is highlighted.
[[nodiscard]] bool isToolHighlighted(const UiState& ui, std::string_view button);

}  // namespace quorvel
