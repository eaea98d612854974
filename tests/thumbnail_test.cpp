// A note's thumbnail: the area it shows, and ink that an eraser cuts without cutting the board.
#include "TestItems.h"
#include "render/ImageCache.h"
#include "render/NoteThumbnails.h"

#include <gtest/gtest.h>

#include <QColor>

namespace quorvel {
namespace {

Page noteOf(ItemList items, Background background = Background::plain) {
    Page page;
    page.id = "n";
    page.background = background;
    page.items = std::make_shared<const ItemList>(std::move(items));
    return page;
}

TEST(ThumbnailView, ShowsTheFirstScreenOrTheItemsFittedToThePicture) {
    const QSize pixels(320, 180);
    struct Case {
        const char* what;
        ItemList items;
        ViewState view;
    };
    const std::vector<Case> cases = {
        {"an empty note: where a new note's view starts", {}, {0, 0, 0.25}},
        {"ink within the first screen: that screen", {test::strokeItem({{100, 100}, {900, 600}})}, {0, 0, 0.25}},
        // 4000 + 2 × (6 + 48) wide, the height widened to 16 : 9, centred on the stroke.
        {"ink beyond it: the ink with a margin", {test::strokeItem({{-2000, 0}, {2000, 0}})}, {-2054, -1155.375, 320.0 / 4108}},
        {"a dot far away: at least a screen's worth around it", {test::strokeItem({{5000, 5000}})}, {4360, 4640, 0.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ViewState v = thumbnailView(c.items, pixels);
        EXPECT_NEAR(v.x, c.view.x, 1e-6);
        EXPECT_NEAR(v.y, c.view.y, 1e-6);
        EXPECT_NEAR(v.zoom, c.view.zoom, 1e-9);
    }
}

TEST(Thumbnail, AnEraserCutsTheInkBeforeItButNeverTheBoardAndInkAfterItIsWhole) {
    ImageCache images;
    const QSize pixels(320, 180);  // zoom 0.25: world (x, y) is pixel (x / 4, y / 4)
    const Page note = noteOf({test::strokeItem({{40, 360}, {1240, 360}}, "pen", 24, "#e5484d"),
                              test::strokeItem({{640, 80}, {640, 640}}, "erase", 72),
                              test::strokeItem({{600, 200}, {680, 200}}, "pen", 24, "#2563eb")},
                             Background::grid);
    const QImage light = paintThumbnail(note, Theme::light, pixels, images);
    ASSERT_EQ(light.size(), pixels);
    const QColor board(lightTheme.board);
    auto near = [](QColor a, QColor b) { return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40; };
    EXPECT_TRUE(near(light.pixelColor(60, 90), QColor("#e5484d"))) << "the red stroke";
    EXPECT_TRUE(near(light.pixelColor(165, 95), board)) << "cut by the eraser, down to the board";
    EXPECT_TRUE(near(light.pixelColor(165, 50), QColor("#2563eb"))) << "ink after the eraser is whole";
    EXPECT_TRUE(near(light.pixelColor(305, 25), board));
    const QImage chalk = paintThumbnail(note, Theme::chalk, pixels, images);
    EXPECT_TRUE(near(chalk.pixelColor(165, 95), QColor(chalkTheme.board))) << "the theme's board";
}

}  // namespace
}  // namespace quorvel
