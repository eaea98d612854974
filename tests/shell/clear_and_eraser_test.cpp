// Clear's toast with its Undo, and the eraser's popover, on the real main screen.
#include "MainScreenShell.h"
#include "app/board/BoardView.h"
#include "app/shell/Popovers.h"
#include "app/shell/ToastView.h"

#include <gtest/gtest.h>

#include <QMouseEvent>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test::childOf;
using test::documentOf;
using test::Shell;

constexpr const char* kToastUndo = "Undo: Note cleared";

/// A real press and release at the middle of `button`, delivered as a window's mouse would be:
/// to whichever widget lies there.
void tap(QWidget& screen, QWidget* button) {
    const QPoint at = button->mapTo(&screen, button->rect().center());
    QWidget* target = screen.childAt(at);
    ASSERT_NE(target, nullptr);
    const QPointF local = target->mapFrom(&screen, at);
    const QPointF global = screen.mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, {}, {});
    QApplication::sendEvent(target, &release);
}

TEST(MainScreenClear, TheToastSaysSoAndItsUndoBringsTheNoteBack) {
    struct Row {
        const char* name;
        std::function<void(Shell&)> after;  // what happens once the note is cleared
        bool undoOffered;                   // the toast still offers Undo afterwards
        size_t itemsAtEnd;
    };
    const Row rows[] = {
        {"Undo in the toast", [](Shell& s) { tap(s.screen, s.control(kToastUndo)); }, false, 3},
        {"still there just before 6 s", [](Shell& s) { s.clock.advance(5999ms); }, true, 0},
        {"gone at 6 s", [](Shell& s) { s.clock.advance(6000ms); }, false, 0},
        {"the rail's Undo: the toast's would undo nothing more", [](Shell& s) { s.press("Undo"); }, false, 3},
        {"a stroke drawn after the clear: the toast's Undo would undo the stroke",
         [](Shell& s) {
             s.documents.commitItems([](const ItemListPtr& items) {
                 auto next = std::make_shared<ItemList>(*items);
                 next->push_back(test::stroke());
                 return ItemListPtr(std::move(next));
             });
         },
         false, 1},
        {"another note shown", [](Shell& s) { s.press("Next note"); }, false, 0},
        {"the theme changed: the clear is still the newest change", [](Shell& s) { s.press("Toggle board colour"); }, true, 0},
        {"another toast takes its place", [](Shell& s) { s.screen.showToast("Saved to x"); }, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Shell s(documentOf({3, 1}));
        auto* toast = childOf<ToastView>(s.screen);
        s.press("Clear this note");
        EXPECT_TRUE(s.doc().pages[0]->items->empty()) << "Clear empties the note as before";
        EXPECT_EQ(s.screen.toastText(), "Note cleared");
        ASSERT_TRUE(s.shown(kToastUndo));
        EXPECT_EQ(s.control(kToastUndo)->text(), "Undo");
        EXPECT_FALSE(toast->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a toast with a button takes presses";
        EXPECT_TRUE(toast->geometry().contains(QRect(s.control(kToastUndo)->mapTo(&s.screen, QPoint(0, 0)), s.control(kToastUndo)->size())));
        row.after(s);
        EXPECT_EQ(s.shown(kToastUndo), row.undoOffered);
        EXPECT_EQ(s.doc().pages[0]->items->size(), row.itemsAtEnd);
        if (!row.undoOffered && !s.screen.toastText()) {
            EXPECT_FALSE(toast->isVisible());
        }
    }
}

TEST(MainScreenClear, TheToastsUndoIsOneUndoStepAndRedoClearsAgain) {
    Shell s(documentOf({2}));
    s.press("Clear this note");
    s.press(kToastUndo);
    EXPECT_EQ(s.doc().pages[0]->items->size(), 2u);
    EXPECT_FALSE(s.documents.canUndo()) << "back where it was before the clear";
    EXPECT_TRUE(s.documents.canRedo());
    EXPECT_EQ(s.screen.toastText(), std::nullopt);
    EXPECT_TRUE(childOf<ToastView>(s.screen)->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a plain toast lets presses through";
    s.press("Redo");
    EXPECT_TRUE(s.doc().pages[0]->items->empty());
}

TEST(MainScreenEraser, ASecondPressOpensItsPopoverAndAChoiceIsHowItErases) {
    Shell s;
    auto rectOf = [&](QWidget* w) { return QRect(w->mapTo(&s.screen, QPoint(0, 0)), w->size()); };
    struct Step {
        const char* name;
        const char* press;  // a control, or null for the E key
        bool open;
        EraserMode mode;
        const char* highlighted;  // in the open popover
    };
    const Step steps[] = {
        {"the first press chooses the eraser", "Eraser (E)", false, EraserMode::areas, nullptr},
        {"the second opens the popover", "Eraser (E)", true, EraserMode::areas, "Erase areas"},
        {"erase whole strokes: chosen, closed", "Erase whole strokes", false, EraserMode::strokes, nullptr},
        {"opened again, it shows the choice", "Eraser (E)", true, EraserMode::strokes, "Erase whole strokes"},
        {"a third press closes it", "Eraser (E)", false, EraserMode::strokes, nullptr},
        {"the pen", "Pen (P)", false, EraserMode::strokes, nullptr},
        {"the E key: the eraser as it was chosen", nullptr, false, EraserMode::strokes, nullptr},
        {"open", "Eraser (E)", true, EraserMode::strokes, "Erase whole strokes"},
        {"erase areas again", "Erase areas", false, EraserMode::areas, nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.press) s.press(step.press);
        else s.key(Qt::Key_E, {}, nullptr, "e");
        const bool pen = step.name == std::string("the pen");
        EXPECT_EQ(toolName(s.ui().tool), pen ? "pen" : "eraser");
        EXPECT_EQ(s.ui().openPopover == Popover::Eraser, step.open);
        EXPECT_EQ(s.ui().eraser, step.mode);
        EXPECT_EQ(s.screen.board()->inputs().eraser, step.mode) << "the board erases as chosen";
        if (pen) continue;
        EXPECT_TRUE(s.highlighted("Eraser (E)"));
        if (!step.open) continue;
        EXPECT_TRUE(s.highlighted(step.highlighted));
        const QRect rail = rectOf(s.control("Pen (P)")->parentWidget());
        const QRect popover = s.screen.openPopoverPanel()->target();
        EXPECT_EQ(popover.left(), rail.right() + 1 + 14) << "beside the rail, as the shapes";
        EXPECT_EQ(popover.bottom(), rail.bottom());
    }
}

}  // namespace
}  // namespace quorvel
