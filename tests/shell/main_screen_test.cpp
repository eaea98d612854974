// The main screen's real widgets offscreen: every control's enabled and highlighted rule and its action, the popovers, the layout and the toast.
#include "MainScreenShell.h"
#include "QtWait.h"
#include "ServiceFakes.h"
#include "ShellParts.h"
#include "TestSupport.h"
#include "app/board/BoardView.h"
#include "core/model/DocumentController.h"
#include "core/model/DocumentStore.h"
#include "render/ImageCache.h"
#include "app/shell/Brand.h"
#include "app/shell/Controls.h"
#include "app/shell/Dock.h"
#include "app/shell/Icons.h"
#include "app/shell/MainScreen.h"
#include "app/shell/NoteExport.h"
#include "app/shell/Panel.h"
#include "app/shell/PanelStyle.h"
#include "app/shell/Popovers.h"
#include "app/shell/ScreenLayout.h"
#include "app/shell/ToastView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBackingStore>
#include <QKeySequence>
#include <QLabel>
#include <QPaintEvent>

#include <functional>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test::childOf;
using test::documentOf;
using test::note;
using test::Shell;

TEST(MainScreenControls, EveryToolsTooltipEndsWithTheKeyThatChoosesIt) {
    Shell s;
    for (const ToolRow& row : kTools) {
        SCOPED_TRACE(std::string(row.name));
        const std::string_view name = row.accessibleName.empty() ? row.tooltip : row.accessibleName;
        QAbstractButton* button = s.control(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        ASSERT_NE(button, nullptr);
        const QString tip = button->toolTip();
        ASSERT_TRUE(tip.size() > 4 && tip.endsWith(')') && tip[tip.size() - 3] == '(' && tip[tip.size() - 4] == ' ') << tip.toStdString();
        const QString letter = tip.mid(tip.size() - 2, 1);
        EXPECT_EQ(letter, QString(QChar(row.key)));
        if (!row.icon.empty()) {
            EXPECT_FALSE(iconPath(row.icon).isEmpty());
        }
        // The letter of the tooltip is the key that chooses the tool.
        const int key = QKeySequence::fromString(letter)[0].key();
        ASSERT_NE(toolRow(s.ui().tool).kind, row.kind);
        s.key(key);
        EXPECT_EQ(toolRow(s.ui().tool).kind, row.kind);
    }
}

// Rail and dock: one row per control and situation.
struct ControlCase {
    const char* name;
    // Item count of each note, as documentOf takes it.
    std::vector<int> notes;
    int current;
    std::function<void(Shell&)> before;  ///< brings the screen into the situation
    // Accessible name, which for many buttons includes the shortcut and must match to the letter.
    QString control;
    // This and the highlight are the state after `before` has run and before the press.
    bool enabled;
    bool highlighted;
    std::function<void(Shell&)> check;  ///< after pressing (only pressed when enabled)
};

// Stands for an empty step, both as the preparation and as the check of a case.
void nothing(Shell&) {}

TEST(MainScreenControls, EachControlHasItsStateAndAction) {
    const std::vector<ControlCase> cases = {
        {"Select", {0}, 0, nothing, "Select — tap a shape to move or delete it (A)", true, false,
         [](Shell& s) { EXPECT_EQ(toolName(s.ui().tool), "select"); }},
        {"Pen lit at start", {0}, 0, nothing, "Pen (P)", true, true, [](Shell& s) { EXPECT_EQ(toolName(s.ui().tool), "pen"); }},
        {"Magic pen closes the shapes popover", {0}, 0, [](Shell& s) { s.press("Shapes"); }, "Magic pen — shapes snap perfect (M)", true,
         false, [](Shell& s) {
             // Picking a drawing tool closes whichever popover is open. Swatches, Clear and Undo
             // leave it, as their own cases show.
             EXPECT_EQ(toolName(s.ui().tool), "magic");
             EXPECT_EQ(s.ui().openPopover, std::nullopt);
         }},
        {"Highlighter", {0}, 0, nothing, "Highlighter (H)", true, false, [](Shell& s) { EXPECT_EQ(toolName(s.ui().tool), "highlighter"); }},
        {"Eraser closes the delete popover", {1}, 0, [](Shell& s) { s.press("Delete this note"); }, "Eraser (E)", true, false,
         [](Shell& s) {
             EXPECT_EQ(toolName(s.ui().tool), "eraser");
             EXPECT_EQ(s.screen.openPopoverPanel(), nullptr);
         }},
        {"Move & zoom", {0}, 0, nothing, "Move & zoom (V)", true, false, [](Shell& s) { EXPECT_EQ(toolName(s.ui().tool), "hand"); }},
        {"Shapes takes rect and opens", {0}, 0, nothing, "Shapes", true, false,
         [](Shell& s) {
             // One press does two things: it takes the remembered kind, still the rectangle, as
             // the tool, and it opens the popover.
             EXPECT_EQ(toolName(s.ui().tool), "rect");
             EXPECT_EQ(s.ui().openPopover, Popover::Shapes);
             EXPECT_TRUE(s.screen.openPopoverPanel()->isVisible());
             EXPECT_TRUE(s.highlighted("Shapes"));
             EXPECT_EQ(s.control("Shapes")->toolTip(), QString::fromUtf8("Shapes — Rectangle (S)"));
         }},
        {"Shapes lit for the angle tool, closes its popover", {0}, 0,
         [](Shell& s) {
             // The angle entry sets the tool and closes the Measurements popover. Shapes then
             // opens its own, so the press under test is the one that closes it again.
             s.press("Measurements");
             s.press(QString::fromUtf8("Measure an angle →"));
             s.press("Shapes");
         },
         "Shapes", true, true,
         [](Shell& s) {
             // Closing the popover must not fall back to the rectangle: the tool stays the angle,
             // and the tooltip names it.
             EXPECT_EQ(toolName(s.ui().tool), "angle");
             EXPECT_EQ(s.ui().openPopover, std::nullopt);
             EXPECT_EQ(s.control("Shapes")->toolTip(), QString::fromUtf8("Shapes — Angle (degrees) (S)"));
         }},
        {"Clear off on an empty note", {0}, 0, nothing, "Clear this note", false, false, nothing},
        {"Clear empties the note, undoably, and leaves the popover", {3}, 0, [](Shell& s) { s.press("Background"); }, "Clear this note",
         true, false,
         [](Shell& s) {
             // Only the items go and the note itself remains, with the step on the undo history.
             EXPECT_TRUE(s.doc().pages[0]->items->empty());
             EXPECT_TRUE(s.control("Undo")->isEnabled());
             EXPECT_EQ(s.ui().openPopover, Popover::Background);
             EXPECT_EQ(s.control("Clear this note")->toolTip(), "Clear this note (undoable)");
         }},
        {"Swatch turns the eraser into the pen", {0}, 0, [](Shell& s) { s.press("Eraser (E)"); }, "Colour #2563eb", true, false,
         [](Shell& s) {
             // An eraser has no use for a colour, so choosing one switches to the pen. The next
             // case shows that select is kept.
             EXPECT_EQ(s.ui().color, "#2563eb");
             EXPECT_EQ(toolName(s.ui().tool), "pen");
             EXPECT_TRUE(s.highlighted("Colour #2563eb"));
             EXPECT_FALSE(s.highlighted("Colour ink"));
             EXPECT_TRUE(s.control("Colour #2563eb")->toolTip().isEmpty());
         }},
        {"Swatch keeps select and the open popover", {0}, 0,
         [](Shell& s) {
             s.press("Select — tap a shape to move or delete it (A)");
             s.press("Measurements");
         },
         "Colour #8b5cf6", true, false,
         [](Shell& s) {
             EXPECT_EQ(toolName(s.ui().tool), "select");
             EXPECT_EQ(s.ui().openPopover, Popover::Measure);
         }},
        {"Ink swatch lit at start", {0}, 0, nothing, "Colour ink", true, true, [](Shell& s) { EXPECT_EQ(s.ui().color, "ink"); }},
        {"Size 12 keeps the eraser", {0}, 0, [](Shell& s) { s.press("Eraser (E)"); }, "Size 12", true, false,
         [](Shell& s) {
             // A size, unlike a colour, means something to the eraser, so the tool stays.
             EXPECT_EQ(s.ui().size, 12);
             EXPECT_EQ(toolName(s.ui().tool), "eraser");
             EXPECT_TRUE(s.highlighted("Size 12"));
             EXPECT_FALSE(s.highlighted("Size 6"));
         }},
        {"Size 6 lit at start", {0}, 0, nothing, "Size 6", true, true, nothing},
        {"Undo off without history", {2}, 0, nothing, "Undo", false, false, nothing},
        {"Undo steps back and leaves the popover", {2}, 0,
         [](Shell& s) {
             // Clear supplies the one step that can be undone, and Shapes opens the popover that
             // has to survive it.
             s.press("Clear this note");
             s.press("Shapes");
         },
         "Undo", true, false,
         [](Shell& s) {
             EXPECT_EQ(s.doc().pages[0]->items->size(), 2u);
             EXPECT_TRUE(s.control("Redo")->isEnabled());
             // That was the only step, so Undo switches off as Redo switches on.
             EXPECT_FALSE(s.control("Undo")->isEnabled());
             EXPECT_EQ(s.ui().openPopover, Popover::Shapes);
         }},
        {"Redo off without undone steps", {2}, 0, [](Shell& s) { s.press("Clear this note"); }, "Redo", false, false, nothing},
        {"Redo steps forward", {2}, 0,
         [](Shell& s) {
             s.press("Clear this note");
             s.press("Undo");
         },
         "Redo", true, false, [](Shell& s) { EXPECT_TRUE(s.doc().pages[0]->items->empty()); }},
        {"Background opens its popover", {0}, 0, nothing, "Background", true, false,
         [](Shell& s) { EXPECT_EQ(s.ui().openPopover, Popover::Background); }},
        {"Background again closes it", {0}, 0, [](Shell& s) { s.press("Background"); }, "Background", true, false,
         [](Shell& s) { EXPECT_EQ(s.ui().openPopover, std::nullopt); }},
        {"Measurements lit while shown", {0}, 0, [](Shell& s) { s.documents.setMeasure(true, std::nullopt); }, "Measurements", true, true,
         [](Shell& s) { EXPECT_EQ(s.ui().openPopover, Popover::Measure); }},
        {"Theme goes to chalk", {0}, 0, nothing, "Toggle board colour", true, false,
         [](Shell& s) {
             EXPECT_EQ(s.doc().theme, Theme::chalk);
             EXPECT_EQ(s.control("Toggle board colour")->toolTip(), "Whiteboard");
         }},
        {"Theme tooltip in light", {0}, 0, nothing, "Toggle board colour", true, false,
         [](Shell& s) {
             // The press under test has already gone to chalk, so this second one returns to
             // light. The tooltip names the board that the next press would bring.
             s.press("Toggle board colour");
             EXPECT_EQ(s.doc().theme, Theme::light);
             EXPECT_EQ(s.control("Toggle board colour")->toolTip(), "Chalkboard");
         }},
        {"Previous off on the first note", {0, 0}, 0, nothing, "Previous note", false, false, nothing},
        {"Previous goes back", {0, 0, 0}, 2, nothing, "Previous note", true, false, [](Shell& s) { EXPECT_EQ(s.doc().current, 1); }},
        {"Next off on the last note", {0, 0}, 1, nothing, "Next note", false, false, nothing},
        {"Next goes on", {0, 0, 0}, 1, nothing, "Next note", true, false, [](Shell& s) { EXPECT_EQ(s.doc().current, 2); }},
        {"New note after the current one", {0, 0}, 0, nothing, "New note", true, false,
         [](Shell& s) {
             // The new note goes in at index 1 and becomes current, which pushes the old second
             // note to index 2.
             EXPECT_EQ(s.doc().pages.size(), 3u);
             EXPECT_EQ(s.doc().current, 1);
         }},
        {"Delete off for one empty note", {0}, 0, nothing, "Delete this note", false, false, nothing},
        {"Delete on for one note with items; lit while open", {1}, 0, nothing, "Delete this note", true, false,
         [](Shell& s) {
             // Delete is available when the note has items or is not the only one: {1} and {0, 0}
             // enable it, {0} does not. Pressing it only opens the question and removes nothing
             // yet.
             EXPECT_EQ(s.ui().openPopover, Popover::Delete);
             EXPECT_TRUE(s.highlighted("Delete this note"));
         }},
        {"Delete on for two empty notes", {0, 0}, 0, nothing, "Delete this note", true, false,
         [](Shell& s) { EXPECT_EQ(s.ui().openPopover, Popover::Delete); }},
        {"Set up board records the wish", {0}, 0, [](Shell& s) { s.documents.skipSetup(); }, "Set up board", true, false,
         [](Shell& s) {
             // skipSetup in the preparation had set this, so the press has to take it back as well
             // as start the setup.
             EXPECT_EQ(s.doc().setupSkipped, false);
             EXPECT_TRUE(s.screen.isSettingUp());
         }},
        {"Save as image hands a picture to the host and toasts where", {1}, 0, nothing, "Save as image", true, false,
         [](Shell& s) {
             // back() on an empty list is undefined, hence the ASSERT.
             ASSERT_FALSE(s.bridge.calls.empty());
             EXPECT_EQ(s.bridge.calls.back().name, "save_png_bytes");
             // The picture was handed over by the press itself, but the toast needs the host's
             // reply, since the path in it comes from there.
             s.bridge.deliver();
             EXPECT_EQ(s.screen.toastText(), "Saved to /home/teacher/Pictures/Quorvel/x.png");
         }},
        {"Save lesson as PDF, beside Save as image, hands every note to the host and toasts where", {1, 0, 2}, 1, nothing,
         "Save lesson as PDF", true, false,
         [](Shell& s) {
             QWidget* pdfButton = s.control("Save lesson as PDF");
             QWidget* pngButton = s.control("Save as image");
             // Geometry is relative to the parent, so left and right can be compared only once
             // both buttons are known to share one.
             EXPECT_EQ(pdfButton->parentWidget(), pngButton->parentWidget());
             EXPECT_GT(pdfButton->geometry().left(), pngButton->geometry().right());
             ASSERT_FALSE(s.bridge.calls.empty());
             const auto& call = s.bridge.calls.back();
             EXPECT_EQ(call.name, "save_pdf_bytes");
             // The lesson covers all notes, so its file name must carry no page part.
             const std::string name = call.args.find("fileName")->asString();
             EXPECT_TRUE(name.starts_with("quorvel-") && name.find("-p") == std::string::npos) << name;
             const std::string& pdf = call.args.find("pdf")->asString();
             EXPECT_TRUE(pdf.starts_with("%PDF-"));
             size_t pages = 0;  // one page object per note, whichever note is on show
             // The line break in the search text keeps the page tree's "/Type /Pages" out of the
             // count. The notes {1, 0, 2} must give three pages, so the empty one counts too.
             for (size_t at = pdf.find("/Type /Page\n"); at != std::string::npos; at = pdf.find("/Type /Page\n", at + 1)) ++pages;
             EXPECT_EQ(pages, 3u);
             s.bridge.deliver();
             EXPECT_EQ(s.screen.toastText(), "Saved to /home/teacher/Pictures/Quorvel/lesson.pdf");
         }},
        {"Fullscreen asks the window, then sets the opposite", {0}, 0, [](Shell& s) { s.bridge.deliver(); }, "Fullscreen", true, false,
         [](Shell& s) {
             // The preparation delivered what the start had left waiting. The first deliver here
             // answers window_is_fullscreen, upon which the screen sends window_set_fullscreen;
             // the second answers that.
             s.bridge.deliver();
             s.bridge.deliver();
             // The second last call is read by index below, so two must exist.
             ASSERT_GE(s.bridge.calls.size(), 2u);
             const auto& last = s.bridge.calls.back();
             EXPECT_EQ(s.bridge.calls[s.bridge.calls.size() - 2].name, "window_is_fullscreen");
             EXPECT_EQ(last.name, "window_set_fullscreen");
             // The scripted window says it is not fullscreen, so the opposite, true, is requested.
             EXPECT_TRUE(last.args.find("fullscreen")->asBool());
             EXPECT_EQ(s.control("Fullscreen")->toolTip(), "Fullscreen (F11)");
         }},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        Shell s(documentOf(c.notes, c.current));
        // The situation must be set up before the button is looked up, as the preparation may
        // change what is shown and enabled.
        c.before(s);
        QAbstractButton* button = s.control(c.control);
        // Ends the whole test, not just this case, because the lines below use the pointer.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isEnabled(), c.enabled);
        EXPECT_EQ(s.highlighted(c.control), c.highlighted);
        // Kept only to compare addresses: the same document object afterwards means that no edit
        // was made, not even one with an equal result.
        const BoardDocument* before = s.documents.document().get();
        // A copy, since ui() refers to the state that the click may change.
        const UiState ui = s.ui();
        // Disabled buttons are clicked as well, to show that nothing happens.
        button->click();
        if (c.enabled) c.check(s);
        else {
            EXPECT_EQ(s.documents.document().get(), before);
            EXPECT_EQ(s.ui(), ui);
        }
    }
}

// Starts on the second of three notes, because the label counts from one while `current` counts
// from zero. Linking a board, even with an empty link, must take the setup button away.
TEST(MainScreenControls, ThePagerAndSetUpFollowTheDocument) {
    Shell s(documentOf({0, 2, 0}, 1));
    auto* pager = childOf<PagerLabel>(s.screen);
    ASSERT_NE(pager, nullptr);
    EXPECT_EQ(pager->text(), "Note 2 of 3");
    EXPECT_EQ(pager->accessibleName(), "Note 2 of 3");
    EXPECT_GE(pager->width(), 96);
    EXPECT_TRUE(s.shown("Set up board"));
    s.documents.linkBoard(BoardLink{});
    EXPECT_FALSE(s.shown("Set up board"));
}

// Popovers: entries and what choosing them does.
struct EntryCase {
    const char* name;
    // Accessible name of the button that opens the popover; `entry` is that of the control pressed
    // inside it.
    QString opener;
    QString entry;
    // Whether the entry is lit once the popover is open and before it is pressed.
    bool highlightedBefore;
    // Empty when choosing the entry closes the popover; otherwise the popover that has to remain.
    std::optional<Popover> openAfter;
    std::function<void(Shell&)> check;
};

TEST(MainScreenPopovers, EachEntryActsAndClosesOrStaysAsItShould) {
    const std::vector<EntryCase> cases = {
        {"a shape kind", "Shapes", "Hexagon", false, std::nullopt,
         [](Shell& s) {
             // The choice sets the tool and is also remembered as the shape kind, which the Shapes
             // tooltip shows.
             EXPECT_EQ(toolName(s.ui().tool), "hexagon");
             EXPECT_EQ(kindName(s.ui().shapeKind), "hexagon");
             EXPECT_EQ(s.control("Shapes")->toolTip(), QString::fromUtf8("Shapes — Hexagon (S)"));
         }},
        {"the current kind is lit", "Shapes", "Rectangle", true, std::nullopt, nothing},
        {"X–Y axes by its en dash", "Shapes", QString::fromUtf8("X–Y axes"), false, std::nullopt,
         [](Shell& s) { EXPECT_EQ(toolName(s.ui().tool), "axes"); }},
        {"a background", "Background", "Ruled", false, std::nullopt,
         [](Shell& s) {
             // The dock button wears the icon of the note's background, so both have to change
             // together.
             EXPECT_EQ(s.doc().pages[0]->background, Background::lines);
             EXPECT_EQ(dynamic_cast<IconButton*>(s.control("Background"))->iconName(), "lines");
         }},
        {"the current background is lit", "Background", "Plain", true, std::nullopt,
         [](Shell& s) { EXPECT_EQ(s.doc().pages[0]->background, Background::plain); }},
        {"the switch stays open", "Measurements", "Show measurements", false, Popover::Measure,
         [](Shell& s) {
             // The document has no measure settings until something sets them, so this is checked
             // before they are read. Within a lambda, ASSERT leaves only the lambda.
             ASSERT_TRUE(s.doc().measure);
             EXPECT_TRUE(s.doc().measure->show);
             EXPECT_TRUE(s.highlighted("Measurements"));
             // The popover is still open, so the same switch can be pressed again to turn the
             // measurements off.
             s.press("Show measurements");
             EXPECT_FALSE(s.doc().measure->show);
         }},
        {"a unit chip stays open", "Measurements", "inch", false, Popover::Measure,
         [](Shell& s) {
             // The chip reads "inch" while the document stores "in".
             EXPECT_EQ(s.doc().measure->unit, "in");
             EXPECT_TRUE(s.highlighted("inch"));
             EXPECT_FALSE(s.highlighted("cm"));
         }},
        {"cm is lit without settings", "Measurements", "cm", true, Popover::Measure, nothing},
        {"measure a length", "Measurements", QString::fromUtf8("Measure a length →"), false, std::nullopt,
         [](Shell& s) {
             // The ruler counts as a shape kind, so it also becomes the kind that Shapes
             // remembers.
             EXPECT_EQ(toolName(s.ui().tool), "ruler");
             EXPECT_EQ(kindName(s.ui().shapeKind), "ruler");
         }},
        {"cancel", "Delete this note", "Cancel", false, std::nullopt, [](Shell& s) { EXPECT_EQ(s.doc().pages.size(), 3u); }},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Three notes, so that the Cancel case can show that none was removed.
        Shell s(documentOf({1, 0, 0}));
        s.press(c.opener);
        ASSERT_NE(s.screen.openPopoverPanel(), nullptr);
        // Also proves that the popover contains the entry, since control() fails the test when it
        // finds none.
        EXPECT_EQ(s.highlighted(c.entry), c.highlightedBefore);
        s.press(c.entry);
        EXPECT_EQ(s.ui().openPopover, c.openAfter);
        c.check(s);
    }
}

// Deletes the last note while it is on show, so the screen has to step back to a note that still
// exists. The question and the toast both use the number the note had before it was deleted, 3.
TEST(MainScreenPopovers, DeletingTheThirdOfThreeNotesSaysSoAndShowsNote2Of2) {
    Shell s(documentOf({0, 0, 1}, 2));
    s.press("Delete this note");
    // The pointer is used again after the popover closes, so the panel must be hidden then and not
    // destroyed at once.
    auto* popover = s.screen.openPopoverPanel();
    ASSERT_NE(popover, nullptr);
    QStringList texts;
    for (auto* label : popover->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Delete note 3?"));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("This can't be undone.")));
    s.press("Delete");
    EXPECT_EQ(s.screen.toastText(), "Note 3 deleted");
    EXPECT_EQ(childOf<PagerLabel>(s.screen)->text(), "Note 2 of 2");
    EXPECT_EQ(s.ui().openPopover, std::nullopt);
    EXPECT_FALSE(popover->isVisible());
}

// A document is never left without a note here: the two strokes go with the old note and a blank
// one replaces it. Delete then turns off, as a single empty note has nothing to delete.
TEST(MainScreenPopovers, TheOnlyNoteIsReplacedByABlankOne) {
    Shell s(documentOf({2}));
    s.press("Delete this note");
    QStringList texts;
    for (auto* label : s.screen.openPopoverPanel()->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Delete note 1?"));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("It's the only note, so a blank one takes its place.")));
    s.press("Delete");
    EXPECT_EQ(s.doc().pages.size(), 1u);
    EXPECT_TRUE(s.doc().pages[0]->items->empty());
    EXPECT_EQ(s.screen.toastText(), "Note 1 deleted");
    EXPECT_FALSE(s.control("Delete this note")->isEnabled());
}

TEST(MainScreenPopovers, PopoversOpenWhereTheirButtonsAre) {
    Shell s;
    // Buttons sit inside panels, so their own geometry is relative to the panel. Mapping to the
    // screen makes it comparable with a popover's target.
    auto rectOf = [&](QWidget* w) { return QRect(w->mapTo(&s.screen, QPoint(0, 0)), w->size()); };
    // The Pen button's parent is the rail itself.
    const QRect rail = rectOf(s.control("Pen (P)")->parentWidget());
    s.press("Shapes");
    QRect shapes = s.screen.openPopoverPanel()->target();
    // QRect::right() is left + width − 1, so the 1 gives the true edge before the gap of 14. The
    // same holds for bottom() further down.
    EXPECT_EQ(shapes.left(), rail.right() + 1 + 14);
    EXPECT_EQ(shapes.bottom(), rail.bottom());
    EXPECT_EQ(shapes.width(), 560);
    // Pressed while Shapes is open, so openPopoverPanel must now return the Measurements panel in
    // its place.
    s.press("Measurements");
    const QRect measure = rectOf(s.control("Measurements"));
    EXPECT_EQ(s.screen.openPopoverPanel()->target().left(), measure.left());
    EXPECT_EQ(s.screen.openPopoverPanel()->target().bottom() + 1, measure.top() - 14);
    EXPECT_EQ(s.screen.openPopoverPanel()->target().width(), 330);
}

// Sizes by window width, on the real widgets.
TEST(MainScreenLayout, ButtonsBrandAndToastFollowTheWindowWidth) {
    const struct {
        QSize window;
        int button;
        bool word;
        int toastGap;
        bool boardPanelUp;  ///< the dock's third panel takes a row of its own above the others
    } rows[] = {{{1920, 1080}, 56, true, 104, false}, {{1800, 1000}, 50, true, 104, false}, {{1100, 800}, 46, false, 180, true}};
    // The three widths fall into the three button sizes. Only at 1100 is the dock too narrow for
    // its panels to share a row.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.window.width());
        Shell s(documentOf({0}), row.window);
        EXPECT_EQ(s.control("Undo")->size(), QSize(row.button, row.button));
        EXPECT_EQ(s.control("New note")->height(), row.button);
        QWidget* rail = s.control("Undo")->parentWidget();
        EXPECT_EQ(rail->geometry().left(), 16);
        EXPECT_EQ(rail->geometry().bottom() + 1, row.window.height() - 16);
        // Panels are reached through a button each contains, as they have no name to search by.
        QWidget* saveImagePanel = s.control("Save as image")->parentWidget();
        EXPECT_EQ(saveImagePanel->geometry().right() + 1, row.window.width() - 16);
        const int notesTop = s.control("New note")->parentWidget()->geometry().top();
        // In the wrapped dock the image panel stands one dockGap above the notes panel; otherwise
        // both rest 16 above the window's bottom.
        EXPECT_EQ(saveImagePanel->geometry().bottom() + 1, row.boardPanelUp ? notesTop - dockGap : row.window.height() - 16);
        // The toast has to be showing before its place is measured.
        s.screen.showToast("Saved");
        auto* toast = childOf<ToastView>(s.screen);
        EXPECT_EQ(toast->geometry().bottom() + 1, row.window.height() - row.toastGap);
        // An odd width cannot be centred exactly on whole pixels, so one pixel of difference is
        // allowed.
        EXPECT_NEAR(toast->geometry().left() + toast->width() / 2.0, row.window.width() / 2.0, 1);
        EXPECT_EQ(childOf<Brand>(s.screen)->isWordShown(), row.word);
    }
}

// The manual clock moves in steps: at 6000 ms the first toast's time is long over, but the second
// has been up for only 3000 ms and must still show. Another 500 ms completes its own 3500 and
// hides it.
TEST(MainScreenToast, GoesAfter3500msAndANewTextReplacesIt) {
    Shell s;
    auto* toast = childOf<ToastView>(s.screen);
    s.screen.showToast("Saved to a");
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->accessibleName(), "Saved to a");
    s.clock.advance(3000ms);
    s.screen.showToast("Saved to b");
    s.clock.advance(3000ms);
    EXPECT_EQ(toast->text(), "Saved to b");
    EXPECT_TRUE(toast->isVisible());
    s.clock.advance(500ms);
    EXPECT_FALSE(toast->isVisible());
    EXPECT_EQ(s.screen.toastText(), std::nullopt);
    // The toast lies over the board, so touches have to pass through it.
    EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(MainScreenToast, ALongTextWrapsWithinItsBox) {
    // Three words of about six tenths of a line each: broken anywhere they would take two lines,
    // at word boundaries (as painted) three. The box must hold all of them.
    QWidget window;
    window.resize(700, 500);
    ToastView toast(&window);
    // The estimate below holds only while the toast paints with this same font.
    const QFontMetricsF metrics(uiFont(14, 500));
    // For a 700 px window this gives 640 − 36 = 604. A word then grows to at least 362, so two of
    // them, about 725, cannot share a line, while all three together stay under two full lines.
    const qreal line = toastMaxWidth(700) - 36;
    QString word;
    while (metrics.horizontalAdvance(word) < line * 0.6) word += "m";
    toast.showText(word + " " + word + " " + word);
    // During the fade the text is not fully opaque, and the search for pixels with alpha 255 would
    // find no text.
    ASSERT_TRUE(test::waitUntil([&] { return toast.graphicsEffect() == nullptr; }));  // faded in
    QImage shot(toast.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    toast.render(&shot);
    // −1 means that no text row has been found yet. Scanning from the top, the first hit fixes
    // `first` and each later one moves `last` down.
    int first = -1, last = -1;  // rows of light text on the dark box
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qAlpha(shot.pixel(x, y)) == 255 && qGray(shot.pixel(x, y)) > 160) {
                if (first < 0) first = y;
                last = y;
            }
    ASSERT_GE(first, 0);
    EXPECT_GE(first, 8) << "the first line is cut off";
    EXPECT_LE(last, shot.height() - 8) << "the last line is cut off";
    // Two lines of ink span less than two line heights, so more than 2.2 can only come from a
    // third.
    EXPECT_GT(last - first, 2.2 * metrics.height());  // three lines
}

/// A window with a shadow layer over it and one panel whose shadow it paints.
struct ShadowScene {
    QWidget window;
    ShadowLayer* layer;
    Panel* panel;
    ShadowScene(QSize size, QRect at) : layer(new ShadowLayer(&window)), panel(new Panel(22, &window)) {
        window.resize(size);
        layer->setGeometry(window.rect());
        panel->setGeometry(at);
        layer->setPanels({panel});
    }
};

TEST(ShadowLayer, RepaintsWhereAPanelWasAndIsWhenItMovesOrHides) {
    // Only there: the board beneath repaints whatever the shadow layer repaints.
    ShadowScene scene({800, 600}, {100, 100, 200, 80});
    auto* shadows = scene.layer;
    auto* panel = scene.panel;
    scene.window.show();
    QCoreApplication::processEvents();

    struct PaintWatch : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } watch;
    shadows->installEventFilter(&watch);
    const int reach = shadowReach(panel->look());
    auto area = [&](QRect r) { return r.adjusted(-reach, -reach, reach, reach); };
    auto covers = [&](QRect r) { return (QRegion(r) - watch.painted).isEmpty(); };  // QRegion::contains only asks for overlap

    panel->move(400, 300);
    QCoreApplication::processEvents();
    EXPECT_TRUE(covers(area(QRect(100, 100, 200, 80)))) << "where it was";
    EXPECT_TRUE(covers(area(QRect(400, 300, 200, 80)))) << "where it is";
    EXPECT_FALSE(watch.painted.intersects(QRect(0, 500, 50, 50))) << "nowhere else";

    watch.painted = QRegion();
    panel->hide();
    QCoreApplication::processEvents();
    EXPECT_TRUE(covers(area(QRect(400, 300, 200, 80))));
}

TEST(ShadowLayer, BlursANewShadowBesideAndRepaintsItOnceItHasCome) {
    ShadowScene scene({600, 400}, {100, 100, 300, 80});
    QWidget& window = scene.window;
    auto* panel = scene.panel;
    // What the window shows under the panel's lower edge, where its shadow falls.
    auto shown = [&] {
        QBackingStore* store = window.backingStore();
        QPaintDevice* device = store ? store->paintDevice() : nullptr;
        if (!device || device->devType() != QInternal::Image) return QRgb(0);
        const auto* image = static_cast<const QImage*>(device);
        return image->size().isEmpty() ? QRgb(0) : image->pixel(250, 190);
    };
    const QRgb background = window.palette().color(QPalette::Window).rgb();
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return window.backingStore() && qGray(shown()) > 0; }));
    ASSERT_TRUE(test::waitUntil([&] { return qGray(shown()) < qGray(background); }))
        << "once blurred, the shadow is painted where it falls without anyone asking";

    ShadowCache beside;
    beside.blurBeside(&window, nullptr);
    ShadowCache here;
    const QColor colour = panel->look().shadows[0].color;
    EXPECT_TRUE(beside.shadowImage(QSize(300, 80), 22, 36, colour).isNull()) << "a paint does not wait for the blur";
    ASSERT_TRUE(test::waitUntil([&] { return !beside.shadowImage(QSize(300, 80), 22, 36, colour).isNull(); }));
    EXPECT_EQ(beside.shadowImage(QSize(300, 80), 22, 36, colour), here.shadowImage(QSize(300, 80), 22, 36, colour)) << "the same pixels either way";
}

TEST(ShadowCache, ALongPanelsShadowIsTheWholeBlurOfItsSilhouette) {
    // Made from a small shadow with its middle repeated; every pixel must be the whole blur's.
    struct Case {
        const char* name;
        QSize size;
        qreal radius, blur;
    };
    const Case cases[] = {
        {"a dock, wide and low", {1400, 68}, 22, 36},
        {"a rail, narrow and tall", {68, 900}, 22, 36},
        {"a popover, large both ways", {700, 520}, 18, 36},
        {"the near shadow", {900, 300}, 22, 6},
        {"one pixel longer than the shortest repeated side", {249, 249}, 22, 36},
        {"small: blurred as a whole", {40, 40}, 16, 36},
    };
    const QColor colour = QColor::fromRgba(qRgba(24, 24, 27, 0x1f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShadowCache cache;
        const QImage& made = cache.shadowImage(c.size, c.radius, c.blur, colour);
        const QImage whole = blurredPanelShadow(c.size, c.radius, c.blur, colour);
        ASSERT_EQ(made.size(), whole.size());
        ASSERT_EQ(made.format(), whole.format());
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x) differing += made.pixel(x, y) != whole.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
}  // namespace quorvel
