// The window's keyboard shortcuts: which key press does what, decided without any widget.
//
//   KeyAction a = keyAction({.key = Qt::Key_Z, .ctrl = true, .shift = true}, ui.shapeKind);
//   // a.command == KeyCommand::Redo, a.suppressDefault
#pragma once

#include "core/model/Tool.h"

#include <string>
#include <string_view>

namespace quorvel {

/// One key press as the main screen sees it. `key` is a Qt::Key value (letters arrive as the
/// upper-case code whatever the shift state). `ctrl` is Ctrl or Cmd, which count alike.
struct KeyPress {
    int key = 0;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    /// The key went to a text field or text area.
    bool inTextField = false;
};

enum class KeyCommand { None, Undo, Redo, ToggleFullscreen, Tool, Paste };

struct KeyAction {
    KeyCommand command = KeyCommand::None;
    /// The tool for KeyCommand::Tool.
    Tool tool;
    /// The key is used up here and goes no further.
    bool suppressDefault = false;
    bool operator==(const KeyAction&) const = default;
};

/// What `press` does; `shapeKind` is the kind the S key selects.
[[nodiscard]] KeyAction keyAction(const KeyPress& press, ItemKind shapeKind);

}  // namespace quorvel
