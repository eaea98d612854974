// The main screen's state rules.
#include "core/screen/UiState.h"

#include "core/geom/ShapeCatalogue.h"

#include <algorithm>

namespace quorvel {

UiState pressTool(UiState ui, std::string_view tool) {
    ui.tool = std::string(tool);
    ui.openPopover.reset();
    return ui;
}

UiState pressShapes(UiState ui) {
    if (!isShapeKind(ui.tool)) ui.tool = ui.shapeKind;
    return togglePopover(std::move(ui), Popover::Shapes);
}

UiState pressSwatch(UiState ui, std::string_view color) {
    ui.color = std::string(color);
    if (ui.tool == "eraser" || ui.tool == "hand") ui.tool = "pen";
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

UiState chooseShape(UiState ui, std::string_view kind) {
    ui.shapeKind = std::string(kind);
    ui.tool = std::string(kind);
    ui.openPopover.reset();
    return ui;
}

UiState keyTool(UiState ui, std::string_view tool) {
    ui.tool = std::string(tool);
    return ui;
}

bool isToolHighlighted(const UiState& ui, std::string_view button) {
    if (button == "shapes") return isShapeKind(ui.tool);
    return ui.tool == button;
}

}  // namespace quorvel
