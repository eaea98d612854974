// The main screen's state rules.
#include "core/screen/UiState.h"


#include <algorithm>

namespace quorvel {

UiState pressTool(UiState ui, Tool tool) {
    ui.tool = tool;
    ui.openPopover.reset();
    return ui;
}

UiState pressShapes(UiState ui) {
    if (!ui.tool.is(ToolKind::shape)) ui.tool = shapeTool(ui.shapeKind);
    return togglePopover(std::move(ui), Popover::Shapes);
}

UiState pressEraser(UiState ui) {
    if (!ui.tool.is(ToolKind::eraser)) return pressTool(std::move(ui), Tool{ToolKind::eraser});
    return togglePopover(std::move(ui), Popover::Eraser);
}

UiState chooseEraser(UiState ui, EraserMode mode) {
    ui.eraser = mode;
    ui.tool = Tool{ToolKind::eraser};
    ui.openPopover.reset();
    return ui;
}

UiState pressSwatch(UiState ui, std::string_view color) {
    ui.color = std::string(color);
    if (ui.tool.is(ToolKind::eraser) || ui.tool.is(ToolKind::hand)) ui.tool = Tool{ToolKind::pen};
    return ui;
}

UiState pressSize(UiState ui, double size) {
    ui.size = size;
    return ui;
}

UiState togglePopover(UiState ui, Popover popover) {
    if (ui.openPopover == popover) ui.openPopover.reset();
    else ui.openPopover = popover;
    return ui;
}

UiState closePopover(UiState ui) {
    ui.openPopover.reset();
    return ui;
}

UiState chooseShape(UiState ui, ItemKind kind) {
    ui.shapeKind = kind;
    ui.tool = shapeTool(kind);
    ui.openPopover.reset();
    return ui;
}

UiState keyTool(UiState ui, Tool tool) {
    ui.tool = tool;
    return ui;
}

UiState pressPenOnly(UiState ui) {
    ui.penOnly = !ui.penOnly;
    return ui;
}

UiState penTouched(UiState ui) {
    if (ui.penSeen) return ui;
    ui.penSeen = true;
    ui.penOnly = true;
    return ui;
}

std::optional<std::string_view> penOnlyToast(const UiState& before, const UiState& after) {
    if (!before.penSeen && after.penSeen && !before.penOnly) return "Pen only: fingers move and zoom the board";
    return std::nullopt;
}

bool isToolHighlighted(const UiState& ui, std::string_view button) { return toolRow(ui.tool).name == button; }

}  // namespace quorvel
