// Decoded pictures past the cache's budget are let go, least recently asked for first, and come back when asked again.
#include "QtWait.h"
#include "TestPictures.h"
#include "render/ImageCache.h"

#include <gtest/gtest.h>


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

}  // namespace
}  // namespace quorvel
