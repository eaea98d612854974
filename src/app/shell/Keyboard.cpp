// The window's keyboard shortcuts.
#include "app/shell/Keyboard.h"

#include <Qt>

namespace quorvel {

// The tool table writes its keys as characters: Qt's codes for them are theirs.
static_assert(Qt::Key_A == 'A' && Qt::Key_Z == 'Z' && Qt::Key_Space == ' ');

KeyAction keyAction(const KeyPress& press, ItemKind shapeKind) {
    if (press.inTextField) return {};
    if (press.ctrl && press.key == Qt::Key_Z) return {press.shift ? KeyCommand::Redo : KeyCommand::Undo, {}, true};
    if (press.ctrl && press.key == Qt::Key_Y) return {KeyCommand::Redo, {}, true};
    if (press.ctrl && press.key == Qt::Key_V) return {KeyCommand::Paste, {}, true};
    if (press.key == Qt::Key_F11) return {KeyCommand::ToggleFullscreen, {}, true};
    if (press.ctrl || press.alt || press.key == 0) return {};
    for (const ToolRow& row : kTools)
        if (press.key == row.key || press.key == row.otherKey) return {KeyCommand::Tool, toolOf(row, shapeKind), false};
    return {};
}

}  // namespace quorvel
