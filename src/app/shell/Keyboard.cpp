// The window's keyboard shortcuts.
#include "app/shell/Keyboard.h"

#include <Qt>

namespace quorvel {

KeyAction keyAction(const KeyPress& press, std::string_view shapeKind) {
    if (press.inTextField) return {};
    if (press.ctrl && press.key == Qt::Key_Z) return {press.shift ? KeyCommand::Redo : KeyCommand::Undo, {}, true};
    if (press.ctrl && press.key == Qt::Key_Y) return {KeyCommand::Redo, {}, true};
    if (press.key == Qt::Key_F11) return {KeyCommand::ToggleFullscreen, {}, true};
    if (press.ctrl || press.alt) return {};
    auto tool = [](std::string_view id) { return KeyAction{KeyCommand::Tool, std::string(id), false}; };
    switch (press.key) {
        case Qt::Key_A: return tool("select");
        case Qt::Key_P: return tool("pen");
        case Qt::Key_M: return tool("magic");
        case Qt::Key_H: return tool("highlighter");
        case Qt::Key_E: return tool("eraser");
        case Qt::Key_V:
        case Qt::Key_Space: return tool("hand");
        case Qt::Key_S: return tool(shapeKind);
        default: return {};
    }
}

}  // namespace quorvel
