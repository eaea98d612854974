// The board view offscreen: real Qt pointer, touch, pen, wheel and key events in, edits and frames out.
#include "BoardViewFixture.h"
#include "QtWait.h"
#include "TestItems.h"
#include "TestPictures.h"
#include "app/board/BoardView.h"
#include "app/shell/BoardChrome.h"
#include "render/BoardCompositor.h"
#include "render/FrameComposer.h"
#include "render/ImageCache.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QPointingDevice>
#include <QTest>

#include <cmath>
#include <functional>

namespace quorvel {
namespace {

using test::shape;
using test::stroke;
using test::ViewFixture;

TEST_F(ViewFixture, ManyEventsMakeOneFrame) {
    settle();
    const int before = view.framesDrawn();
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(10, 10));
    for (int i = 0; i < 20; ++i) QTest::mouseMove(&view, QPoint(10 + i * 5, 10));
    EXPECT_EQ(view.framesDrawn(), before);  // nothing drawn inside the event handlers
    ASSERT_TRUE(test::waitUntil([&] { return view.framesDrawn() > before; }, 1000));
    EXPECT_EQ(view.framesDrawn(), before + 1);

    // Samples one per turn of the event loop, far faster than the display: still one frame per
    // display frame.
    const int start = view.framesDrawn();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 40; ++i) {
        QTest::mouseMove(&view, QPoint(110 + i, 10 + i % 3));
        QCoreApplication::processEvents();
    }
    const double hz = view.screen()->refreshRate() > 1 ? view.screen()->refreshRate() : 60;
    EXPECT_LE(view.framesDrawn() - start, static_cast<int>(clock.elapsed() * hz / 1000) + 2);

    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(150, 10));
    settle();
    EXPECT_EQ(page->items->back()->points->size(), 60u);  // the first move is on the press point
}

TEST_F(ViewFixture, TwoTouchPointsDrawTwoStrokes) {
    QPointingDevice* screen = QTest::createTouchDevice();
    QTest::touchEvent(&view, screen).press(0, QPoint(10, 10)).press(1, QPoint(10, 200));
    QTest::touchEvent(&view, screen).move(0, QPoint(100, 10)).move(1, QPoint(100, 200));
    QTest::touchEvent(&view, screen).move(0, QPoint(150, 20)).move(1, QPoint(150, 220));
    EXPECT_EQ(view.interaction().liveItems().size(), 2u);
    QTest::touchEvent(&view, screen).release(0, QPoint(150, 20)).release(1, QPoint(150, 220));
    ASSERT_EQ(page->items->size(), 2u);
    for (const auto& item : *page->items) {
        EXPECT_EQ(item->kind, ItemKind::pen);
        EXPECT_FALSE(*item->pen);
        EXPECT_EQ(item->points->size(), 3u);
    }
}

TEST_F(ViewFixture, ACancelledTouchSequenceEndsEveryFingerStillDown) {
    // Qt cancels a touch sequence without naming its points.
    QPointingDevice* screen = QTest::createTouchDevice();
    auto cancel = [&] {
        QTouchEvent e(QEvent::TouchCancel, screen);
        QCoreApplication::sendEvent(&view, &e);
    };
    QTest::touchEvent(&view, screen).press(0, QPoint(10, 10)).press(1, QPoint(10, 200));
    QTest::touchEvent(&view, screen).move(0, QPoint(100, 10)).move(1, QPoint(100, 200));
    cancel();
    EXPECT_TRUE(view.interaction().liveItems().empty());
    EXPECT_EQ(page->items->size(), 2u);  // committed like lifted fingers

    // A pinch cancelled leaves no pan pointer behind: the select tool picks again.
    push("hand");
    QTest::touchEvent(&view, screen).press(2, QPoint(50, 50)).press(3, QPoint(250, 250));
    cancel();
    push("select");
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(55, 10));
    EXPECT_TRUE(view.interaction().selectionBox().has_value());
}

/// Whether the board as shown has strong red within `r` pixels of `at`.
bool redNear(QWidget& view, QPoint at, int r) {
    const QImage shown = view.grab(QRect(at - QPoint(r, r), QSize(2 * r + 1, 2 * r + 1))).toImage();
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 120 && c.blue() < 120) return true;
        }
    return false;
}

TEST_F(ViewFixture, TheLaserShowsATrailPerFingerAndLeavesTheNoteAsItWas) {
    add(stroke({{0, 100}, {400, 100}}, "pen", 6));
    push("laser");
    settle();
    const ItemListPtr before = page->items;
    QPointingDevice* screen = QTest::createTouchDevice();
    QTest::touchEvent(&view, screen).press(0, QPoint(50, 50)).press(1, QPoint(50, 250));
    QTest::touchEvent(&view, screen).move(0, QPoint(150, 50)).move(1, QPoint(150, 250));
    EXPECT_TRUE(view.interaction().liveItems().empty());
    view.drawBoard();
    EXPECT_TRUE(sameAsWholeFrame());  // the frame and its layers are the note's alone
    EXPECT_TRUE(redNear(view, {150, 50}, 3));
    EXPECT_TRUE(redNear(view, {150, 250}, 3));
    QTest::touchEvent(&view, screen).release(0, QPoint(150, 50)).release(1, QPoint(150, 250));
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(page->items, before);  // the very same list
    // Frames drawn outside the pacing (as a resize draws) leave the fade one frame per display frame.
    for (int i = 0; i < 5; ++i) view.drawBoard();
    const int fadeStart = view.framesDrawn();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(300);
    const double hz = view.screen()->refreshRate() > 1 ? view.screen()->refreshRate() : 60;
    EXPECT_LE(view.framesDrawn() - fadeStart, static_cast<int>(clock.elapsed() * hz / 1000) + 2);
    // The fade draws frames until it is over, and none after; then no trace is left.
    int frames = view.framesDrawn();
    ASSERT_TRUE(test::waitUntil([&] {
        QTest::qWait(150);
        const bool resting = view.framesDrawn() == frames;
        frames = view.framesDrawn();
        return resting;
    }, 4000));
    const QImage shown = view.grab().toImage();
    int reddish = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (const QColor c = shown.pixelColor(x, y); c.red() > c.green() + 20) ++reddish;
    EXPECT_EQ(reddish, 0);
    EXPECT_EQ(page->items, before);
}

TEST_F(ViewFixture, TouchpadContactsAreNotFingersOnTheBoard) {
    auto* pad = new QPointingDevice("touchpad", 7, QInputDevice::DeviceType::TouchPad, QPointingDevice::PointerType::Finger,
                                    QInputDevice::Capability::Position, 2, 0);
    auto send = [&](QEvent::Type type, QEventPoint::State state, QPointF at) {
        QTouchEvent e(type, pad, Qt::NoModifier, {QEventPoint(0, state, at, view.mapToGlobal(at))});
        QCoreApplication::sendEvent(&view, &e);
    };
    send(QEvent::TouchBegin, QEventPoint::State::Pressed, {10, 10});
    send(QEvent::TouchUpdate, QEventPoint::State::Updated, {100, 10});
    EXPECT_TRUE(view.interaction().liveItems().empty());
    send(QEvent::TouchEnd, QEventPoint::State::Released, {100, 10});
    EXPECT_TRUE(page->items->empty());
}

TEST_F(ViewFixture, PenPressureAndTheEraserEnd) {
    add(stroke({{0, 100}, {400, 100}}, "pen", 6));
    const auto* stylus = new QPointingDevice("stylus", 2, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                                             QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    const auto* eraser = new QPointingDevice("eraser", 3, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Eraser,
                                             QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    auto send = [&](const QPointingDevice* device, QEvent::Type type, QPointF at, double pressure) {
        QTabletEvent e(type, device, at, view.mapToGlobal(at), pressure, 0, 0, 0, 0, 0, {},
                       type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton, type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        QCoreApplication::sendEvent(&view, &e);
    };
    send(stylus, QEvent::TabletPress, {10, 10}, 0.314159);
    send(stylus, QEvent::TabletMove, {60, 10}, 0.777);
    send(stylus, QEvent::TabletRelease, {60, 10}, 0);
    ASSERT_EQ(page->items->size(), 2u);
    const Item& ink = *page->items->back();
    EXPECT_TRUE(*ink.pen);
    EXPECT_EQ((*ink.points)[0].pressure, 0.314159);
    EXPECT_EQ((*ink.points)[1].pressure, 0.78);
    send(eraser, QEvent::TabletPress, {200, 80}, 0.5);
    send(eraser, QEvent::TabletMove, {200, 120}, 0.5);
    send(eraser, QEvent::TabletRelease, {200, 120}, 0);
    EXPECT_EQ(page->items->back()->kind, ItemKind::erase);
}

TEST_F(ViewFixture, WheelZoomChipAndReset) {
    QAbstractButton* chip = chrome->zoomChip();
    EXPECT_FALSE(chip->isVisible());
    QWheelEvent wheel(QPointF(200, 150), view.mapToGlobal(QPointF(200, 150)), {}, QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &wheel);  // one notch up: zoom in by e
    EXPECT_NEAR(view.interaction().pageView().zoom, std::exp(100 * 0.01), 1e-9);
    view.drawBoard();
    EXPECT_TRUE(chip->isVisible());
    EXPECT_EQ(chip->text(), "272%");
    EXPECT_EQ(chip->toolTip(), "Reset zoom");
    EXPECT_NEAR(report.width, 400 / std::exp(1.0), 1e-9);
    chip->click();
    EXPECT_EQ(view.interaction().pageView(), (ViewState{0, 0, 1}));
    view.drawBoard();
    EXPECT_FALSE(chip->isVisible());
    EXPECT_EQ(report.width, 400);
    view.interaction().setView({0, 0, 1.005});
    view.drawBoard();
    EXPECT_FALSE(chip->isVisible());
}

TEST_F(ViewFixture, RightDragPansWithoutAMenuAndTheAngleHintShows) {
    QTest::mousePress(&view, Qt::RightButton, {}, QPoint(100, 100));
    QTest::mouseMove(&view, QPoint(150, 120));
    QTest::mouseRelease(&view, Qt::RightButton, {}, QPoint(150, 120));
    EXPECT_EQ(view.interaction().pageView(), (ViewState{-50, -20, 1}));
    EXPECT_TRUE(page->items->empty());
    EXPECT_EQ(view.contextMenuPolicy(), Qt::PreventContextMenu);

    push("angle");
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(&view, QPoint(180, 100));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(180, 100));
    view.drawBoard();
    EXPECT_TRUE(chrome->angleHint()->isVisible());
    EXPECT_EQ(chrome->angleHint()->accessibleName(), "Now drag the second arm — from anywhere");
    EXPECT_TRUE(chrome->angleHint()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(ViewFixture, AResizeRedrawsAtOnceAtTheNewPixelSize) {
    const int before = view.framesDrawn();
    view.resize(500, 320);
    EXPECT_EQ(view.framesDrawn(), before + 1);
    EXPECT_EQ(view.frame().size(), QSize(500, 320) * view.devicePixelRatioF());
    EXPECT_EQ(report.width, 500);
}

TEST_F(ViewFixture, OverlaysShowImageHandlesAndTheSelection) {
    auto picture = std::make_shared<Item>();
    picture->id = newId();
    picture->kind = ItemKind::image;
    picture->x = 100;
    picture->y = 100;
    picture->w = 160;
    picture->h = 100;
    picture->src = "none";
    add(picture);
    // The dashes along a horizontal edge, in the middle of their lines: every on and off run.
    auto dashes = [](const QImage& shot, int y, int from, int to) {
        std::vector<std::pair<bool, int>> runs;
        for (int x = from; x < to; ++x) {
            const QColor c(shot.pixel(x, y));
            const bool on = c.blue() > c.red() + 60;
            if (runs.empty() || runs.back().first != on) runs.emplace_back(on, 0);
            ++runs.back().second;
        }
        return std::vector<std::pair<bool, int>>(runs.begin() + 1, runs.end() - 1);  // whole runs only
    };
    push("hand");
    view.drawBoard();
    QImage shot = view.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(260 - 8, 100)), QColor("#e5484d"));  // the delete badge at the top-right corner
    EXPECT_EQ(QColor(shot.pixel(260, 200)), QColor("#3b82f6"));      // the resize handle
    const auto frame = dashes(shot, 200, 110, 230);
    EXPECT_GT(frame.size(), 10u);
    for (auto [on, length] : frame) EXPECT_EQ(length, on ? 6 : 5) << "image frame";
    push("select");
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(180, 150));
    view.drawBoard();
    shot = view.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(260 + 10 - 8, 100 - 10)), QColor("#e5484d"));  // the selection's badge, 10 px out
    const auto box = dashes(shot, 210, 100, 240);
    EXPECT_GT(box.size(), 10u);
    for (auto [on, length] : box) EXPECT_EQ(length, on ? 7 : 5) << "selection box";
    push("pen");
    view.drawBoard();
    shot = view.grab().toImage();
    EXPECT_NE(QColor(shot.pixel(260 + 10 - 8, 100 - 10)), QColor("#e5484d"));
}

TEST_F(ViewFixture, SelectToolDeleteKey) {
    add(shape("line", {50, 50}, {300, 50}));
    push("select");
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(150, 50));
    ASSERT_TRUE(view.interaction().selection());
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_TRUE(page->items->empty());
}


}  // namespace
}  // namespace quorvel
