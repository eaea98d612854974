// Drawing and exporting what a document may hold at its extremes: work bounded by the picture, not by the values.
#include "QtWait.h"
#include "TestItems.h"
#include "TestPictures.h"
#include "render/Background.h"
#include "render/Colour.h"
#include "render/FrameComposer.h"
#include "render/ImageCache.h"
#include "render/ImageExport.h"
#include "core/model/Theme.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cmath>
#include <optional>
#include <variant>

namespace quorvel {
namespace {

using test::shapeItem;

// Draws and exports notes with enormous, tiny, broken or non-finite values, and checks that the
// result is a bounded picture or a clear error. Background tests paint straight into an image and
// compare pixels, while the fixture's tests go through the frame composer or the PNG export with
// one set of caches per test. Many checks compare two ways of reaching the same picture, so they
// need no stored reference images.
QImage boardImage(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    // Magenta is not a board colour, so a spot that painting missed stands out in comparisons.
    image.fill(Qt::magenta);
    return image;
}

bool allOneColour(const QImage& image, QColor colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) != colour) return false;
    return true;
}

// The background of a note exported at `scale` (zoom 1, as an export draws it), over `device`
// pixels, painted in horizontal bands of `bandRows` (0: in one go). Always through a clip, as
// frames are: Qt strokes hairlines a grey level apart with and without one.
QImage exportedBackground(Background background, double scale, QSize device, int bandRows = 0) {
    QImage image = boardImage(device.width(), device.height());
    const int step = bandRows > 0 ? bandRows : device.height();
    // The last band may reach past the bottom: with 240 rows and bands of 37, the seventh starts
    // at row 222, and the image's edge cuts it off.
    for (int top = 0; top < device.height(); top += step) {
        QPainter painter(&image);
        // Set before the transform, so the band is measured in device pixels. After it, the
        // rectangle would be scaled along with the pattern.
        painter.setClipRect(QRect(0, top, device.width(), step));
        painter.setTransform(QTransform::fromScale(scale, scale));
        // The fractional origin keeps the pattern from starting neatly on a pixel or at the
        // image's edge. The size is divided by the scale because it is given in world units.
        paintBackground(painter, background, Theme::light, {-13.7, 5.3, 1}, device.width() / scale, device.height() / scale);
    }
    return image;
}

// The colour texts a document may hold; anything else is no colour rather than a guess.
TEST(ColourTexts, HexAndRgbNumbersAreReadExactlyOrNotAtAll) {
    struct Row {
        const char* text;
        int r, g, b, a;  // a < 0: no colour
    };
    const Row rows[] = {
        {"#2563eb", 37, 99, 235, 255},       {"rgb(255, 0, 0)", 255, 0, 0, 255}, {"rgba(24, 24, 27, 0.09)", 24, 24, 27, 23},
        {"rgb(2.55e2,127.5,.0)", 255, 128, 0, 255}, {"rgb(1, 2)", 0, 0, 0, -1},      {"rgb(1, x, 2)", 0, 0, 0, -1},
        {"rgb(+1, 2, 3)", 0, 0, 0, -1},      {"rgb(1, 2, 3", 0, 0, 0, -1},
    };
    for (const Row& row : rows) {
        const QColor c = parseColour(row.text);
        if (row.a < 0) {
            EXPECT_FALSE(c.isValid()) << row.text;
            continue;
        }
        EXPECT_EQ(c.red(), row.r) << row.text;
        EXPECT_EQ(c.green(), row.g) << row.text;
        EXPECT_EQ(c.blue(), row.b) << row.text;
        EXPECT_EQ(c.alpha(), row.a) << row.text;
    }
}

TEST(PatternLimits, APatternUnderTwoPixelsApartOrDotsUnderHalfAPixelAreLeftOut) {
    struct Row {
        const char* background;
        double scale;  // device pixels per world unit: the spacing is 40 × scale pixels
        bool shows;
    };
    // At 0.045 the lines would be 40 × 0.045 = 1.8 pixels apart, under the limit of two, while 0.1
    // gives 4 and shows. Dots vanish already at 0.1, although they too would be 4 pixels apart:
    // there their own size decides.
    const Row rows[] = {
        {"grid", 0.5, true},   {"grid", 0.1, true},   {"grid", 0.045, false}, {"grid", 0.001, false},
        {"lines", 0.1, true},  {"lines", 0.045, false},
        {"dots", 0.5, true},   {"dots", 0.2, true},   {"dots", 0.1, false},   {"dots", 0.001, false},
    };
    for (const Row& r : rows) {
        const QImage image = exportedBackground(*parseBackground(r.background), r.scale, {300, 200});
        EXPECT_EQ(!allOneColour(image, QColor(boardTheme(Theme::light).board)), r.shows) << r.background << " at " << r.scale;
    }
}

TEST(PatternLimits, APatternPaintedBandByBandHasThePixelsOfOneGo) {
    for (Background background : {Background::grid, Background::lines, Background::dots}) {
        for (double scale : {2.0, 0.7, 0.26, 0.07}) {
            const QImage whole = exportedBackground(background, scale, {320, 240});
            // 240 is no multiple of 37, and band edges fall at varying places in the pattern. A
            // line or dot cut by an edge must join up without a trace.
            EXPECT_TRUE(whole == exportedBackground(background, scale, {320, 240}, 37)) << backgroundName(background) << " at " << scale;
        }
    }
}

// Layers and caches live as long as the test, so each draw meets what the one before left in them.
struct LimitsFixture : ::testing::Test {
    ImageCache images;
    RenderCaches caches;
    FrameLayers layers;

    QImage draw(const ItemList& items, ViewState view, double dpr = 1) {
        FrameInput input;
        input.items = &items;
        input.background = Background::grid;
        input.view = view;
        input.width = 240;
        input.height = 160;
        input.dpr = dpr;
        // The input's size stays in logical pixels; only the target grows with dpr, to 480 × 320
        // at 2.
        QImage target = boardImage(static_cast<int>(240 * dpr), static_cast<int>(160 * dpr));
        composeFrame(target, input, layers, caches, images);
        return target;
    }
};

TEST_F(LimitsFixture, AnAxisTooLongToTickWholeShowsTheTicksOfEveryView) {
    // Where the view shows neither tips nor letters, an axis of any length looks like a short
    // one with the same middle. The same caches serve one view after another.
    struct Row {
        const char* name;
        ItemPtr huge, small;
        ViewState view;
    };
    const ItemPtr hugeAxes = shapeItem("axes", {-1e9, -1e9}, {1e9, 1e9});
    const ItemPtr hugeLine = shapeItem("numberLine", {-1e9, -20}, {1e9, 20}, 3, "#2563eb");
    // The short shapes reach well beyond the 240 × 160 view, so no tip shows. In the rows far
    // along x, the vertical axis of the short one stands at 1e8, left of the view that starts 200
    // units further on.
    const Row rows[] = {
        {"axes around the middle", hugeAxes, shapeItem("axes", {-1000, -1000}, {1000, 1000}), {-100, -70, 1}},
        {"axes far along x", hugeAxes, shapeItem("axes", {1e8 - 1000, -1000}, {1e8 + 1000, 1000}), {1e8 + 200, -70, 1}},
        {"axes far along x, zoomed in", hugeAxes, shapeItem("axes", {1e8 - 1000, -1000}, {1e8 + 1000, 1000}), {1e8 + 200, -10, 4}},
        {"number line around the middle", hugeLine, shapeItem("numberLine", {-1000, -20}, {1000, 20}, 3, "#2563eb"), {-130, -60, 1}},
        {"number line far out", hugeLine, shapeItem("numberLine", {-5e8, -20}, {5e8, 20}, 3, "#2563eb"), {4e8 - 130, -60, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QImage seen = draw({r.huge}, r.view);
        EXPECT_FALSE(allOneColour(seen, QColor(seen.pixel(0, 0))));
        // Both are drawn through the same layers and caches in turn, so ticks wrongly kept from
        // another shape or view would also break the equality.
        EXPECT_TRUE(seen == draw({r.small}, r.view));
        EXPECT_TRUE(draw({r.huge}, r.view, 2) == draw({r.small}, r.view, 2));
    }
}

std::string fifoIn(const QTemporaryDir& dir) {
    const std::string path = dir.filePath("pipe").toStdString();
    // Opening a pipe to read blocks until someone opens it to write. Nobody does here, so code
    // that tried to read it would hang.
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
}

TEST(ImageSources, OnlyDataAddressesAreDecoded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("red.png");
    {
        // The inner scope closes the file, so its bytes are on disk before the decoder is asked.
        // Otherwise that row could pass merely because the file was still empty.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(test::pngBytes(Qt::red));
    }
    const std::string fifo = fifoIn(dir);
    struct Row {
        std::string name, source;
        bool decodes;
    };
    // The file rows name a valid picture, the same one the data rows carry, so only the kind of
    // address can be the reason for refusing it.
    const Row rows[] = {
        {"base64 data", "data:image/png;base64," + test::pngBytes(Qt::red).toBase64().toStdString(), true},
        {"percent-encoded data", "data:image/png," + test::pngBytes(Qt::red).toPercentEncoding().toStdString(), true},
        {"broken base64", "data:image/png;base64,broken!", false},
        {"a picture file on the machine", file.toStdString(), false},
        {"the same as a file address", "file://" + file.toStdString(), false},
        {"a named pipe, which would never answer", fifo, false},
        {"nothing", "", false},
    };
    for (const Row& r : rows) EXPECT_EQ(decodeImageSource(r.source).isNull(), !r.decodes) << r.name;
}

// What a hostile note must give: a picture of this size, or an error that says this.
struct Picture {
    QSize size;
    std::optional<QPoint> placeholder = std::nullopt;  ///< where the grey placeholder of an image shows
};
struct Refusal {
    std::string says;
};

TEST_F(LimitsFixture, HostileNotesExportAPictureOrAClearError) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto item = [](std::function<void(Item&)> fill) {
        auto made = std::make_shared<Item>();
        made->id = newId();
        fill(*made);
        return ItemPtr(made);
    };
    std::vector<Point> wave;
    // The points are 0.05 apart, which makes a wave about 5000 units wide and 80 high.
    for (int i = 0; i < 100000; ++i) wave.push_back({i * 0.05, 40 * std::sin(i / 300.0)});
    std::string garbage = "data:image/png;base64,";
    // Each round adds 25 characters, and the loop stops just past 30 million.
    for (int i = 0; garbage.size() < 30'000'000; ++i) garbage += "iVBORw0KGgoAAAANSUhEUgAA" + std::to_string(i % 10);

    struct Row {
        const char* name;
        ItemList items;
        std::string background;
        std::variant<Picture, Refusal> gives;
    };
    // The limit is on the span, not on the coordinates: from -1e308 to 1e308 the width overflows
    // to infinity and is refused, while from 0 to 1e308 it is finite and scales down to 600 × 1.
    // Small notes are not stretched to the limit: the 100-unit image with 96 units of margin comes
    // to 196, at two pixels per unit 392. The image at NaN leaves only the margin, hence 192.
    const Row rows[] = {
        {"axes to 1e9", {shapeItem("axes", {-1e9, -1e9}, {1e9, 1e9})}, "grid", Picture{{600, 600}}},
        {"a number line to 1e9", {shapeItem("numberLine", {-1e9, 0}, {1e9, 40})}, "dots", Picture{{600, 1}}},
        {"axes to 1e308", {shapeItem("axes", {-1e308, -1e308}, {1e308, 1e308})}, "grid", Refusal{"too far"}},
        {"a line from 0 to 1e308", {shapeItem("line", {0, 0}, {1e308, 0})}, "grid", Picture{{600, 1}}},
        {"a stroke to 1e308", {test::strokeItem({{-1e308, 0}, {1e308, 0}})}, "lines", Refusal{"too far"}},
        {"a grid note of 1e7 units", {shapeItem("rect", {0, 0}, {1e7, 1e7})}, "grid", Picture{{600, 600}}},
        {"a dotted note of 1e5 units", {shapeItem("rect", {0, 0}, {1e5, 1e5})}, "dots", Picture{{600, 600}}},
        {"a ruled note of 1e7 units", {shapeItem("rect", {0, 0}, {1e7, 1e7})}, "lines", Picture{{600, 600}}},
        {"a grid note with ink at ±1e9", {shapeItem("line", {-1e9, -1e9}, {-1e9, -1e9}), shapeItem("line", {1e9, 1e9}, {1e9, 1e9})}, "grid",
         Picture{{600, 600}}},
        {"a stroke of 100,000 points", {test::strokeItem(wave)}, "grid", Picture{{600, 23}}},
        {"a stroke through NaN", {test::strokeItem({{0, 0}, {NAN, 10}, {100, 100}})}, "grid", Picture{{416, 416}}},
        {"a shape with a NaN corner", {shapeItem("axes", {NAN, 0}, {400, 400}), shapeItem("rect", {0, 0}, {100, 100})}, "dots",
         Picture{{600, 600}}},
        {"an image at NaN", {item([](Item& i) {
             i.kind = ItemKind::image;
             i.x = NAN, i.y = 0, i.w = 10, i.h = 10, i.src = "none";
         })},
         "grid", Picture{{192, 192}}},  // spans nothing, like an item without points
        {"a 30 MB broken image", {test::imageItem(0, 0, 100, 100, garbage)}, "plain", Picture{{392, 392}, QPoint(196, 196)}},
        {"an image read from a pipe", {test::imageItem(0, 0, 100, 100, fifoIn(dir))}, "plain", Picture{{392, 392}, QPoint(196, 196)}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (const ItemPtr& i : r.items)
            if (i->src) (void)images.imageFor(*i->src);
        // The loop above only starts the decoding. Waiting for it to end lets the export meet a
        // settled result, here a broken picture, instead of one still on its way.
        ASSERT_TRUE(test::waitUntil([&] { return !images.busy(); }));
        // The last argument caps the picture's longer side at 600 pixels, which keeps the work
        // small however far the note reaches.
        const auto png = renderNotePng(r.items, Theme::light, *parseBackground(r.background), {}, std::nullopt, images, nullptr, 600);
        if (const auto* refusal = std::get_if<Refusal>(&r.gives)) {
            ASSERT_FALSE(png);
            // Looks only for the telling words, so the rest of the message may change.
            EXPECT_NE(png.error().find(refusal->says), std::string::npos) << png.error();
            continue;
        }
        ASSERT_TRUE(png) << png.error();
        const QImage picture = QImage::fromData(*png, "PNG");
        const Picture& expected = std::get<Picture>(r.gives);
        EXPECT_EQ(picture.size(), expected.size);
        // The grey placeholder is rgba(127,127,127,0.12) over the board.
        if (expected.placeholder) {
            // The board's red is 251, so the placeholder gives 0.12 × 127 + 0.88 × 251 = 236.
            EXPECT_NEAR(QColor(picture.pixel(*expected.placeholder)).red(), 236, 3);
        }
    }
}

}  // namespace
}  // namespace quorvel
