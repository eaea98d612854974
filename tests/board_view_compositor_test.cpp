// The board view's frames offscreen: what each change, pan, pinch and tile repaints, compared with whole-frame composition.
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

#include <QPointingDevice>
#include <QTest>

#include <cmath>
#include <functional>

namespace quorvel {
namespace {

using test::shape;
using test::stroke;
using test::ViewFixture;

TEST_F(ViewFixture, APlainNoteGainsItsFirstLabelsAndPictureAsAWholeFramePaintsThem) {
    // Such a note keeps neither a base nor a label layer until an item needs one.
    page = newPage(Background::plain);
    showMeasures = false;
    add(stroke({{20, 20}, {380, 280}}, "pen", 6));
    add(stroke({{20, 280}, {380, 20}}, "highlighter", 12, "#f59e0b"));
    add(shape("rect", {100, 60}, {250, 200}));
    view.drawBoard();
    ASSERT_TRUE(sameAsWholeFrame());
    auto draw = [&](const char* tool, std::vector<QPoint> path) {
        push(tool);
        QTest::mousePress(&view, Qt::LeftButton, {}, path[0]);
        for (size_t i = 1; i < path.size(); ++i) {
            QTest::mouseMove(&view, path[i]);
            view.drawBoard();
            EXPECT_TRUE(sameAsWholeFrame()) << tool << " sample " << i;
        }
        QTest::mouseRelease(&view, Qt::LeftButton, {}, path.back());
        view.drawBoard();
        EXPECT_TRUE(sameAsWholeFrame()) << tool << " after release";
    };
    const int rebuilds = view.compositor().layerRebuilds();
    draw("pen", {{50, 50}, {80, 70}, {140, 90}, {200, 160}});
    draw("ruler", {{30, 250}, {120, 260}, {300, 240}});
    add(stroke({{60, 240}, {200, 250}}, "erase", 20));  // across the ruler's label
    view.drawBoard();
    EXPECT_TRUE(sameAsWholeFrame()) << "an erase stroke";
    add(test::imageItem(250, 30, 80, 60));
    view.drawBoard();
    EXPECT_TRUE(sameAsWholeFrame()) << "a picture";
    EXPECT_EQ(commits, 2);
    EXPECT_EQ(view.compositor().layerRebuilds(), rebuilds) << "each change repainted only around itself";
    // Measurements shown: the rectangle's labels come with the layers painted afresh.
    showMeasures = true;
    push();
    view.drawBoard();
    EXPECT_TRUE(sameAsWholeFrame()) << "measurements shown";
}

TEST_F(ViewFixture, LiveStrokesRedrawOnlyWhereTheyChangeWithTheSamePixels) {
    add(stroke({{20, 20}, {380, 280}}, "pen", 6));
    add(stroke({{20, 280}, {380, 20}}, "highlighter", 6, "#f59e0b"));
    add(shape("ruler", {40, 150}, {360, 150}));
    add(shape("rect", {100, 60}, {250, 200}));
    add(stroke({{200, 0}, {200, 300}}, "erase", 30));
    view.drawBoard();
    ASSERT_TRUE(sameAsWholeFrame());

    struct Step {
        const char* tool;
        std::vector<Point> path;
    };
    const Step steps[] = {
        {"pen", {{50, 50}, {60, 55}, {75, 70}, {120, 90}, {200, 120}, {260, 200}}},
        {"pen", {{20, 150}, {30, 152}, {40, 155}, {50, 160}, {60, 166}, {70, 170}, {80, 171}, {90, 170}, {100, 166}, {110, 160}, {120, 150},
                 {130, 140}, {140, 135}, {150, 133}, {160, 134}, {170, 138}, {180, 145}, {190, 155}, {200, 170}, {210, 190}, {215, 210},
                 {212, 230}, {200, 245}, {185, 250}}},
        {"eraser", {{300, 40}, {310, 100}, {250, 150}}},
        {"ruler", {{30, 250}, {120, 260}, {300, 240}}},
        {"highlighter", {{390, 10}, {10, 10}}},
    };
    for (const auto& step : steps) {
        push(step.tool);
        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(int(step.path[0][0]), int(step.path[0][1])));
        for (size_t i = 1; i < step.path.size(); ++i) {
            QTest::mouseMove(&view, QPoint(int(step.path[i][0]), int(step.path[i][1])));
            view.drawBoard();
            EXPECT_TRUE(sameAsWholeFrame()) << step.tool << " sample " << i;
        }
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(int(step.path.back()[0]), int(step.path.back()[1])));
        view.drawBoard();
        EXPECT_TRUE(sameAsWholeFrame()) << step.tool << " after release";
    }
    EXPECT_EQ(commits, 5);
}

TEST_F(ViewFixture, ALongLoopingStrokeRedrawsOnlyNearItsEndWithTheSamePixels) {
    // A stroke that crosses itself, leaves the view and comes back: the parts beyond the redrawn
    // area are painted in short, and must not change a pixel inside it.
    add(stroke({{0, 150}, {400, 150}}, "pen", 10));
    push("pen");
    auto at = [](int i) { return QPoint(200 + int(230 * std::sin(i * 0.045)), 150 + int(120 * std::sin(i * 0.11))); };
    QTest::mousePress(&view, Qt::LeftButton, {}, at(0));
    for (int i = 1; i < 220; ++i) {
        QTest::mouseMove(&view, at(i));
        view.drawBoard();
        if (i % 3 == 0 || i > 200) {
            EXPECT_TRUE(sameAsWholeFrame()) << "sample " << i;
        }
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at(219));
}

TEST_F(ViewFixture, PanningKeepsThePixelsOfAWholeFrame) {
    // Moved layers and freshly painted edges must give the frame a whole composition gives,
    // labels, erase cuts and the pattern included, at any zoom.
    add(stroke({{20, 20}, {380, 280}, {30, 260}}, "pen", 6));
    add(stroke({{20, 280}, {380, 20}}, "highlighter", 12, "#f59e0b"));
    add(shape("rect", {100, 60}, {250, 200}));
    add(shape("arrow", {300, 40}, {395, 120}));
    add(stroke({{200, 0}, {200, 300}}, "erase", 30));
    add(shape("ruler", {40, 150}, {360, 150}));
    push("hand");
    for (const double zoom : {1.0, 1.7}) {
        view.interaction().setView({-13, 7, zoom});
        view.drawBoard();
        ASSERT_TRUE(sameAsWholeFrame()) << "zoom " << zoom;
        const int rebuilds = view.compositor().layerRebuilds();
        QPoint at(200, 150);
        QTest::mousePress(&view, Qt::LeftButton, {}, at);
        for (const QPoint step : {QPoint(8, 3), QPoint(-20, 0), QPoint(0, -15), QPoint(-7, -9), QPoint(150, 90), QPoint(1, 0)}) {
            at += step;
            QTest::mouseMove(&view, at);
            view.drawBoard();
            EXPECT_TRUE(sameAsWholeFrame()) << "zoom " << zoom << ", step " << step.x() << ", " << step.y();
        }
        QTest::mouseRelease(&view, Qt::LeftButton, {}, at);
        EXPECT_EQ(view.compositor().layerRebuilds(), rebuilds) << "zoom " << zoom;  // moved, never painted afresh
    }
}

TEST_F(ViewFixture, PanningMovesTheComposedFrameAndComposesOnlyWhatChanged) {
    // The frame moves with the layers: a live stroke drawn where it was, and a frame that showed a
    // pinch's scaled picture, must not be left behind in it.
    add(stroke({{20, 20}, {380, 280}, {30, 260}}, "pen", 6));
    add(shape("rect", {100, 60}, {250, 200}));
    add(stroke({{200, 0}, {200, 300}}, "erase", 30));
    view.drawBoard();
    QPointingDevice* screen = QTest::createTouchDevice();
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const std::vector<Step> steps = {
        {"a finger starts a stroke", [&] { QTest::touchEvent(&view, screen).press(0, QPoint(60, 200)); }},
        {"it draws on", [&] { QTest::touchEvent(&view, screen).move(0, QPoint(120, 230)); }},
        {"the mouse pans with its right button", [&] { QTest::mousePress(&view, Qt::RightButton, {}, QPoint(300, 100)); }},
        {"the view moves under the stroke", [&] { QTest::mouseMove(&view, QPoint(280, 90)); }},
        {"both move", [&] {
             QTest::touchEvent(&view, screen).move(0, QPoint(160, 210));
             QTest::mouseMove(&view, QPoint(250, 95));
         }},
        {"the pan ends", [&] { QTest::mouseRelease(&view, Qt::RightButton, {}, QPoint(250, 95)); }},
        {"the stroke ends", [&] { QTest::touchEvent(&view, screen).release(0, QPoint(160, 210)); }},
    };
    for (const Step& step : steps) {
        step.act();
        view.drawBoard();
        EXPECT_TRUE(sameAsWholeFrame()) << step.name;
    }
    EXPECT_EQ(commits, 1);

    push("hand");
    view.drawBoard();
    QTest::touchEvent(&view, screen).press(0, QPoint(150, 150)).press(1, QPoint(250, 150));
    QTest::touchEvent(&view, screen).move(0, QPoint(140, 150)).move(1, QPoint(260, 150));
    view.drawBoard();  // the scaled picture
    // Back to the zoom the layers have, somewhere else: they move, the picture must go.
    QTest::touchEvent(&view, screen).move(0, QPoint(170, 160)).move(1, QPoint(270, 160));
    view.drawBoard();
    EXPECT_TRUE(sameAsWholeFrame()) << "a pinch back to its first zoom";
    QTest::touchEvent(&view, screen).release(0, QPoint(170, 160)).release(1, QPoint(270, 160));
}

TEST_F(ViewFixture, ChangesAfterAPanComeOutAsAWholeFrame) {
    // A pan turns the kept layers instead of moving their pixels: what is painted into them
    // afterwards (a stroke that ends, an undo, an erase stroke, a stroke still being drawn) must
    // land where the frame shows it, across the seam where the layers wrap too.
    add(stroke({{20, 20}, {380, 280}, {30, 260}}, "pen", 6));
    add(shape("ruler", {40, 150}, {360, 150}));
    add(stroke({{200, 0}, {200, 300}}, "erase", 30));
    auto withItems = [&](ItemList items) {
        auto next = std::make_shared<Page>(*page);
        next->items = std::make_shared<const ItemList>(std::move(items));
        page = next;
        push();
    };
    push("hand");
    view.drawBoard();
    QPoint at(200, 150);
    QTest::mousePress(&view, Qt::LeftButton, {}, at);
    for (const QPoint step : {QPoint(37, -23), QPoint(-90, 41)}) {
        at += step;
        QTest::mouseMove(&view, at);
        view.drawBoard();
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at);
    ASSERT_TRUE(sameAsWholeFrame());
    const int rebuilds = view.compositor().layerRebuilds();

    // The layers now wrap 53 pixels from the right edge and 18 from the top: strokes across both.
    const ViewState v = view.interaction().pageView();
    auto onScreen = [&](double x, double y) { return Point{v.x + x / v.zoom, v.y + y / v.zoom}; };
    const ItemList before = *page->items;
    ItemList more = before;
    more.push_back(stroke({onScreen(300, 4), onScreen(330, 30), onScreen(390, 50)}, "pen", 8, "#16a34a"));
    withItems(more);
    view.drawBoard();
    EXPECT_TRUE(sameAsWholeFrame()) << "a stroke that ends";
    more.push_back(stroke({onScreen(380, 2), onScreen(320, 40)}, "erase", 24));
    withItems(more);
    view.drawBoard();
    EXPECT_TRUE(sameAsWholeFrame()) << "an erase stroke that ends";
    withItems(before);
    view.drawBoard();
    EXPECT_TRUE(sameAsWholeFrame()) << "undo of both";
    EXPECT_EQ(view.compositor().layerRebuilds(), rebuilds);  // painted into the turned layers

    for (const char* tool : {"pen", "eraser"}) {
        push(tool);
        view.drawBoard();
        const int painted = view.compositor().layerRebuilds();
        QPoint to(300, 60);  // up across both seams
        QTest::mousePress(&view, Qt::LeftButton, {}, to);
        for (int i = 0; i < 6; ++i) {
            to += QPoint(14, -10);
            QTest::mouseMove(&view, to);
            view.drawBoard();
            EXPECT_TRUE(sameAsWholeFrame()) << tool << ", live, sample " << i;
        }
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
        view.drawBoard();
        EXPECT_TRUE(sameAsWholeFrame()) << tool << " after it ends";
        EXPECT_EQ(view.compositor().layerRebuilds(), painted) << tool;
    }
}

TEST_F(ViewFixture, APanBringsTheFirstLabelsIntoView) {
    // Until a label is painted the labels layer is left where it is; the first one to come into
    // view must still come out as a whole frame paints it.
    add(stroke({{20, 20}, {380, 280}}, "pen", 6));
    add(shape("rect", {520, 100}, {640, 200}));  // beyond the right edge, with its measurements
    push("hand");
    view.drawBoard();
    QPoint at(300, 150);
    QTest::mousePress(&view, Qt::LeftButton, {}, at);
    for (int step = 0; step < 6; ++step) {
        at += QPoint(-40, 2);
        QTest::mouseMove(&view, at);
        view.drawBoard();
        EXPECT_TRUE(sameAsWholeFrame()) << "step " << step;
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at);
}

TEST_F(ViewFixture, ALongWindingStrokeIsPaintedAlongItselfWithTheSamePixels) {
    // A stroke's area is a run of rectangles along it, not its bounding box; sharp turns between
    // widely spaced samples, where the curve strays furthest from the samples, fall on the seams
    // between runs too.
    add(stroke({{20, 150}, {380, 150}}, "pen", 12, "#2563eb"));
    add(shape("rect", {60, 40}, {340, 260}));
    view.drawBoard();
    for (const char* tool : {"pen", "highlighter", "eraser"}) {
        push(tool);
        const int rebuilds = view.compositor().layerRebuilds(), partial = view.compositor().partialRepaints();
        QPoint at(30, 100);
        QTest::mousePress(&view, Qt::LeftButton, {}, at);
        for (int i = 1; i < 90; ++i) {
            at = QPoint(30 + (i / 2) * 3, (i / 2) % 2 ? (i % 2 ? 200 : 100) : (i % 2 ? 100 : 200));
            QTest::mouseMove(&view, at);
            if (i % 7 == 0) {
                view.drawBoard();
                EXPECT_TRUE(sameAsWholeFrame()) << tool << " at sample " << i;
            }
        }
        QTest::mouseRelease(&view, Qt::LeftButton, {}, at);
        view.drawBoard();
        EXPECT_TRUE(sameAsWholeFrame()) << tool << " after it ends";
        EXPECT_EQ(view.compositor().layerRebuilds(), rebuilds) << tool;  // painted on, around itself only
        EXPECT_EQ(view.compositor().partialRepaints(), partial + 1) << tool;
    }
    EXPECT_EQ(commits, 3);
}

TEST_F(ViewFixture, AChangeOfTheItemsRepaintsOnlyAroundThemWithTheSamePixels) {
    // Labels, erase cuts and the pattern must come out as a whole frame paints them, whatever was
    // added, removed or replaced; only a change of order, or of nearly everything, paints afresh.
    add(stroke({{20, 20}, {380, 280}, {30, 260}}, "pen", 6));
    add(stroke({{20, 280}, {380, 20}}, "highlighter", 12, "#f59e0b"));
    add(shape("rect", {100, 60}, {250, 200}));
    add(stroke({{200, 0}, {200, 300}}, "erase", 30));
    add(shape("ruler", {40, 150}, {360, 150}));
    add(stroke({{190, 120}, {210, 130}}, "pen", 6));  // under the erase stroke that follows
    add(stroke({{200, 100}, {200, 140}}, "erase", 18));
    add(shape("square", {160, 90}, {180, 110}));
    view.drawBoard();
    ASSERT_TRUE(sameAsWholeFrame());
    auto withItems = [&](ItemList items) {
        auto next = std::make_shared<Page>(*page);
        next->items = std::make_shared<const ItemList>(std::move(items));
        page = next;
        push();
    };
    const ItemList first = *page->items;
    const struct {
        const char* name;
        std::function<ItemList(const ItemList&)> change;
        bool partial;
    } steps[] = {
        {"a stroke ends", [](const ItemList& l) { auto n = l; n.push_back(stroke({{180, 100}, {220, 110}}, "pen", 6)); return n; }, true},
        {"an erase stroke ends", [](const ItemList& l) { auto n = l; n.push_back(stroke({{190, 95}, {205, 125}}, "erase", 18)); return n; }, true},
        {"a stroke under an erase is deleted", [](const ItemList& l) { auto n = l; n.erase(n.begin() + 5); return n; }, true},
        {"a shape is moved in its place",
         [](const ItemList& l) { auto n = l; n[6] = shape("square", {165, 95}, {185, 115}); return n; }, true},
        {"undo to the first list", [&](const ItemList&) { return first; }, true},
        {"a stroke across the note is deleted", [](const ItemList& l) { auto n = l; n.erase(n.begin()); return n; }, false},
        {"two items change places",
         [](const ItemList& l) { auto n = l; std::swap(n[0], n[1]); return n; }, false},
        {"the note is cleared", [](const ItemList&) { return ItemList{}; }, false},
    };
    for (const auto& step : steps) {
        const int rebuilds = view.compositor().layerRebuilds(), partial = view.compositor().partialRepaints();
        withItems(step.change(*page->items));
        view.drawBoard();
        EXPECT_TRUE(sameAsWholeFrame()) << step.name;
        EXPECT_EQ(view.compositor().partialRepaints() - partial, step.partial ? 1 : 0) << step.name;
        EXPECT_EQ(view.compositor().layerRebuilds() - rebuilds, step.partial ? 0 : 1) << step.name;
    }
}

TEST_F(ViewFixture, TilesPaintedOnWorkersReplaceAPreviewWithTheSamePixels) {
    view.compositor().setTiledFrom(0);  // every note in tiles, however small
    auto sharp = [&] { return test::waitUntil([&] { return view.compositor().sharp() && !images.busy(); }); };
    add(stroke({{20, 20}, {380, 280}, {30, 260}}, "pen", 6));
    add(stroke({{20, 280}, {380, 20}}, "highlighter", 12, "#f59e0b"));
    add(test::imageItem(250, 30, 80, 60, test::pngAddress(QColor(200, 30, 30), {40, 30})));
    add(shape("rect", {100, 60}, {250, 200}));
    add(shape("ruler", {40, 150}, {360, 150}));
    add(stroke({{200, 0}, {200, 300}}, "erase", 30));
    add(stroke({{10, 100}, {390, 110}}, "pen", 4));

    // A note not shown before stands in as its bare board, not as half a frame or nothing.
    view.drawBoard();
    ASSERT_FALSE(view.compositor().sharp());
    {
        const PagePtr full = page;
        auto bare = std::make_shared<Page>(*page);
        bare->items = std::make_shared<const ItemList>();
        page = bare;
        EXPECT_TRUE(sameAsWholeFrame()) << "the preview of a note not shown before";
        page = full;
    }
    ASSERT_TRUE(sharp());
    EXPECT_TRUE(sameAsWholeFrame()) << "first frame";
    // The workers' outlines are the board's once they are done (a tile of a cancelled start may
    // still be painted for a moment): none is built again for a pan or an undo.
    EXPECT_TRUE(test::waitUntil([&] { return view.renderCaches().inkPolygons.size() == 3u; }));  // two pens, the highlighter
    EXPECT_EQ(view.renderCaches().eraseFills.size(), 1u);
    const int first = view.compositor().layerRebuilds();

    auto zoomStep = [&](double notches) {
        view.interaction().wheel({150, 120}, 0, -100 * notches, true);
        view.drawBoard();
    };
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"wheel zoom in", [&] { zoomStep(1); }},
        {"two zoom steps before the first is sharp", [&] {
             zoomStep(-0.5);
             zoomStep(-0.3);
         }},
        {"a pan while tiles are painted", [&] {
             zoomStep(0.2);
             const ViewState v = view.interaction().pageView();
             view.interaction().setView({v.x + 13, v.y - 7, v.zoom});
             view.drawBoard();
         }},
        {"a stroke drawn while tiles are painted", [&] {
             zoomStep(-0.4);
             push("pen");
             QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(60, 60));
             for (const QPoint at : {QPoint(90, 80), QPoint(140, 120), QPoint(200, 110)}) {
                 QTest::mouseMove(&view, at);
                 view.drawBoard();
             }
             ASSERT_TRUE(sharp());
             EXPECT_TRUE(sameAsWholeFrame()) << "with the stroke still live";
             QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(200, 110));
             view.drawBoard();
         }},
        {"the chalk theme", [&] {
             BoardInputs in = view.inputs();
             in.theme = Theme::chalk;
             view.setInputs(in);
             view.drawBoard();
         }},
        {"another note", [&] {
             auto other = newPage(Background::lines);
             auto next = std::make_shared<Page>(*other);
             auto list = std::make_shared<ItemList>();
             list->push_back(stroke({{30, 200}, {300, 40}}, "pen", 8, "#16a34a"));
             list->push_back(shape("circle", {200, 150}, {260, 150}));
             next->items = list;
             page = next;
             push();
             view.drawBoard();
         }},
    };
    for (const Step& step : steps) {
        step.act();
        ASSERT_TRUE(sharp()) << step.name;
        EXPECT_TRUE(sameAsWholeFrame()) << step.name;
    }
    EXPECT_GT(view.compositor().layerRebuilds(), first + 4);  // each step went through tiles
}

TEST(Compositor, TilesDoneTogetherAreComposedTwoTilesAFrame) {
    // Tiles that all come back at once (a light note) are composed at most two tiles' worth a
    // frame, each frame asking for the next, not all in one turn of the UI thread; together they
    // still make the whole frame.
    RenderCaches caches;
    ImageCache images(ImageCache::Decoding::inPlace);
    BoardCompositor compositor(caches, images);
    compositor.setTiledFrom(0);
    int asked = 0;
    compositor.setOnSharper([&] { ++asked; });
    auto items = std::make_shared<const ItemList>(ItemList{stroke({{20, 20}, {280, 1200}}, "pen", 6), shape("rect", {40, 300}, {250, 900})});
    FrameInput input;
    input.items = items.get();
    input.background = Background::grid;
    input.width = 300;
    input.height = 1300;
    const FrameRequest request{input, items, "note", 0, false, {}};
    const int tiles = (1300 + BoardCompositor::kTileRows - 1) / BoardCompositor::kTileRows;
    (void)compositor.draw(request);
    ASSERT_TRUE(test::waitUntil([&] { return asked == tiles; }));  // every tile done, none composed yet
    QRegion shown;
    int frames = 0;
    while (!compositor.sharp()) {
        ASSERT_LT(frames, 2 * tiles) << "never sharp";
        const int before = asked;
        const QRegion damage = compositor.draw(request).damage;
        ++frames;
        EXPECT_LE(damage.boundingRect().height(), 2 * BoardCompositor::kTileRows) << "frame " << frames;
        if (!compositor.sharp()) {
            EXPECT_EQ(asked, before + 1) << "frame " << frames << " asks for the next";
        }
        shown += damage;
    }
    EXPECT_EQ(frames, (tiles + 1) / 2);
    EXPECT_EQ(shown, QRegion(0, 0, 300, 1300));
    QImage whole(300, 1300, QImage::Format_ARGB32_Premultiplied);
    FrameLayers layers;
    RenderCaches own;
    composeFrame(whole, input, layers, own, images);
    EXPECT_EQ(compositor.frame(), whole);
}

TEST(Compositor, ANoteNotShownBeforeStandsInAsItsBareBoardInEveryLook) {
    // The preview paints one period of the pattern and copies it down the frame: every row must
    // be the whole frame's, wherever the pattern begins and however many rows are left at the end.
    struct Case {
        const char* name;
        Background background;
        Theme theme;
        ViewState view;
        int height;
    };
    const Case cases[] = {
        {"grid at its origin", Background::grid, Theme::light, {0, 0, 1}, 300},
        {"dots moved by whole pixels", Background::dots, Theme::light, {-7, 13, 1}, 301},
        {"lines zoomed out", Background::lines, Theme::chalk, {5, -3, 0.5}, 257},
        {"grid zoomed in, fewer rows than two periods", Background::grid, Theme::chalk, {0, 21, 2}, 150},
        {"a frame shorter than a period", Background::dots, Theme::light, {3, 4, 2}, 50},
        {"plain", Background::plain, Theme::chalk, {0, 0, 1}, 120},
    };
    for (const Case& c : cases) {
        RenderCaches caches;
        ImageCache images(ImageCache::Decoding::inPlace);
        BoardCompositor compositor(caches, images);
        compositor.setTiledFrom(0);
        auto none = std::make_shared<const ItemList>();
        FrameInput input;
        input.items = none.get();
        input.background = c.background;
        input.theme = c.theme;
        input.view = c.view;
        input.width = 330;
        input.height = c.height;
        (void)compositor.draw({input, none, "note", 0, false, {}});
        QImage whole(330, c.height, QImage::Format_ARGB32_Premultiplied);
        FrameLayers layers;
        RenderCaches own;
        composeFrame(whole, input, layers, own, images);
        EXPECT_EQ(compositor.frame(), whole) << c.name;
    }
}

TEST(Compositor, ABoardGoneRightAfterItsSizeIsKnownEndsItsThreads) {
    // Its threads are made, and a frame readied, on another thread when the size is first known:
    // a board that goes meanwhile, or draws at once, waits for that and leaves nothing running.
    for (int round = 0; round < 20; ++round) {
        RenderCaches caches;
        ImageCache images(ImageCache::Decoding::inPlace);
        BoardCompositor compositor(caches, images);
        compositor.setTiledFrom(0);
        compositor.expectSize(QSize(1600, 1200));
        if (round % 2 == 0) continue;
        auto items = std::make_shared<const ItemList>(ItemList{stroke({{20, 20}, {780, 580}}, "pen", 6)});
        FrameInput input;
        input.items = items.get();
        input.width = 800;
        input.height = 600;
        input.dpr = 2;
        (void)compositor.draw({input, items, "note", 0, false, {}});
    }
}

TEST_F(ViewFixture, TheNextNotesOutlinesAreBuiltAheadAndItShowsAsAWholeFrameWould) {
    view.compositor().setTiledFrom(0);
    add(stroke({{20, 20}, {380, 280}}, "pen", 6));
    // In its view: a stroke, a highlighter, an erase stroke and a shape; far outside it, a stroke.
    auto next = std::make_shared<Page>(*newPage(Background::dots));
    next->items = std::make_shared<const ItemList>(ItemList{stroke({{30, 250}, {370, 40}, {200, 290}}, "pen", 5),
                                                            stroke({{10, 150}, {390, 160}}, "highlighter", 14, "#f59e0b"),
                                                            stroke({{200, 0}, {210, 300}}, "erase", 30), shape("ellipse", {60, 60}, {220, 180}),
                                                            stroke({{5000, 5000}, {5200, 5100}}, "pen", 4)});
    BoardInputs in = view.inputs();
    in.nearby = {next};
    view.setInputs(in);
    view.drawBoard();
    ASSERT_TRUE(test::waitUntil([&] { return view.compositor().sharp() && view.compositor().itemsPreparedAhead() >= 4; }));
    QTest::qWait(50);
    EXPECT_EQ(view.compositor().itemsPreparedAhead(), 4u) << "only what its view shows";

    page = next;
    push();
    view.drawBoard();
    ASSERT_TRUE(test::waitUntil([&] { return view.compositor().sharp(); }));
    EXPECT_TRUE(sameAsWholeFrame());
}

TEST_F(ViewFixture, OutlinesBuiltAheadGiveWayToTilesAndAreTakenUpAgain) {
    // A switch to a note that is not next to this one while the next is still being built ahead:
    // its tiles go first, and the next note's outlines are built on once the board is idle.
    view.compositor().setTiledFrom(0);
    add(stroke({{20, 20}, {380, 280}}, "pen", 6));
    auto many = [](double shift) {
        ItemList items;
        for (int i = 0; i < 3000; ++i)
            items.push_back(stroke({{double(i % 380), shift + i % 290}, {double(i % 380) + 15, shift + 7 + i % 290}, {double(i % 380) + 4, shift + 20}},
                                   i % 10 == 0 ? "erase" : "pen", 3 + i % 5));
        return std::make_shared<const ItemList>(std::move(items));
    };
    auto next = std::make_shared<Page>(*newPage(Background::grid));
    next->items = many(0);
    auto elsewhere = std::make_shared<Page>(*newPage(Background::lines));
    elsewhere->items = many(5);
    BoardInputs in = view.inputs();
    in.nearby = {next};
    view.setInputs(in);
    view.drawBoard();
    ASSERT_TRUE(test::waitUntil([&] { return view.compositor().itemsPreparedAhead() > 0; }));
    const PagePtr first = page;
    page = elsewhere;
    push();
    view.drawBoard();
    ASSERT_TRUE(test::waitUntil([&] { return view.compositor().sharp(); }));
    EXPECT_TRUE(sameAsWholeFrame()) << "the note switched to";
    ASSERT_TRUE(test::waitUntil([&] { return view.compositor().itemsPreparedAhead() >= 3000; }));

    page = next;
    push();
    view.drawBoard();
    ASSERT_TRUE(test::waitUntil([&] { return view.compositor().sharp(); }));
    EXPECT_TRUE(sameAsWholeFrame()) << "the next note";
    // The workers' outlines of both notes reach the board's own caches, a part each turn: more
    // than one part's worth here.
    EXPECT_TRUE(test::waitUntil([&] { return view.renderCaches().inkPolygons.size() == 2 * 2700 + 1u; }));
}

TEST_F(ViewFixture, AFingerPanByFractionsIsPaintedAfreshOnceItRests) {
    add(stroke({{20, 20}, {380, 280}}, "pen", 6));
    add(shape("rect", {100, 60}, {250, 200}));
    view.drawBoard();
    const int rebuilds = view.compositor().layerRebuilds();
    for (const double x : {-0.3, -4.7, -9.45}) {
        view.interaction().setView({x, x / 3, 1});
        view.drawBoard();
    }
    EXPECT_EQ(view.compositor().layerRebuilds(), rebuilds);  // the layers only moved while the finger did
    EXPECT_EQ(report.view.x, -9.45);            // the view itself is exact
    ASSERT_TRUE(test::waitUntil([&] { return view.compositor().layerRebuilds() > rebuilds; }, 2000));
    view.drawBoard();
    EXPECT_EQ(view.compositor().layerRebuilds(), rebuilds + 1);
    EXPECT_TRUE(sameAsWholeFrame());
}

TEST_F(ViewFixture, APinchShowsItsFirstPictureScaledAndPaintsAfreshOnceItRests) {
    add(stroke({{20, 20}, {380, 280}}, "pen", 6));
    add(shape("rect", {100, 60}, {250, 200}));
    push("hand");
    view.drawBoard();
    const int rebuilds = view.compositor().layerRebuilds();
    QPointingDevice* screen = QTest::createTouchDevice();
    QTest::touchEvent(&view, screen).press(0, QPoint(150, 150)).press(1, QPoint(250, 150));
    for (int step = 1; step <= 4; ++step) {
        QTest::touchEvent(&view, screen).move(0, QPoint(150 - 10 * step, 150)).move(1, QPoint(250 + 10 * step, 150));
        view.drawBoard();
    }
    EXPECT_NEAR(view.interaction().pageView().zoom, 180.0 / 100, 1e-9);
    EXPECT_EQ(view.compositor().layerRebuilds(), rebuilds);  // nothing painted afresh while the fingers move
    // The picture follows the fingers: the rectangle's left side, at x 100 before, is now at
    // 200 - (200 - 100) × 1.8 = 20 (the middle between the fingers stays put).
    const QImage shown = view.frame();
    EXPECT_LT(qGray(shown.pixel(20, 150)), 128);
    EXPECT_GT(qGray(shown.pixel(100, 150)), 128);

    QTest::touchEvent(&view, screen).release(0, QPoint(110, 150)).release(1, QPoint(290, 150));
    ASSERT_TRUE(test::waitUntil([&] { return view.compositor().layerRebuilds() > rebuilds; }, 2000));
    view.drawBoard();
    EXPECT_EQ(view.compositor().layerRebuilds(), rebuilds + 1);
    EXPECT_TRUE(sameAsWholeFrame());
}

// Pinched smaller, the first picture leaves margins: they show the bare board, not what the frame
// showed there before.
TEST_F(ViewFixture, APinchToZoomOutShowsTheBoardWhereThePictureNoLongerReaches) {
    add(stroke({{20, 20}, {380, 280}}, "pen", 6));
    push("hand");
    view.drawBoard();
    const QImage before = view.frame();
    const ViewState from = view.interaction().pageView();
    ASSERT_LT(qGray(before.pixel(377, 278)), 128);  // the stroke's far end
    QPointingDevice* screen = QTest::createTouchDevice();
    QTest::touchEvent(&view, screen).press(0, QPoint(150, 150)).press(1, QPoint(250, 150));
    for (int step = 1; step <= 2; ++step) {
        QTest::touchEvent(&view, screen).move(0, QPoint(150 + 10 * step, 150)).move(1, QPoint(250 - 10 * step, 150));
        view.drawBoard();
    }
    const ViewState to = view.interaction().pageView();
    EXPECT_NEAR(to.zoom, 60.0 / 100, 1e-9);
    // The middle between the fingers stays put, and the far end moved inwards: x 200 + 180 × 0.6.
    const QImage shown = view.frame();
    EXPECT_LT(qGray(shown.pixel(200, 150)), 128);
    EXPECT_LT(qGray(shown.pixel(307, 228)), 128);
    EXPECT_EQ(shown.pixel(377, 278), before.pixel(5, 295));  // a margin: the board colour
    EXPECT_EQ(shown.pixel(398, 5), before.pixel(5, 295));
    // Every pixel, in every row (the rows are drawn in parts), is the first picture's pixel under
    // its centre, or the board.
    const double dpr = view.devicePixelRatioF(), scale = to.zoom / from.zoom;
    const double tx = (from.x - to.x) * to.zoom * dpr, ty = (from.y - to.y) * to.zoom * dpr;
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const int sx = static_cast<int>(std::floor((x + 0.5 - tx) / scale)), sy = static_cast<int>(std::floor((y + 0.5 - ty) / scale));
            const bool inside = before.rect().contains(sx, sy);
            if (shown.pixel(x, y) != (inside ? before.pixel(sx, sy) : before.pixel(5, 295)) && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << ", " << y;
        }
    EXPECT_EQ(wrong, 0);
    QTest::touchEvent(&view, screen).release(0, QPoint(170, 150)).release(1, QPoint(230, 150));
}


TEST_F(ViewFixture, ItemsTakenOffWhileAPointerIsDownRepaintOnlyAroundThemWithTheSamePixels) {
    // The stroke eraser takes each item it touches off the board at once, and a select drag the
    // item it moves: only around them is painted afresh, as a whole frame would paint it.
    // Small beside the frame: a change across most of it paints everything afresh anyway.
    add(stroke({{40, 60}, {120, 60}}, "pen", 6));
    add(stroke({{300, 240}, {380, 240}}, "highlighter", 12, "#f59e0b"));
    add(shape("rect", {100, 100}, {160, 140}));
    add(stroke({{110, 40}, {110, 80}}, "erase", 20));
    add(shape("ruler", {40, 180}, {140, 180}));
    view.drawBoard();
    ASSERT_TRUE(sameAsWholeFrame());
    BoardInputs in = view.inputs();
    in.tool = Tool{ToolKind::eraser};
    in.eraser = EraserMode::strokes;
    view.setInputs(in);
    view.drawBoard();
    const int rebuilds = view.compositor().layerRebuilds(), partial = view.compositor().partialRepaints();
    QPoint at(60, 20);
    QTest::mousePress(&view, Qt::LeftButton, {}, at);
    for (const QPoint next : {QPoint(60, 80), QPoint(60, 190), QPoint(90, 170), QPoint(90, 120)}) {
        QTest::mouseMove(&view, at = next);
        view.drawBoard();
        EXPECT_TRUE(sameAsWholeFrame()) << "at " << at.x() << ", " << at.y();
    }
    EXPECT_EQ(view.interaction().hiddenIds().size(), 3u) << "the pen stroke, the ruler and the rectangle";
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at);
    view.drawBoard();
    EXPECT_TRUE(sameAsWholeFrame()) << "after the release";
    EXPECT_EQ(page->items->size(), 2u);
    EXPECT_EQ(view.compositor().layerRebuilds(), rebuilds) << "nothing painted afresh whole";
    EXPECT_GE(view.compositor().partialRepaints() - partial, 3);

    // A drag with the select tool hides its item while it moves, and shows the moved one after.
    push("select");
    view.drawBoard();
    const int before = view.compositor().layerRebuilds();
    at = QPoint(370, 240);
    QTest::mousePress(&view, Qt::LeftButton, {}, at);
    for (int i = 1; i <= 3; ++i) {
        QTest::mouseMove(&view, at += QPoint(-10, -8));
        view.drawBoard();
        EXPECT_TRUE(sameAsWholeFrame()) << "drag step " << i;
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at);
    view.drawBoard();
    EXPECT_TRUE(sameAsWholeFrame()) << "after the drag";
    EXPECT_EQ(view.compositor().layerRebuilds(), before);
}

}  // namespace
}  // namespace quorvel
