// The main screen's real widgets offscreen: every control's enabled and highlighted rule and its action, the popovers, keys and toast.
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
#include "app/shell/Popovers.h"
#include "app/shell/ScreenLayout.h"
#include "app/shell/ToastView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

ItemPtr stroke() {
    auto item = std::make_shared<Item>();
    item->id = newId();
    item->kind = ItemKind::pen;
    item->color = "ink";
    item->size = 6;
    item->points = std::vector<Sample>{{10, 10, 0.5}, {40, 40, 0.5}};
    return item;
}

PagePtr note(int items, Background background = Background::plain) {
    auto page = std::make_shared<Page>(*newPage(background));
    auto list = std::make_shared<ItemList>();
    for (int i = 0; i < items; ++i) list->push_back(stroke());
    page->items = std::move(list);
    return page;
}

/// A document of notes with the given item counts, showing note `current`.
DocumentPtr documentOf(std::vector<int> notes, int current = 0) {
    auto doc = std::make_shared<BoardDocument>(*defaultDocument());
    doc->setupSkipped = true;  // the board, not the setup that a first start shows
    doc->pages.clear();
    for (int n : notes) doc->pages.push_back(note(n));
    doc->current = current;
    return doc;
}

/// Our widgets carry no meta-object of their own, so Qt's findChild cannot tell them apart.
template <typename T>
std::vector<T*> childrenOf(QWidget& parent) {
    std::vector<T*> out;
    for (QWidget* w : parent.findChildren<QWidget*>())
        if (auto* t = dynamic_cast<T*>(w)) out.push_back(t);
    return out;
}

template <typename T>
T* childOf(QWidget& parent) {
    auto all = childrenOf<T>(parent);
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? nullptr : all.front();
}

/// The main screen with a scripted host, a manual clock and real document operations.
struct Shell : test::ShellParts {
    explicit Shell(DocumentPtr doc = documentOf({0}), QSize size = {1920, 1080}) {
        bridge.respond = [this](std::string_view name, const Json&) -> CommandResult {
            if (name == "window_is_fullscreen") return Json(fullscreen);
            if (name == "save_png_bytes") return Json("/home/teacher/Pictures/Quorvel/x.png");
            if (name == "save_pdf_bytes") return Json("/home/teacher/Pictures/Quorvel/lesson.pdf");
            return Json();
        };
        onToast = [this](std::string text) { screen.showToast(std::move(text)); };
        onUpdatesChanged = [this] { screen.updatesChanged(); };
        onClosePrompt = [this] { screen.closeUpdatePrompt(); };
        screen.resize(size);
        screen.show();
        documents.setLoadedDocument(std::move(doc));
    }

    /// The shown control with accessible name `name`; fails the test when there is none or several.
    QAbstractButton* control(const QString& name) {
        QAbstractButton* found = nullptr;
        for (auto* b : screen.findChildren<QAbstractButton*>())
            if (b->accessibleName() == name && b->isVisibleTo(&screen)) {
                EXPECT_EQ(found, nullptr) << "two controls named " << name.toStdString();
                found = b;
            }
        EXPECT_NE(found, nullptr) << "no control named " << name.toStdString();
        return found;
    }
    bool shown(const QString& name) {
        for (auto* b : screen.findChildren<QAbstractButton*>())
            if (b->accessibleName() == name && b->isVisibleTo(&screen)) return true;
        return false;
    }
    bool highlighted(const QString& name) { return dynamic_cast<ShellButton*>(control(name))->isHighlighted(); }
    void press(const QString& name) {
        if (QAbstractButton* b = control(name)) b->click();
    }
    const BoardDocument& doc() { return *documents.document(); }
    const UiState& ui() { return screen.uiState(); }
    void key(int code, Qt::KeyboardModifiers mods = {}, QWidget* to = nullptr, const QString& text = {}) {
        QWidget* target = to ? to : QApplication::focusWidget() ? QApplication::focusWidget() : &screen;
        QKeyEvent event(QEvent::KeyPress, code, mods, text);
        QApplication::sendEvent(target, &event);
    }

    bool fullscreen = false;
    MainScreen screen{services()};
};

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
    std::vector<int> notes;
    int current;
    std::function<void(Shell&)> before;  ///< brings the screen into the situation
    QString control;
    bool enabled;
    bool highlighted;
    std::function<void(Shell&)> check;  ///< after pressing (only pressed when enabled)
};

void nothing(Shell&) {}

TEST(MainScreenControls, EachControlHasItsStateAndAction) {
    const std::vector<ControlCase> cases = {
        {"Select", {0}, 0, nothing, "Select — tap a shape to move or delete it (A)", true, false,
         [](Shell& s) { EXPECT_EQ(toolName(s.ui().tool), "select"); }},
        {"Pen lit at start", {0}, 0, nothing, "Pen (P)", true, true, [](Shell& s) { EXPECT_EQ(toolName(s.ui().tool), "pen"); }},
        {"Magic pen closes the shapes popover", {0}, 0, [](Shell& s) { s.press("Shapes"); }, "Magic pen — shapes snap perfect (M)", true,
         false, [](Shell& s) {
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
             EXPECT_EQ(toolName(s.ui().tool), "rect");
             EXPECT_EQ(s.ui().openPopover, Popover::Shapes);
             EXPECT_TRUE(s.screen.openPopoverPanel()->isVisible());
             EXPECT_TRUE(s.highlighted("Shapes"));
             EXPECT_EQ(s.control("Shapes")->toolTip(), QString::fromUtf8("Shapes — Rectangle (S)"));
         }},
        {"Shapes lit for the angle tool, closes its popover", {0}, 0,
         [](Shell& s) {
             s.press("Measurements");
             s.press(QString::fromUtf8("Measure an angle →"));
             s.press("Shapes");
         },
         "Shapes", true, true,
         [](Shell& s) {
             EXPECT_EQ(toolName(s.ui().tool), "angle");
             EXPECT_EQ(s.ui().openPopover, std::nullopt);
             EXPECT_EQ(s.control("Shapes")->toolTip(), QString::fromUtf8("Shapes — Angle (degrees) (S)"));
         }},
        {"Clear off on an empty note", {0}, 0, nothing, "Clear this note", false, false, nothing},
        {"Clear empties the note, undoably, and leaves the popover", {3}, 0, [](Shell& s) { s.press("Background"); }, "Clear this note",
         true, false,
         [](Shell& s) {
             EXPECT_TRUE(s.doc().pages[0]->items->empty());
             EXPECT_TRUE(s.control("Undo")->isEnabled());
             EXPECT_EQ(s.ui().openPopover, Popover::Background);
             EXPECT_EQ(s.control("Clear this note")->toolTip(), "Clear this note (undoable)");
         }},
        {"Swatch turns the eraser into the pen", {0}, 0, [](Shell& s) { s.press("Eraser (E)"); }, "Colour #2563eb", true, false,
         [](Shell& s) {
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
             EXPECT_EQ(s.ui().size, 12);
             EXPECT_EQ(toolName(s.ui().tool), "eraser");
             EXPECT_TRUE(s.highlighted("Size 12"));
             EXPECT_FALSE(s.highlighted("Size 6"));
         }},
        {"Size 6 lit at start", {0}, 0, nothing, "Size 6", true, true, nothing},
        {"Undo off without history", {2}, 0, nothing, "Undo", false, false, nothing},
        {"Undo steps back and leaves the popover", {2}, 0,
         [](Shell& s) {
             s.press("Clear this note");
             s.press("Shapes");
         },
         "Undo", true, false,
         [](Shell& s) {
             EXPECT_EQ(s.doc().pages[0]->items->size(), 2u);
             EXPECT_TRUE(s.control("Redo")->isEnabled());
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
             EXPECT_EQ(s.doc().pages.size(), 3u);
             EXPECT_EQ(s.doc().current, 1);
         }},
        {"Delete off for one empty note", {0}, 0, nothing, "Delete this note", false, false, nothing},
        {"Delete on for one note with items; lit while open", {1}, 0, nothing, "Delete this note", true, false,
         [](Shell& s) {
             EXPECT_EQ(s.ui().openPopover, Popover::Delete);
             EXPECT_TRUE(s.highlighted("Delete this note"));
         }},
        {"Delete on for two empty notes", {0, 0}, 0, nothing, "Delete this note", true, false,
         [](Shell& s) { EXPECT_EQ(s.ui().openPopover, Popover::Delete); }},
        {"Set up board records the wish", {0}, 0, [](Shell& s) { s.documents.skipSetup(); }, "Set up board", true, false,
         [](Shell& s) {
             EXPECT_EQ(s.doc().setupSkipped, false);
             EXPECT_TRUE(s.screen.isSettingUp());
         }},
        {"Save as image hands a picture to the host and toasts where", {1}, 0, nothing, "Save as image", true, false,
         [](Shell& s) {
             ASSERT_FALSE(s.bridge.calls.empty());
             EXPECT_EQ(s.bridge.calls.back().name, "save_png_bytes");
             s.bridge.deliver();
             EXPECT_EQ(s.screen.toastText(), "Saved to /home/teacher/Pictures/Quorvel/x.png");
         }},
        {"Save lesson as PDF, beside Save as image, hands every note to the host and toasts where", {1, 0, 2}, 1, nothing,
         "Save lesson as PDF", true, false,
         [](Shell& s) {
             QWidget* pdfButton = s.control("Save lesson as PDF");
             QWidget* pngButton = s.control("Save as image");
             EXPECT_EQ(pdfButton->parentWidget(), pngButton->parentWidget());
             EXPECT_GT(pdfButton->geometry().left(), pngButton->geometry().right());
             ASSERT_FALSE(s.bridge.calls.empty());
             const auto& call = s.bridge.calls.back();
             EXPECT_EQ(call.name, "save_pdf_bytes");
             const std::string name = call.args.find("fileName")->asString();
             EXPECT_TRUE(name.starts_with("quorvel-") && name.find("-p") == std::string::npos) << name;
             const std::string& pdf = call.args.find("pdf")->asString();
             EXPECT_TRUE(pdf.starts_with("%PDF-"));
             size_t pages = 0;  // one page object per note, whichever note is on show
             for (size_t at = pdf.find("/Type /Page\n"); at != std::string::npos; at = pdf.find("/Type /Page\n", at + 1)) ++pages;
             EXPECT_EQ(pages, 3u);
             s.bridge.deliver();
             EXPECT_EQ(s.screen.toastText(), "Saved to /home/teacher/Pictures/Quorvel/lesson.pdf");
         }},
        {"Fullscreen asks the window, then sets the opposite", {0}, 0, [](Shell& s) { s.bridge.deliver(); }, "Fullscreen", true, false,
         [](Shell& s) {
             s.bridge.deliver();
             s.bridge.deliver();
             ASSERT_GE(s.bridge.calls.size(), 2u);
             const auto& last = s.bridge.calls.back();
             EXPECT_EQ(s.bridge.calls[s.bridge.calls.size() - 2].name, "window_is_fullscreen");
             EXPECT_EQ(last.name, "window_set_fullscreen");
             EXPECT_TRUE(last.args.find("fullscreen")->asBool());
             EXPECT_EQ(s.control("Fullscreen")->toolTip(), "Fullscreen (F11)");
         }},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        Shell s(documentOf(c.notes, c.current));
        c.before(s);
        QAbstractButton* button = s.control(c.control);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isEnabled(), c.enabled);
        EXPECT_EQ(s.highlighted(c.control), c.highlighted);
        const BoardDocument* before = s.documents.document().get();
        const UiState ui = s.ui();
        button->click();
        if (c.enabled) c.check(s);
        else {
            EXPECT_EQ(s.documents.document().get(), before);
            EXPECT_EQ(s.ui(), ui);
        }
    }
}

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
    QString opener;
    QString entry;
    bool highlightedBefore;
    std::optional<Popover> openAfter;
    std::function<void(Shell&)> check;
};

TEST(MainScreenPopovers, EachEntryActsAndClosesOrStaysAsItShould) {
    const std::vector<EntryCase> cases = {
        {"a shape kind", "Shapes", "Hexagon", false, std::nullopt,
         [](Shell& s) {
             EXPECT_EQ(toolName(s.ui().tool), "hexagon");
             EXPECT_EQ(kindName(s.ui().shapeKind), "hexagon");
             EXPECT_EQ(s.control("Shapes")->toolTip(), QString::fromUtf8("Shapes — Hexagon (S)"));
         }},
        {"the current kind is lit", "Shapes", "Rectangle", true, std::nullopt, nothing},
        {"X–Y axes by its en dash", "Shapes", QString::fromUtf8("X–Y axes"), false, std::nullopt,
         [](Shell& s) { EXPECT_EQ(toolName(s.ui().tool), "axes"); }},
        {"a background", "Background", "Ruled", false, std::nullopt,
         [](Shell& s) {
             EXPECT_EQ(s.doc().pages[0]->background, Background::lines);
             EXPECT_EQ(dynamic_cast<IconButton*>(s.control("Background"))->iconName(), "lines");
         }},
        {"the current background is lit", "Background", "Plain", true, std::nullopt,
         [](Shell& s) { EXPECT_EQ(s.doc().pages[0]->background, Background::plain); }},
        {"the switch stays open", "Measurements", "Show measurements", false, Popover::Measure,
         [](Shell& s) {
             ASSERT_TRUE(s.doc().measure);
             EXPECT_TRUE(s.doc().measure->show);
             EXPECT_TRUE(s.highlighted("Measurements"));
             s.press("Show measurements");
             EXPECT_FALSE(s.doc().measure->show);
         }},
        {"a unit chip stays open", "Measurements", "inch", false, Popover::Measure,
         [](Shell& s) {
             EXPECT_EQ(s.doc().measure->unit, "in");
             EXPECT_TRUE(s.highlighted("inch"));
             EXPECT_FALSE(s.highlighted("cm"));
         }},
        {"cm is lit without settings", "Measurements", "cm", true, Popover::Measure, nothing},
        {"measure a length", "Measurements", QString::fromUtf8("Measure a length →"), false, std::nullopt,
         [](Shell& s) {
             EXPECT_EQ(toolName(s.ui().tool), "ruler");
             EXPECT_EQ(kindName(s.ui().shapeKind), "ruler");
         }},
        {"cancel", "Delete this note", "Cancel", false, std::nullopt, [](Shell& s) { EXPECT_EQ(s.doc().pages.size(), 3u); }},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Shell s(documentOf({1, 0, 0}));
        s.press(c.opener);
        ASSERT_NE(s.screen.openPopoverPanel(), nullptr);
        EXPECT_EQ(s.highlighted(c.entry), c.highlightedBefore);
        s.press(c.entry);
        EXPECT_EQ(s.ui().openPopover, c.openAfter);
        c.check(s);
    }
}

TEST(MainScreenPopovers, DeletingTheThirdOfThreeNotesSaysSoAndShowsNote2Of2) {
    Shell s(documentOf({0, 0, 1}, 2));
    s.press("Delete this note");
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
    auto rectOf = [&](QWidget* w) { return QRect(w->mapTo(&s.screen, QPoint(0, 0)), w->size()); };
    const QRect rail = rectOf(s.control("Pen (P)")->parentWidget());
    s.press("Shapes");
    QRect shapes = s.screen.openPopoverPanel()->target();
    EXPECT_EQ(shapes.left(), rail.right() + 1 + 14);
    EXPECT_EQ(shapes.bottom(), rail.bottom());
    EXPECT_EQ(shapes.width(), 560);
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
    for (const auto& row : rows) {
        SCOPED_TRACE(row.window.width());
        Shell s(documentOf({0}), row.window);
        EXPECT_EQ(s.control("Undo")->size(), QSize(row.button, row.button));
        EXPECT_EQ(s.control("New note")->height(), row.button);
        QWidget* rail = s.control("Undo")->parentWidget();
        EXPECT_EQ(rail->geometry().left(), 16);
        EXPECT_EQ(rail->geometry().bottom() + 1, row.window.height() - 16);
        QWidget* saveImagePanel = s.control("Save as image")->parentWidget();
        EXPECT_EQ(saveImagePanel->geometry().right() + 1, row.window.width() - 16);
        const int notesTop = s.control("New note")->parentWidget()->geometry().top();
        EXPECT_EQ(saveImagePanel->geometry().bottom() + 1, row.boardPanelUp ? notesTop - dockGap : row.window.height() - 16);
        s.screen.showToast("Saved");
        auto* toast = childOf<ToastView>(s.screen);
        EXPECT_EQ(toast->geometry().bottom() + 1, row.window.height() - row.toastGap);
        EXPECT_NEAR(toast->geometry().left() + toast->width() / 2.0, row.window.width() / 2.0, 1);
        EXPECT_EQ(childOf<Brand>(s.screen)->isWordShown(), row.word);
    }
}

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
    EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(MainScreenToast, ALongTextWrapsWithinItsBox) {
    // Three words of about six tenths of a line each: broken anywhere they would take two lines,
    // at word boundaries (as painted) three. The box must hold all of them.
    QWidget window;
    window.resize(700, 500);
    ToastView toast(&window);
    const QFontMetricsF metrics(uiFont(14, 500));
    const qreal line = toastMaxWidth(700) - 36;
    QString word;
    while (metrics.horizontalAdvance(word) < line * 0.6) word += "m";
    toast.showText(word + " " + word + " " + word);
    ASSERT_TRUE(test::waitUntil([&] { return toast.graphicsEffect() == nullptr; }));  // faded in
    QImage shot(toast.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    toast.render(&shot);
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
    EXPECT_GT(last - first, 2.2 * metrics.height());  // three lines
}

TEST(ShadowLayer, RepaintsWhereAPanelWasAndIsWhenItMovesOrHides) {
    // Only there: the board beneath repaints whatever the shadow layer repaints.
    QWidget window;
    window.resize(800, 600);
    auto* shadows = new ShadowLayer(&window);
    shadows->setGeometry(window.rect());
    auto* panel = new Panel(22, &window);
    panel->setGeometry(100, 100, 200, 80);
    shadows->setPanels({panel});
    window.show();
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

// Keys: a list of presses with the state they leave.
struct KeyStep {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    const char* tool;
    size_t items;  ///< on the note afterwards
};

TEST(MainScreenKeys, ShortcutsActOnTheWholeWindowButNotInTextFields) {
    Shell s(documentOf({2}));
    s.press("Clear this note");
    s.press("Shapes");
    const std::vector<KeyStep> steps = {
        {"E", Qt::Key_E, {}, "eraser", 0},
        {"Ctrl+Z undoes", Qt::Key_Z, Qt::ControlModifier, "eraser", 2},
        {"Ctrl+Shift+Z redoes", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "eraser", 0},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, "eraser", 2},
        {"Ctrl+Y redoes", Qt::Key_Y, Qt::ControlModifier, "eraser", 0},
        {"Shift+P", Qt::Key_P, Qt::ShiftModifier, "pen", 0},
        {"Ctrl+A nothing", Qt::Key_A, Qt::ControlModifier, "pen", 0},
        {"Alt+M nothing", Qt::Key_M, Qt::AltModifier, "pen", 0},
        {"Space", Qt::Key_Space, {}, "hand", 0},
        {"S the kind", Qt::Key_S, {}, "rect", 0},
        {"M", Qt::Key_M, {}, "magic", 0},
        {"H", Qt::Key_H, {}, "highlighter", 0},
        {"A", Qt::Key_A, {}, "select", 0},
        {"V", Qt::Key_V, {}, "hand", 0},
    };
    for (const KeyStep& step : steps) {
        SCOPED_TRACE(step.name);
        s.key(step.key, step.mods);
        EXPECT_EQ(toolName(s.ui().tool), step.tool);
        EXPECT_EQ(s.doc().pages[0]->items->size(), step.items);
        EXPECT_EQ(s.ui().openPopover, Popover::Shapes);  // keys never close a popover
    }

    // A text field keeps its letters.
    auto* field = new QLineEdit(&s.screen);
    field->show();
    QApplication::setActiveWindow(&s.screen);
    field->setFocus();
    if (QApplication::focusWidget() == field) {
        s.key(Qt::Key_P, {}, field, "p");
        EXPECT_EQ(field->text(), "p");
        EXPECT_EQ(toolName(s.ui().tool), "hand");
        // Ctrl+Z is the field's own undo there, not the board's.
        s.key(Qt::Key_Z, Qt::ControlModifier, field);
        EXPECT_EQ(field->text(), "");
        EXPECT_EQ(s.doc().pages[0]->items->size(), 0u);
    } else {
        ADD_FAILURE() << "the text field could not take the focus";
    }
}

TEST(MainScreenKeys, DeleteRemovesTheSelectionWhereverTheFocusIsButNotFromATextField) {
    Shell s(documentOf({1}));
    s.press("Select — tap a shape to move or delete it (A)");
    BoardView* board = s.screen.board();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(25, 25), board->mapToGlobal(QPointF(25, 25)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
        QApplication::sendEvent(board, &e);
    }
    ASSERT_TRUE(board->interaction().selectionBox().has_value());
    QApplication::setActiveWindow(&s.screen);

    auto* field = new QLineEdit(&s.screen);
    field->show();
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    s.key(Qt::Key_Backspace, {}, field);
    EXPECT_EQ(s.doc().pages[0]->items->size(), 1u);  // the field's own key

    // After a toolbar press the focus is on the screen, not the board.
    s.screen.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &s.screen);
    s.key(Qt::Key_Delete);
    EXPECT_EQ(s.doc().pages[0]->items->size(), 0u);
    EXPECT_FALSE(board->interaction().selectionBox().has_value());
}

TEST(MainScreenKeys, F11TogglesFullscreenThroughTheWindow) {
    Shell s;
    s.bridge.deliver();
    s.bridge.calls.clear();
    s.fullscreen = true;
    s.key(Qt::Key_F11, Qt::ShiftModifier);
    s.bridge.deliver();
    s.bridge.deliver();
    ASSERT_EQ(s.bridge.calls.size(), 2u);
    EXPECT_EQ(s.bridge.calls[1].name, "window_set_fullscreen");
    EXPECT_FALSE(s.bridge.calls[1].args.find("fullscreen")->asBool());
}

TEST(MainScreenBoard, TheBoardGetsTheStateAndATouchOnItClosesThePopover) {
    Shell s(documentOf({1, 0}, 1));
    s.press("Colour #e5484d");
    s.press("Size 3");
    s.press("Shapes");
    s.press("Toggle board colour");
    s.documents.setMeasure(true, std::string("mm"));
    const BoardInputs& in = s.screen.board()->inputs();
    EXPECT_EQ(in.page, s.doc().pages[1]);
    EXPECT_EQ(in.theme, Theme::chalk);
    EXPECT_EQ(in.tool, shapeTool(ItemKind::rect));
    EXPECT_EQ(in.color, "#e5484d");
    EXPECT_EQ(in.size, 3);
    EXPECT_TRUE(in.measure.show);
    EXPECT_EQ(in.measure.unit, "mm");
    EXPECT_EQ(s.screen.board()->geometry(), s.screen.rect());

    ASSERT_EQ(s.ui().openPopover, Popover::Shapes);
    const QPointF at(900, 300);
    QMouseEvent down(QEvent::MouseButtonPress, at, s.screen.board()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(s.screen.board(), &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, s.screen.board()->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(s.screen.board(), &up);
    EXPECT_EQ(s.ui().openPopover, std::nullopt);
}

TEST(MainScreenBoard, TheBoardIsGivenTheNotesNextToTheCurrentOneTheNextFirst) {
    struct Case {
        int pages, current;
        std::vector<int> nearby;
    };
    for (const Case& c : {Case{1, 0, {}}, Case{3, 0, {1}}, Case{3, 1, {2, 0}}, Case{3, 2, {1}}}) {
        Shell s(documentOf(std::vector<int>(size_t(c.pages), 0), c.current));
        std::vector<PagePtr> want;
        for (int i : c.nearby) want.push_back(s.doc().pages[size_t(i)]);
        EXPECT_EQ(s.screen.board()->inputs().nearby, want) << c.pages << " notes, current " << c.current;
    }
}

TEST(MainScreenBoard, FreeSpaceAroundTheControlsBelongsToTheBoard) {
    Shell s;
    const QSize size = s.screen.size();
    // Between the dock's panels, the brand, the toast, and the middle of the board.
    const QPoint points[] = {{size.width() / 2, size.height() / 2}, {30, 30}, {size.width() / 2, size.height() - 120}};
    s.screen.showToast("Saved to somewhere");
    for (QPoint p : points) EXPECT_EQ(s.screen.childAt(p), s.screen.board()) << p.x() << "," << p.y();
    const auto panels = childrenOf<RowPanel>(s.screen);
    ASSERT_EQ(panels.size(), 3u);
    for (auto* panel : panels) {
        const QPoint gap(panel->geometry().left() - 6, panel->geometry().center().y());
        EXPECT_EQ(s.screen.childAt(gap), s.screen.board());
    }
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

QStringList labelTexts(QWidget& panel) {
    QStringList texts;
    for (auto* label : panel.findChildren<QLabel*>())
        if (label->isVisibleTo(&panel)) texts << label->text();
    return texts;
}

TEST(MainScreenUpdate, TheOfferShowsInTheDockAndUpdateNowInstallsFromItsPopover) {
    Shell s;
    EXPECT_FALSE(s.shown("Update"));
    s.updates.checkForUpdate();
    ASSERT_TRUE(s.shown("Update"));
    EXPECT_TRUE(s.control("Update")->isEnabled());
    EXPECT_FALSE(s.highlighted("Update"));

    s.press("Update");
    EXPECT_EQ(s.ui().openPopover, Popover::Update);
    EXPECT_TRUE(s.highlighted("Update"));
    PopoverPanel* popover = s.screen.openPopoverPanel();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(labelTexts(*popover), (QStringList{"Quorvel 0.4.1 is ready", "Faster ink\nSharper shapes",
                                                 "The board closes for a few seconds and opens again. Your notes are saved first."}));
    const QRect button(s.control("Update")->mapTo(&s.screen, QPoint(0, 0)), s.control("Update")->size());
    EXPECT_EQ(popover->target().right(), button.right() + 6);
    EXPECT_EQ(popover->target().width(), 320);
    s.press("Later");
    EXPECT_FALSE(s.ui().openPopover);

    s.installFailure = "signature does not verify";
    s.press("Update");
    s.press("Update now");
    EXPECT_FALSE(s.ui().openPopover);
    EXPECT_EQ(s.installs, 1);
    // Saved, synced and refused at once here; the dock forgets the offer until a later check.
    EXPECT_EQ(s.screen.toastText(), "Update failed: signature does not verify");
    EXPECT_FALSE(s.shown("Update"));
}

TEST(MainScreenUpdate, APressAnywherePutsOffTheUnattendedInstall) {
    const std::vector<std::pair<const char*, std::function<void(Shell&)>>> presses = {
        {"a finger or mouse on the board",
         [](Shell& s) {
             QMouseEvent down(QEvent::MouseButtonPress, QPointF(600, 400), QPointF(600, 400), Qt::LeftButton, Qt::LeftButton, {});
             QApplication::sendEvent(s.screen.board(), &down);
             QMouseEvent up(QEvent::MouseButtonRelease, QPointF(600, 400), QPointF(600, 400), Qt::LeftButton, {}, {});
             QApplication::sendEvent(s.screen.board(), &up);
         }},
        {"a key", [](Shell& s) { s.key(Qt::Key_Shift); }},
    };
    for (const auto& [name, press] : presses) {
        SCOPED_TRACE(name);
        Shell s;
        s.updates.start();  // 20:00 local: outside school hours
        s.clock.advance(29min);
        press(s);
        s.clock.advance(2min);  // 20:31: it would have installed at 20:30
        EXPECT_EQ(s.installs, 0);
        s.clock.advance(28min);  // 20:59, half an hour after the press
        EXPECT_EQ(s.installs, 1);
    }
}

// Pictures and PDF pages: every way in lands as one change, and a bad file changes nothing.
struct InsertFiles {
    QTemporaryDir dir;
    QString png, pdf, text;
    InsertFiles() {
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(QColor("#2563eb"));
        png = dir.filePath("diagram.png");
        EXPECT_TRUE(picture.save(png));
        pdf = dir.filePath("sheet.pdf");
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.fillRect(QRect(100, 100, 400, 400), Qt::red);
        writer.newPage();
        painter.fillRect(QRect(100, 100, 400, 400), Qt::green);
        painter.end();
        text = dir.filePath("list.txt");
        QFile f(text);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
};

void dropOn(QWidget* target, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
}

TEST(MainScreenInsert, EachWayInAddsThePictureAsOneUndoableChange) {
    InsertFiles files;
    const std::vector<std::pair<const char*, std::function<void(Shell&)>>> ways = {
        {"dropped on the screen", [&](Shell& s) { dropOn(&s.screen, {files.png}); }},
        {"pasted as a picture",
         [&](Shell& s) {
             QImage copied(300, 200, QImage::Format_RGB32);
             copied.fill(Qt::darkGreen);
             QGuiApplication::clipboard()->setImage(copied);
             s.key(Qt::Key_V, Qt::ControlModifier);
         }},
        {"pasted as a PNG file's bytes",
         [&](Shell& s) {
             QFile png(files.png);
             ASSERT_TRUE(png.open(QIODevice::ReadOnly));
             auto* data = new QMimeData;
             data->setData("image/png", png.readAll());
             QGuiApplication::clipboard()->setMimeData(data);
             s.key(Qt::Key_V, Qt::ControlModifier);
         }},
        {"pasted as a copied file",
         [&](Shell& s) {
             auto* data = new QMimeData;
             data->setUrls({QUrl::fromLocalFile(files.png)});
             QGuiApplication::clipboard()->setMimeData(data);
             s.key(Qt::Key_V, Qt::ControlModifier);
         }},
        {"chosen in the dialog",
         [&](Shell& s) {
             s.press("Insert picture or PDF");
             QFileDialog* dialog = s.screen.insertDialog();
             ASSERT_NE(dialog, nullptr);
             const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
             EXPECT_EQ(dialog->directory().absolutePath(), QDir(documents).exists() ? documents : QDir::homePath());
             EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
             dialog->selectFile(files.png);
             static_cast<QDialog*>(dialog)->accept();  // as its Open button does
         }},
    };
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        Shell s(documentOf({2}));
        const DocumentPtr before = s.documents.document();
        way(s);
        const ItemList& items = *currentPage(s.doc())->items;
        ASSERT_EQ(items.size(), 3u);
        const Item& picture = *items.back();
        EXPECT_EQ(picture.kind, ItemKind::image);
        EXPECT_TRUE(picture.src->starts_with("data:image/png;base64,")) << picture.src->substr(0, 30);
        EXPECT_EQ(picture.w, 300);
        EXPECT_EQ(picture.h, 200);
        // In the middle of what the board shows.
        const ViewportReport& view = s.screen.viewport();
        EXPECT_NEAR(*picture.x + 150, view.view.x + view.width / 2, 0.1);
        EXPECT_NEAR(*picture.y + 100, view.view.y + view.height / 2, 0.1);
        EXPECT_EQ(s.doc().pages.size(), 1u);
        s.key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(currentPage(s.doc())->items, currentPage(*before)->items);
    }
}

TEST(MainScreenInsert, PastedSvgBytesBringInNothingTheyName) {
    InsertFiles files;
    const QByteArray svg = QString(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="300" )"
                                   R"(height="200"><rect width="300" height="200" fill="#ffffff"/><image width="300" height="200" )"
                                   R"(xlink:href="%1"/></svg>)")
                               .arg(files.png)
                               .toUtf8();
    // Copied as SVG, or under a type of which the platform would have made an image itself.
    for (const char* type : {"image/svg+xml", "image/x-portable-pixmap"}) {
        SCOPED_TRACE(type);
        Shell s(documentOf({2}));
        auto* data = new QMimeData;
        data->setData(type, svg);
        QGuiApplication::clipboard()->setMimeData(data);
        s.key(Qt::Key_V, Qt::ControlModifier);
        const ItemList& items = *currentPage(s.doc())->items;
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(decodeImageSource(*items.back()->src).pixelColor(150, 100).name(), "#ffffff");
    }
}

TEST(MainScreenInsert, APdfBecomesNotesAfterTheCurrentOneAndABadFileChangesNothing) {
    InsertFiles files;
    Shell s(documentOf({1, 0, 0}, 1));
    dropOn(s.screen.board(), {files.pdf});
    ASSERT_EQ(s.doc().pages.size(), 5u);
    EXPECT_EQ(s.doc().current, 2);
    for (int n : {2, 3}) {
        const ItemList& items = *s.doc().pages[static_cast<size_t>(n)]->items;
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items.front()->kind, ItemKind::image);
        EXPECT_EQ(items.front()->x, 0);
    }
    EXPECT_EQ(s.screen.toastText(), "Added 2 pages from sheet.pdf");

    const DocumentPtr before = s.documents.document();
    dropOn(&s.screen, {files.png, files.text});
    EXPECT_EQ(s.documents.document(), before);
    EXPECT_EQ(s.screen.toastText(), "list.txt is not a picture or a PDF");

    QGuiApplication::clipboard()->setText("words");
    s.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s.documents.document(), before);
    EXPECT_EQ(s.screen.toastText(), "There is no picture to paste");
}

}  // namespace
}  // namespace quorvel
