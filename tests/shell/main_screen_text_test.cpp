// Typing on the real main screen offscreen: the text tool, keys into a box, an edit by a double tap, undo.
#include "MainScreenShell.h"
#include "TestSupport.h"
#include "app/board/BoardView.h"
#include "app/shell/MainScreen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QMouseEvent>

namespace quorvel {
namespace {

using test::documentOf;
using test::Shell;

void tap(BoardView* board, QPointF at, quint64 timeMs) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, board->mapToGlobal(at), Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
        e.setTimestamp(timeMs);
        QApplication::sendEvent(board, &e);
    }
}

void type(Shell& s, const QString& text) {
    for (QChar c : text) s.key(c.toUpper().unicode(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, nullptr, QString(c));
}

TEST(MainScreenText, TypedKeysBecomeOneTextItemAndADoubleTapEditsItUndoneStepByStep) {
    Shell s(documentOf({0}));
    QApplication::setActiveWindow(&s.screen);
    BoardView* board = s.screen.board();
    s.press("Text (T)");
    tap(board, {900, 400}, 100);
    ASSERT_TRUE(board->editingText());
    EXPECT_EQ(QApplication::focusWidget(), board);
    EXPECT_TRUE(board->testAttribute(Qt::WA_InputMethodEnabled));
    // Letters that are tool keys elsewhere (P, E, T) type here.
    type(s, "Pets");
    s.key(Qt::Key_Return, {}, nullptr, "\r");
    type(s, "eat");
    EXPECT_EQ(s.doc().pages[0]->items->size(), 0u);
    s.key(Qt::Key_Escape);
    EXPECT_FALSE(board->editingText());
    EXPECT_EQ(s.ui().tool, Tool{ToolKind::text});
    const ItemList& items = *s.doc().pages[0]->items;
    ASSERT_EQ(items.size(), 1u);
    const ItemPtr typed = items[0];
    EXPECT_EQ(typed->kind, ItemKind::text);
    EXPECT_EQ(typed->text, "Pets\neat");

    s.press("Select — tap a shape to move or delete it (A)");
    tap(board, {910, 400}, 2000);
    tap(board, {910, 400}, 2150);
    ASSERT_TRUE(board->editingText());
    s.key(Qt::Key_End);
    type(s, "s");
    s.key(Qt::Key_Backspace);  // the text's own: the item stays
    s.key(Qt::Key_Backspace);
    type(s, "ts");
    s.key(Qt::Key_Escape);
    const ItemList& edited = *s.doc().pages[0]->items;
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0]->id, typed->id);
    EXPECT_EQ(edited[0]->text, "Pets\neats");

    s.press("Undo");
    EXPECT_EQ(s.doc().pages[0]->items->at(0), typed);
    s.press("Undo");
    EXPECT_TRUE(s.doc().pages[0]->items->empty());
}

TEST(MainScreenText, ABoxStillOpenIsCommittedToItsOwnNoteBeforeANoteChange) {
    Shell s(documentOf({0, 0}));
    QApplication::setActiveWindow(&s.screen);
    BoardView* board = s.screen.board();
    s.press("Text (T)");
    tap(board, {900, 400}, 100);
    type(s, "Hi");
    s.press("New note");
    EXPECT_FALSE(board->editingText());
    ASSERT_EQ(s.doc().pages[0]->items->size(), 1u);
    EXPECT_EQ(s.doc().pages[0]->items->at(0)->text, "Hi");
}

TEST(MainScreenText, EnterEditsTheSelectedTextAndTheKeysAndTheInputMethodFindTheBox) {
    Shell s(documentOf({0}));
    QApplication::setActiveWindow(&s.screen);
    BoardView* board = s.screen.board();
    s.press("Text (T)");
    tap(board, {900, 400}, 100);
    type(s, "Sun");
    s.key(Qt::Key_Escape);
    s.press("Select — tap a shape to move or delete it (A)");
    tap(board, {905, 400}, 5000);
    s.screen.setFocus();  // as after a toolbar press
    s.key(Qt::Key_Return, {}, nullptr, "\r");
    ASSERT_TRUE(board->editingText());
    s.screen.setFocus();
    s.key(Qt::Key_End);
    type(s, "set");  // S and E are tool keys elsewhere
    // An on-screen keyboard's input method: what it composes shows, what it commits is typed.
    QInputMethodEvent composing(QStringLiteral("o"), {});
    QApplication::sendEvent(board, &composing);
    EXPECT_EQ(board->interaction().liveItems().back()->text, "Sunseto");
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral(" ☀"));
    QApplication::sendEvent(board, &committed);
    s.key(Qt::Key_Escape);
    ASSERT_EQ(s.doc().pages[0]->items->size(), 1u);
    EXPECT_EQ(s.doc().pages[0]->items->at(0)->text, "Sunset ☀");
    EXPECT_EQ(s.ui().tool, Tool{ToolKind::select});
}

}  // namespace
}  // namespace quorvel
