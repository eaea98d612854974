// What the controls around the board can ask for, and what they are shown: the seam between the panels and the main screen.
#pragma once

#include "core/model/Document.h"
#include "app/shell/PanelStyle.h"
#include "core/screen/UiState.h"
#include "core/update/UpdateScheduler.h"

#include <string>

namespace quorvel {

/// Everything a panel shows is derived from this, on every change.
struct ShellView {
    const UiState& ui;
    const BoardDocument& document;
    bool canUndo;
    bool canRedo;
    const PanelPalette& palette;
    int buttonSize;
    const std::optional<UpdateOffer>& updateOffer;
    /// An update is being installed.
    bool updating;
};

/// The presses of the controls; the main screen answers them.
class ShellActions {
public:
    virtual ~ShellActions() = default;
    virtual void pressTool(Tool tool) = 0;
    virtual void pressShapes() = 0;
    virtual void pressEraser() = 0;
    virtual void chooseEraser(EraserMode mode) = 0;
    virtual void pressSwatch(const std::string& color) = 0;
    virtual void pressSize(double size) = 0;
    virtual void clearNote() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual void togglePopover(Popover popover) = 0;
    virtual void closePopover() = 0;
    virtual void toggleTheme() = 0;
    /// The dock's "Pen only" switch.
    virtual void togglePenOnly() = 0;
    virtual void goToNote(int index) = 0;
    /// Opens the overview of all notes (the pager's press).
    virtual void openOverview() = 0;
    virtual void newNote() = 0;
    virtual void setUpBoard() = 0;
    virtual void saveImage() = 0;
    /// Asks for pictures or PDFs to bring onto the board.
    virtual void insertFiles() = 0;
    virtual void saveLessonPdf() = 0;
    /// Asks where to write the lesson file, then writes it (the browser downloads it).
    virtual void saveLesson() = 0;
    virtual void toggleFullscreen() = 0;
    virtual void chooseShape(ItemKind kind) = 0;
    virtual void setBackground(Background background) = 0;
    virtual void setMeasureShown(bool shown) = 0;
    virtual void setMeasureUnit(const std::string& unit) = 0;
    virtual void deleteNote() = 0;
    virtual void installUpdate() = 0;
};

}  // namespace quorvel
