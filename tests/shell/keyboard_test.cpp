// The keyboard table: each key with its modifiers and origin against what it must do.
#include "app/shell/Keyboard.h"

#include <gtest/gtest.h>

#include <Qt>

namespace quorvel {
namespace {

// Feeds single key presses to keyAction and compares the returned action, with no window or widget
// involved. One table runs with hexagon as the remembered shape kind, and a second loop varies
// that kind for the S key alone. The expected actions are built from the same tool names that
// parseTool reads, so a row states its tool as text.
struct Row {
    const char* name;
    KeyPress press;
    KeyAction expected;
};

// The result of parseTool is dereferenced unchecked, so t must be a name it knows.
KeyAction toolKey(const char* t) { return {KeyCommand::Tool, *parseTool(t), false}; }
// The expected result for a press that is to be left alone, whether the key is unknown, blocked by
// a modifier or typed in a text field.
constexpr KeyAction nothing{};
const KeyAction undoKey{KeyCommand::Undo, {}, true};
const KeyAction redoKey{KeyCommand::Redo, {}, true};
const KeyAction fullscreenKey{KeyCommand::ToggleFullscreen, {}, true};

TEST(Keyboard, MapsEveryShortcutOfTheTable) {
    // Designated initialisers must follow the order in which the fields are declared, so alt comes
    // before shift here. Modifiers left out keep their defaults.
    const Row rows[] = {
        {"Ctrl+Z undoes", {.key = Qt::Key_Z, .ctrl = true}, undoKey},
        {"Ctrl+Shift+Z redoes", {.key = Qt::Key_Z, .ctrl = true, .shift = true}, redoKey},
        {"Ctrl+Y redoes", {.key = Qt::Key_Y, .ctrl = true}, redoKey},
        {"Ctrl+Shift+Y redoes", {.key = Qt::Key_Y, .ctrl = true, .shift = true}, redoKey},
        {"Ctrl+Alt+Z still undoes", {.key = Qt::Key_Z, .ctrl = true, .alt = true}, undoKey},
        {"F11", {.key = Qt::Key_F11}, fullscreenKey},
        {"Ctrl+F11", {.key = Qt::Key_F11, .ctrl = true}, fullscreenKey},
        {"Alt+Shift+F11", {.key = Qt::Key_F11, .alt = true, .shift = true}, fullscreenKey},
        {"Z alone does nothing", {.key = Qt::Key_Z}, nothing},
        {"Y alone does nothing", {.key = Qt::Key_Y}, nothing},
        {"A selects", {.key = Qt::Key_A}, toolKey("select")},
        {"P pen", {.key = Qt::Key_P}, toolKey("pen")},
        {"Shift+P pen", {.key = Qt::Key_P, .shift = true}, toolKey("pen")},
        {"M magic", {.key = Qt::Key_M}, toolKey("magic")},
        {"H highlighter", {.key = Qt::Key_H}, toolKey("highlighter")},
        {"E eraser", {.key = Qt::Key_E}, toolKey("eraser")},
        {"V hand", {.key = Qt::Key_V}, toolKey("hand")},
        {"Space hand", {.key = Qt::Key_Space}, toolKey("hand")},
        {"Shift+Space hand", {.key = Qt::Key_Space, .shift = true}, toolKey("hand")},
        {"S the remembered kind", {.key = Qt::Key_S}, toolKey("hexagon")},
        {"Ctrl+P nothing", {.key = Qt::Key_P, .ctrl = true}, nothing},
        {"Alt+P nothing", {.key = Qt::Key_P, .alt = true}, nothing},
        {"Ctrl+S nothing", {.key = Qt::Key_S, .ctrl = true}, nothing},
        {"Alt+Space nothing", {.key = Qt::Key_Space, .alt = true}, nothing},
        {"other letters nothing", {.key = Qt::Key_Q}, nothing},
        {"Delete is the board's", {.key = Qt::Key_Delete}, nothing},
        {"Backspace is the board's", {.key = Qt::Key_Backspace}, nothing},
        {"typing P in a field", {.key = Qt::Key_P, .inTextField = true}, nothing},
        {"Ctrl+Z in a field is the field's", {.key = Qt::Key_Z, .ctrl = true, .inTextField = true}, nothing},
        {"F11 in a field", {.key = Qt::Key_F11, .inTextField = true}, nothing},
    };
    // The kind is the same for each row, yet only the S row may answer with it.
    for (const Row& row : rows) EXPECT_EQ(keyAction(row.press, ItemKind::hexagon), row.expected) << row.name;
}

TEST(Keyboard, SSelectsWhateverKindWasChosenLast) {
    // The same word goes through parseItemKind and parseTool, so a kind's name must also be a
    // tool's name.
    for (const char* kind : {"rect", "angle", "ruler", "numberLine"})
        EXPECT_EQ(keyAction({.key = Qt::Key_S}, parseItemKind(kind)), toolKey(kind)) << kind;
}

}  // namespace
}  // namespace quorvel
