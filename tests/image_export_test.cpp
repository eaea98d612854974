// A note as a PNG: its area and pixel size, its pixels against one frame, and its file name.
#include "QtWait.h"
#include "TestItems.h"
#include "TestPictures.h"
#include "render/FrameComposer.h"
#include "render/ImageCache.h"
#include "render/ImageExport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

namespace quorvel {
namespace {

ItemPtr pen(std::vector<Point> pts, double size, std::string kind) { return test::strokeItem(pts, std::move(kind), size, "#2563eb"); }
ItemPtr erase(std::vector<Point> pts, double size) { return test::strokeItem(pts, "erase", size); }
ItemPtr shape(std::string kind, Point a, Point b, double size = 3) { return test::shapeItem(std::move(kind), a, b, size, "ink"); }
ItemPtr image(double x, double y, double w, double h, std::string src) { return test::imageItem(x, y, w, h, std::move(src)); }

struct ExportFixture : ::testing::Test {
    ImageCache images;
    RenderCaches caches;
    FrameLayers layers;
};

QImage decodeData(const std::string& data) {
    return QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(data.substr(data.find(',') + 1))), "PNG");
}

TEST_F(ExportFixture, ExportAreaScaleAndPixelSize) {
    const ItemPtr box = image(0, 0, 200, 100, "none");
    struct Row {
        const char* name;
        ItemList items;
        std::optional<MeasureSettings> measure;
        ViewportReport report;
        QSize pixels;
    };
    const Row rows[] = {
        {"margin 48 at scale 2", {box}, std::nullopt, {}, {592, 392}},
        {"labels on: margin 80", {box}, MeasureSettings{.show = true, .unit = "cm", .extra = {}}, {}, {720, 520}},
        {"a ruler: margin 80", {box, shape("ruler", {0, 0}, {10, 0}, 0)}, std::nullopt, {}, {720, 520}},
        {"empty note: the area on screen", {}, std::nullopt, {{0, 0, 1}, 1000, 600}, {2000, 1200}},
        {"20,000 units wide", {image(0, 0, 20000, 10, "none")}, std::nullopt, {}, {8000, 43}},
        {"no ceil overshoot", {image(0, 0, 4282 - 96, 10, "none")}, std::nullopt, {}, {8000, 199}},
    };
    for (const auto& row : rows) {
        const ExportFrame f = exportFrame(row.items, row.report, row.measure, caches.bounds);
        EXPECT_EQ(QSize(f.pixelWidth, f.pixelHeight), row.pixels) << row.name;
    }
    auto data = renderNoteImage({box}, Theme::light, Background::grid, {}, std::nullopt, images);
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->starts_with("data:image/png;base64,"));
    EXPECT_EQ(decodeData(*data).size(), QSize(592, 392));
}

TEST_F(ExportFixture, AnExportWhoseEdgeEndsInsideAPixelKeepsTheBoardColourThere) {
    // 10.25 + 2 × 48 units at scale 2 is 212.5 pixels: the last column is half surface.
    for (Theme theme : {Theme::light, Theme::chalk}) {
        auto data = renderNoteImage({shape("line", {0, 0}, {10.25, 0}, 1)}, theme, Background::plain, {}, std::nullopt, images);
        ASSERT_TRUE(data);
        const QImage picture = decodeData(*data);
        const QColor board(boardTheme(theme).board);
        for (int y : {0, picture.height() / 3, picture.height() - 1}) {
            EXPECT_EQ(QColor(picture.pixel(picture.width() - 1, y)), board) << themeName(theme) << " row " << y;
            EXPECT_EQ(QColor(picture.pixel(0, y)), board) << themeName(theme) << " row " << y;
        }
    }
}

TEST_F(ExportFixture, ALargeExportDrawnInBandsHasTheSamePixelsAsOneFrame) {
    ItemList items;
    for (int i = 0; i < 40; ++i) items.push_back(pen({{i * 13.0, 0}, {i * 7.0, 900}, {500 - i * 3.0, 450}}, 6 + i % 3, i % 4 ? "pen" : "highlighter"));
    items.push_back(erase({{0, 300}, {500, 320}}, 36));
    items.push_back(shape("numberLine", {0, 600}, {500, 600}, 3));
    items.push_back(image(-60, 200, 300, 500, test::pngAddress(QColor(255, 0, 0))));
    MeasureSettings on{.show = true, .unit = "cm", .extra = {}};
    const ExportFrame f = exportFrame(items, {}, on, caches.bounds);
    FrameInput input;
    input.items = &items;
    input.view = f.view;
    input.width = f.width;
    input.height = f.height;
    input.dpr = f.scale;
    input.measure = on;
    input.theme = Theme::light;
    ASSERT_GT(f.pixelHeight, 3 * 512);  // the export's bands, the last one short
    (void)images.imageFor(*items.back()->src);
    ASSERT_TRUE(test::waitUntil([&] { return !images.busy(); }));
    for (Background background : {Background::grid, Background::lines, Background::dots, Background::plain}) {
        SCOPED_TRACE(backgroundName(background));
        input.background = background;
        QImage whole(f.pixelWidth, f.pixelHeight, QImage::Format_RGB32);
        composeFrame(whole, input, layers, caches, images);
        QImage banded(f.pixelWidth, f.pixelHeight, QImage::Format_RGB32);
        FrameLayers bandLayers;
        for (int top = 0; top < banded.height(); top += 97) composeFrame(banded, input, bandLayers, caches, images, {top, 97});
        EXPECT_LE(bandLayers.ink.height(), 97);  // only band-sized layers
        EXPECT_TRUE(whole == banded);

        // The exported file, drawn and encoded a band at a time, decodes to the same pixels.
        const auto png = renderNotePng(items, Theme::light, background, {}, on, images);
        ASSERT_TRUE(png) << png.error();
        const QImage decoded = QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(decoded == whole);
    }
}

TEST(ImageExportName, UsesUtcMinutesAndTheNoteNumber) {
    // 2025-03-14 09:05:42 UTC
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1741943142));
    EXPECT_EQ(exportFileName(at, 2), "quorvel-2025-03-14-09-05-p2");
}

}  // namespace
}  // namespace quorvel
