// A note's thumbnail: the area it shows, and ink that an eraser cuts without cutting the board.
#include "QtWait.h"
#include "TestItems.h"
#include "TestPictures.h"
#include "render/ImageCache.h"
#include "render/NoteThumbnails.h"

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>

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

TEST(NoteThumbnails, ArriveFromTheWorkersAndAreKeptByNoteValue) {
    ImageCache images;
    const QSize pixels(160, 90);
    PageList notes;
    for (int n = 0; n < 6; ++n)
        notes.push_back(std::make_shared<const Page>(noteOf({test::strokeItem({{100.0 * n, 100}, {100.0 * n + 300, 400}})})));
    int arrivals = 0;
    {
        NoteThumbnails thumbnails(images);
        std::vector<const Page*> order;
        thumbnails.setOnReady([&](const Page* note) {
            ++arrivals;
            order.push_back(note);
        });
        for (const PagePtr& note : notes) EXPECT_EQ(thumbnails.thumbnail(note, Theme::light, pixels), nullptr);
        EXPECT_EQ(thumbnails.painting(), notes.size());
        ASSERT_TRUE(test::waitUntil([&] { return thumbnails.painting() == 0; }));
        EXPECT_EQ(arrivals, 6);
        std::sort(order.begin(), order.end());
        std::vector<const Page*> asked;
        for (const PagePtr& note : notes) asked.push_back(note.get());
        std::sort(asked.begin(), asked.end());
        EXPECT_EQ(order, asked) << "each note's picture arrives once, named by its note";
        const QImage* first = thumbnails.thumbnail(notes[0], Theme::light, pixels);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(*first, paintThumbnail(*notes[0], Theme::light, pixels, images)) << "as painted on the UI thread";
        EXPECT_EQ(thumbnails.thumbnail(notes[0], Theme::light, pixels)->cacheKey(), first->cacheKey()) << "kept, not painted again";
        EXPECT_EQ(thumbnails.thumbnail(notes[0], Theme::chalk, pixels), nullptr) << "another theme is another picture";

        // A note value let go while its picture is painted: the picture that comes is dropped.
        const PagePtr edited = std::make_shared<const Page>(noteOf({}));
        EXPECT_EQ(thumbnails.thumbnail(edited, Theme::light, pixels), nullptr);
        thumbnails.keepOnly({notes[1]});
        EXPECT_EQ(thumbnails.kept(), 1u);
        EXPECT_EQ(thumbnails.painting(), 0u);
        const int before = arrivals;
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(arrivals, before);
        // Gone with answers still on their way: nothing is called after.
        for (const PagePtr& note : notes) (void)thumbnails.thumbnail(note, Theme::chalk, pixels);
    }
    const int atEnd = arrivals;
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(arrivals, atEnd);
}

TEST(NoteThumbnails, APicturePaintedBeforeItWasDecodedIsPaintedAgainOnceItIs) {
    ImageCache images;  // decodes in the background, as the board's does
    const QSize pixels(320, 180);  // zoom 0.25
    const PagePtr note = std::make_shared<const Page>(noteOf({test::imageItem(100, 100, 400, 300, test::pngAddress(QColor("#16a34a"), {40, 30}))}));
    NoteThumbnails thumbnails(images);
    int arrivals = 0;
    thumbnails.setOnReady([&](const Page*) { ++arrivals; });
    EXPECT_EQ(thumbnails.thumbnail(note, Theme::light, pixels), nullptr);
    auto green = [&] {
        const QImage* picture = thumbnails.thumbnail(note, Theme::light, pixels);
        if (!picture) return false;
        const QColor c = picture->pixelColor(75, 60);
        return c.green() > 140 && c.red() < 60;
    };
    ASSERT_TRUE(test::waitUntil(green, 5000)) << "the decoded picture shows in the thumbnail";
    EXPECT_GE(arrivals, 1);
    const int settled = arrivals;
    for (int i = 0; i < 40; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(arrivals, settled) << "painted again once, not over and over";
}

}  // namespace
}  // namespace quorvel
