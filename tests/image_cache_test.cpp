// Decoded pictures past the cache's budget are let go, least recently asked for first, and come back when asked again.
#include "QtWait.h"
#include "TestPictures.h"
#include "render/ImageCache.h"
#include "render/ItemPainter.h"

#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

#include <QBuffer>


namespace quorvel {
namespace {

/// 100 × 100 pixels: 40,000 bytes decoded.
std::string picture(QColor colour) { return test::pngAddress(colour, {100, 100}, QImage::Format_ARGB32); }

TEST(ImageCache, PicturesPastTheBudgetGoLeastRecentlyAskedFirst) {
    const std::string red = picture(Qt::red), green = picture(Qt::green), blue = picture(Qt::blue);
    ImageCache images(ImageCache::Decoding::inPlace, 100'000);  // room for two
    const CachedImage* first = &images.imageFor(red);
    (void)images.imageFor(green);
    EXPECT_EQ(images.keptBytes(), 80'000);
    (void)images.imageFor(red);  // asked again: now green is the oldest
    const CachedImage& third = images.imageFor(blue);
    EXPECT_EQ(images.entryCount(), 2u);
    EXPECT_EQ(images.keptBytes(), 80'000);
    EXPECT_EQ(&images.imageFor(red), first) << "red was asked for lately and must have stayed";
    EXPECT_EQ(QColor(third.image.pixel(5, 5)), QColor(Qt::blue));
    // Green went; asked again, it is decoded afresh, and blue (now the oldest) goes.
    const CachedImage& again = images.imageFor(green);
    ASSERT_TRUE(again.finished);
    EXPECT_EQ(QColor(again.image.pixel(5, 5)), QColor(Qt::green));
    EXPECT_EQ(images.entryCount(), 2u);
}

TEST(ImageCache, PicturesOnScreenStayEvenPastTheBudget) {
    // Decoded in the background, three pictures asked for within a second are all on screen:
    // letting one go would only decode it again at the next frame.
    const std::string red = picture(Qt::red), green = picture(Qt::green), blue = picture(Qt::blue);
    ImageCache images(ImageCache::Decoding::inBackground, 50'000);
    int loaded = 0;
    images.setOnImageLoaded([&] { ++loaded; });
    for (const std::string* source : {&red, &green, &blue}) (void)images.imageFor(*source);
    ASSERT_TRUE(test::waitUntil([&] { return !images.busy(); }));
    EXPECT_EQ(loaded, 3);
    EXPECT_EQ(images.entryCount(), 3u);
    EXPECT_EQ(images.keptBytes(), 120'000);
    for (const std::string* source : {&red, &green, &blue}) EXPECT_TRUE(images.imageFor(*source).finished);
}

TEST(ImageCache, APictureNotShownForASecondGoesWhenTheBudgetIsPassed) {
    const std::string red = picture(Qt::red), green = picture(Qt::green);
    ImageCache images(ImageCache::Decoding::inBackground, 50'000);  // room for one
    (void)images.imageFor(red);
    ASSERT_TRUE(test::waitUntil([&] { return !images.busy(); }));
    QThread::msleep(1100);
    (void)images.imageFor(green);
    ASSERT_TRUE(test::waitUntil([&] { return !images.busy(); }));
    EXPECT_EQ(images.entryCount(), 1u);
    EXPECT_EQ(images.keptBytes(), 40'000);
    EXPECT_TRUE(images.imageFor(green).finished) << "green stays: it was just asked for";
}

TEST(ImageCache, ALargePictureShownSmallIsDrawnFromItsNearestHalf) {
    QImage wide(2000, 1000, QImage::Format_RGB32);
    wide.fill(Qt::red);
    {
        QPainter p(&wide);
        p.fillRect(QRect(1000, 0, 1000, 1000), Qt::blue);
    }
    const std::vector<QImage> halves = halvedSizes(wide);
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_EQ(halves[0].size(), QSize(1000, 500));
    EXPECT_EQ(halves[1].size(), QSize(500, 250));
    CachedImage cached{wide, halves, true};
    const struct {
        double w, h;
        QSize drawnFrom;
    } rows[] = {{2000, 1000, {2000, 1000}}, {1200, 600, {2000, 1000}}, {1000, 500, {1000, 500}}, {600, 300, {1000, 500}},
                {500, 250, {500, 250}}, {40, 20, {500, 250}}, {300, 900, {2000, 1000}}};
    for (const auto& row : rows) EXPECT_EQ(cached.forDeviceSize(row.w, row.h).size(), row.drawnFrom) << row.w << " × " << row.h;

    // Painted at a third of its size on a board, through the cache: the halves keep its place.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    auto item = std::make_shared<Item>();
    item->kind = ItemKind::image;
    item->x = 30;
    item->y = 10;
    item->w = 600;
    item->h = 300;
    item->src = "data:image/png;base64," + bytes.toBase64().toStdString();
    ImageCache images;
    (void)images.imageFor(*item->src);
    ASSERT_TRUE(test::waitUntil([&] { return !images.busy(); }));
    EXPECT_EQ(images.imageFor(*item->src).smaller.size(), 2u);
    QImage board(700, 400, QImage::Format_RGB32);
    board.fill(Qt::white);
    {
        QPainter p(&board);
        paintImage(p, *item, images);
    }
    EXPECT_EQ(QColor(board.pixel(29, 100)), QColor(Qt::white));
    EXPECT_EQ(QColor(board.pixel(31, 100)), QColor(Qt::red));
    EXPECT_EQ(QColor(board.pixel(327, 100)), QColor(Qt::red));
    EXPECT_EQ(QColor(board.pixel(333, 100)), QColor(Qt::blue));
    EXPECT_EQ(QColor(board.pixel(628, 308)), QColor(Qt::blue));
    EXPECT_EQ(QColor(board.pixel(631, 100)), QColor(Qt::white));
    EXPECT_EQ(QColor(board.pixel(300, 311)), QColor(Qt::white));
}

}  // namespace
}  // namespace quorvel
