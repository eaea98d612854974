// The main screen's real widgets offscreen: keys, the board's share of input, the update offer, and pictures and PDFs brought in.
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
#include "app/shell/Popovers.h"
#include "app/shell/ScreenLayout.h"
#include "app/shell/ToastView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test::childrenOf;
using test::documentOf;
using test::note;
using test::Shell;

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

TEST(MainScreenBoard, PenOnlyTurnsItselfOnAtTheFirstPenAndTheSwitchTurnsItOff) {
    Shell s;
    BoardView& board = *s.screen.board();
    QPointingDevice* fingers = QTest::createTouchDevice();
    // Before any pen, fingers draw.
    QTest::touchEvent(&board, fingers).press(0, QPoint(300, 300));
    QTest::touchEvent(&board, fingers).move(0, QPoint(400, 300));
    QTest::touchEvent(&board, fingers).release(0, QPoint(400, 300));
    EXPECT_EQ(s.doc().pages[0]->items->size(), 1u);
    EXPECT_FALSE(s.control("Draw with the pen only")->isChecked());

    const auto* stylus = new QPointingDevice("stylus", 2, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                                             QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    auto pen = [&](QEvent::Type type, QPointF at) {
        QTabletEvent e(type, stylus, at, board.mapToGlobal(at), 0.5, 0, 0, 0, 0, 0, {},
                       type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton, type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        QApplication::sendEvent(&board, &e);
    };
    pen(QEvent::TabletPress, {300, 500});
    pen(QEvent::TabletMove, {400, 500});
    pen(QEvent::TabletRelease, {400, 500});
    EXPECT_EQ(s.doc().pages[0]->items->size(), 2u);  // the first pen stroke is drawn as ever
    EXPECT_EQ(s.screen.toastText(), "Pen only: fingers move and zoom the board");
    EXPECT_TRUE(s.ui().penOnly);
    EXPECT_TRUE(board.inputs().penOnly);
    EXPECT_TRUE(s.control("Draw with the pen only")->isChecked());

    s.press("Draw with the pen only");
    EXPECT_FALSE(s.ui().penOnly);
    EXPECT_FALSE(board.inputs().penOnly);
    s.screen.showToast("Something else");
    pen(QEvent::TabletPress, {300, 600});
    pen(QEvent::TabletRelease, {300, 600});
    EXPECT_FALSE(s.ui().penOnly);  // only the first pen of a run turns it on
    EXPECT_EQ(s.screen.toastText(), "Something else");

    // Turned on by hand: a finger moves the board and draws nothing (once the pen's hand has gone).
    s.press("Draw with the pen only");
    ASSERT_TRUE(board.inputs().penOnly);
    QThread::msleep(600);
    QTest::touchEvent(&board, fingers).press(1, QPoint(300, 300));
    QTest::touchEvent(&board, fingers).move(1, QPoint(400, 350));
    QTest::touchEvent(&board, fingers).release(1, QPoint(400, 350));
    EXPECT_EQ(s.doc().pages[0]->items->size(), 3u);
    const ViewState v = board.interaction().pageView();
    EXPECT_DOUBLE_EQ(v.x, -100);
    EXPECT_DOUBLE_EQ(v.y, -50);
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
