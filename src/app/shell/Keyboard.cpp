// The window's keyboard shortcuts.
#include "app/shell/Keyboard.h"

#include <Qt>

namespace quorvel {

// Decides by order of tests: presses in text fields do nothing, then the Ctrl shortcuts and F11
// are matched, and only what is left reaches the single-letter tools. That order lets Ctrl+V paste
// while plain V picks the hand.
KeyAction keyAction(const KeyPress& press, ItemKind shapeKind) {
    if (press.inTextField) return {};
    if (press.ctrl && press.key == Qt::Key_Z) return {press.shift ? KeyCommand::Redo : KeyCommand::Undo, {}, true};
    if (press.ctrl && press.key == Qt::Key_Y) return {KeyCommand::Redo, {}, true};
    if (press.ctrl && press.key == Qt::Key_V) return {KeyCommand::Paste, {}, true};
    if (press.key == Qt::Key_F11) return {KeyCommand::ToggleFullscreen, {}, true};
    // Stops unmatched combinations such as Ctrl+P from picking a tool by their letter.
    if (press.ctrl || press.alt) return {};
    auto tool = [](Tool t) { return KeyAction{KeyCommand::Tool, t, false}; };
    switch (press.key) {
        case Qt::Key_A: return tool({ToolKind::select});
        case Qt::Key_P: return tool({ToolKind::pen});
        case Qt::Key_M: return tool({ToolKind::magic});
        case Qt::Key_H: return tool({ToolKind::highlighter});
        case Qt::Key_E: return tool({ToolKind::eraser});
        case Qt::Key_V:
        case Qt::Key_Space: return tool({ToolKind::hand});
        case Qt::Key_S: return tool(shapeTool(shapeKind));
        default: return {};
    }
}

}  // namespace quorvel
