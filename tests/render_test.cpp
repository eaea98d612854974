// Item bounds and painting, backgrounds, frame layers and export, checked on numbers and on rendered pixels.
#include "app/shell/NoteExport.h"
#include "QtWait.h"
#include "TestItems.h"
#include "TestPictures.h"
#include "TestSupport.h"
#include "render/Background.h"
#include "render/FrameComposer.h"
#include "render/ImageCache.h"
#include "render/ImageExport.h"
#include "render/LargeImage.h"
#include "render/OutlineFill.h"
#include "render/FramePacer.h"
#include "core/geom/ItemGeometry.h"

#include <gtest/gtest.h>
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif
#include <optional>
#include <thread>

#include <QBuffer>

namespace quorvel {
namespace {

// The id is set before fill runs, so fill can rely on it or put its own in place. Fields that fill
// leaves alone keep the defaults of Item.
ItemPtr makeItem(std::function<void(Item&)> fill) {
    auto item = std::make_shared<Item>();
    item->id = newId();
    fill(*item);
    return item;
}

// The default colour is a fixed hex value, which resolveColor leaves as it is in either theme, so
// pixel checks can compare with it directly.
ItemPtr pen(std::vector<Point> pts, double size = 6, std::string kind = "pen", std::string color = "#2563eb") {
    return test::strokeItem(pts, std::move(kind), size, std::move(color));
}

ItemPtr erase(std::vector<Point> pts, double size) { return test::strokeItem(pts, "erase", size); }

// Unlike pen, the default colour here is "ink", which depends on the theme: #1c1c1f in the light
// one, #f2f1ec on chalk. Tests that count ink-coloured pixels therefore pass a colour of their
// own.
ItemPtr shape(std::string kind, Point a, Point b, double size = 3, std::string color = "ink") {
    return test::shapeItem(std::move(kind), a, b, size, std::move(color));
}

ItemPtr image(double x, double y, double w, double h, std::string src) { return test::imageItem(x, y, w, h, std::move(src)); }

TEST(ItemGeometry, ColoursWidthsAndBounds) {
    EXPECT_EQ(resolveColor("ink", chalkTheme), "#f2f1ec");
    EXPECT_EQ(resolveColor("#2563eb", chalkTheme), "#2563eb");
    EXPECT_EQ(resolveColor("ink", lightTheme), "#1c1c1f");
    struct Row {
        const char* name;
        ItemPtr item;
        Bounds bounds;
    };
    // Ink is padded by its full size on each side, not by half of it. For the reversed rectangle
    // the corners are sorted first: x runs from 10 to 50 and y from 0 to 40, and padding by 2
    // gives 8, -2, 52, 42. The erase point at 5 with size 36 reaches from 5 - 36 = -31 to 5 + 36 =
    // 41.
    const Row rows[] = {
        {"line", shape("line", {0, 0}, {100, 0}, 3), {-3, -3, 103, 3}},
        {"highlighter padded three times", pen({{0, 0}, {10, 5}}, 6, "highlighter"), {-18, -18, 28, 23}},
        {"image not padded", image(10, 20, 100, 50, "x"), {10, 20, 110, 70}},
        {"reversed corners", shape("rect", {50, 40}, {10, 0}, 2), {8, -2, 52, 42}},
        {"erase by its diameter", erase({{5, 5}}, 36), {-31, -31, 41, 41}},
    };
    for (const auto& row : rows) EXPECT_EQ(computeItemBounds(*row.item), row.bounds) << row.name;

    BoundsCache cache;
    ItemList list = {rows[0].item, rows[2].item};
    // The union of the line (-3, -3, 103, 3) and the image (10, 20, 110, 70): the line gives the
    // smaller corner, the image the larger one. An empty list has no bounds at all, rather than
    // bounds of zero size.
    EXPECT_EQ(listBounds(list, cache), (Bounds{-3, -3, 110, 70}));
    EXPECT_FALSE(listBounds({}, cache).has_value());
    // Addresses are compared, not values, because a second computation stored elsewhere would
    // still be equal by value.
    EXPECT_EQ(&cache.itemBounds(rows[0].item), &cache.itemBounds(rows[0].item));  // computed once
}

// Moved ink is rounded to tenths: 10 + 0.04 gives 10 and 20 - 0.06 = 19.94 gives 19.9, while the
// sample's third value stays 0.73. An image keeps the exact sum, 10.123. The result is a new item
// with the same id, and the source must stay as it was.
TEST(ItemGeometry, TranslationRoundsAllButImages) {
    ItemPtr p = makeItem([](Item& i) {
        i.kind = ItemKind::pen;
        i.points = std::vector<Sample>{{10, 20, 0.73}};
    });
    ItemPtr moved = translateItem(*p, 0.04, -0.06);
    EXPECT_EQ((*moved->points)[0], (Sample{10, 19.9, 0.73}));
    EXPECT_EQ((*p->points)[0], (Sample{10, 20, 0.73}));
    EXPECT_EQ(moved->id, p->id);
    EXPECT_DOUBLE_EQ(*translateItem(*image(10, 0, 5, 5, "s"), 0.123, 0)->x, 10.123);
    ItemPtr angle = makeItem([](Item& i) {
        i.kind = ItemKind::angle;
        i.v = Point{0, 0};
        i.a = Point{1.05, 0};
        i.b = Point{0, 1};
    });
    EXPECT_EQ(*translateItem(*angle, 0.1, 0.2)->a, (Point{1.2, 0.2}));  // 1.15 rounds up
}

// Magenta is none of the colours the tests look for, so a spot the painter missed cannot pass for
// the board, the picture or the ink.
QImage frame(int w, int h) {
    QImage target(w, h, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::magenta);
    return target;
}

// The match is exact, with no tolerance, so a pixel only faintly touched by a line or an
// antialiased edge already counts as not board. The default is the light theme's board; tests on
// chalk pass that theme's colour.
bool isBoard(QRgb pixel, const char* board = "#fbfbf9") { return QColor(pixel) == QColor(board); }

TEST(Background, GridLinesAreAnchoredAtTheWorldOrigin) {
    struct Row {
        double viewX;
        int column;
    };
    // Lines stand at multiples of 40 world units at zoom 1, and the view's x is subtracted to get
    // the column. A view at 10 shows the line of world 40 at column 30; a view at -10 shows the
    // line of world 0 at column 10.
    for (auto [viewX, column] : {Row{10, 30}, Row{-10, 10}, Row{0, 0}}) {
        QImage target = frame(100, 20);
        QPainter painter(&target);
        paintBackground(painter, Background::grid, Theme::light, {viewX, 0.25, 1}, 100, 20);
        painter.end();
        EXPECT_FALSE(isBoard(target.pixel(column, 10))) << viewX;
        // Column 0 has no left neighbour inside the image, so its right one is looked at instead.
        // With both neighbours plain, the line is one pixel wide. Row 10 is far from the
        // horizontal lines, which would otherwise colour the neighbours too.
        EXPECT_TRUE(isBoard(target.pixel(column == 0 ? 1 : column - 1, 10))) << viewX;
        EXPECT_TRUE(isBoard(target.pixel(column + 1, 10))) << viewX;
    }
}

TEST(Background, SpacingAndDotsFollowTheZoom) {
    // Spacing is 40 × zoom, doubled when the pattern would get too dense: 0.4 gives 16 and stays,
    // 0.3 gives 12 and becomes 24, 0.25 gives 10 and becomes 20. The limit thus lies above 12 and
    // no higher than 16.
    const std::pair<double, double> spacing[] = {{1, 40}, {0.4, 16}, {0.25, 20}, {2, 80}, {0.3, 24}};
    for (auto [zoom, s] : spacing) EXPECT_DOUBLE_EQ(patternSpacing(zoom), s) << zoom;
    // The radius is 1.6 × zoom held between 1.2 and 2.4: zoom 0.25 would give 0.4 and is raised to
    // 1.2, zoom 4 would give 6.4 and is lowered to 2.4.
    const std::pair<double, double> radius[] = {{0.25, 1.2}, {1, 1.6}, {1.5, 2.4}, {4, 2.4}};
    for (auto [zoom, r] : radius) EXPECT_NEAR(dotRadius(zoom), r, 1e-12) << zoom;

    QImage target = frame(80, 80);
    QPainter painter(&target);
    paintBackground(painter, Background::dots, Theme::chalk, {0, 0, 1}, 80, 80);
    painter.end();
    // With dots 40 pixels apart, (40, 40) is the centre of one and (20, 20) lies midway between
    // four.
    EXPECT_FALSE(isBoard(target.pixel(40, 40), "#1d2a25"));
    EXPECT_TRUE(isBoard(target.pixel(20, 20), "#1d2a25"));
    // Unknown backgrounds are ruled: horizontal lines only.
    QImage ruled = frame(80, 80);
    QPainter p2(&ruled);
    // The unknown name goes in through the stored document, since that is where one can come from.
    // The document must be accepted in spite of it, not refused.
    const DocumentPtr stored = acceptStoredDocument(R"({"version":1,"pages":[{"id":"p","background":"hexagons","items":[]}]})");
    ASSERT_NE(stored, nullptr);
    paintBackground(p2, stored->pages[0]->background, Theme::light, {0, 0, 1}, 80, 80);
    p2.end();
    // (20, 40) lies on a horizontal line but between the places of vertical lines and dots. (40,
    // 20) is where a grid would have a vertical line, so the two together tell ruled from grid and
    // dots.
    EXPECT_FALSE(isBoard(ruled.pixel(20, 40)));
    EXPECT_TRUE(isBoard(ruled.pixel(40, 20)));
}

// The image cache, render caches and layers live as long as one test, so several draws in a test
// reuse what earlier ones left behind, as successive frames would. A later draw must not be
// affected by the items of an earlier one.
struct FrameFixture : ::testing::Test {
    ImageCache images;
    RenderCaches caches;
    FrameLayers layers;

    QImage draw(const ItemList& items, std::optional<MeasureSettings> measure = std::nullopt, Theme theme = Theme::light,
                ItemList live = {}, std::unordered_set<std::string> hidden = {}) {
        FrameInput input;
        // Only a pointer is stored, so the list must live until composeFrame returns. A list
        // written straight into the call, as in draw({ink}), does so: it lasts to the end of the
        // full expression.
        input.items = &items;
        input.live = std::move(live);
        input.hidden = std::move(hidden);
        input.theme = theme;
        // With the view at the origin, zoom 1 and dpr 1, world units are pixels, so the tests can
        // read a pixel at the coordinates they drew at.
        input.view = {0, 0, 1};
        input.width = 200;
        input.height = 100;
        input.dpr = 1;
        input.measure = measure;
        QImage target = frame(200, 100);
        composeFrame(target, input, layers, caches, images);
        return target;
    }
    // Asking for an image starts its decoding, and the wait lasts until the cache is idle. Without
    // it a draw could still show the grey placeholder. A failed ASSERT here leaves only this
    // helper; the calling test goes on.
    void decodeAll(const ItemList& items) {
        for (const auto& i : items)
            if (i->src) (void)images.imageFor(*i->src);
        ASSERT_TRUE(test::waitUntil([&] { return !images.busy(); }));
    }
};

TEST_F(FrameFixture, EraseCutsEarlierInkButNeverImagesOrLaterInk) {
    const ItemPtr picture = image(0, 0, 60, 100, test::pngAddress(QColor(255, 0, 0)));
    const ItemPtr before = pen({{10, 30}, {190, 30}}, 8);
    const ItemPtr cut = erase({{100, 0}, {100, 100}}, 30);
    const ItemPtr after = pen({{10, 70}, {190, 70}}, 8);
    // The image comes last in the list yet lies under everything.
    ItemList items = {before, cut, after, picture};
    decodeAll(items);
    QImage out = draw(items);
    EXPECT_EQ(QColor(out.pixel(30, 50)), QColor(255, 0, 0));     // image
    EXPECT_EQ(QColor(out.pixel(30, 30)), QColor("#2563eb"));     // ink over the image
    EXPECT_EQ(QColor(out.pixel(150, 30)), QColor("#2563eb"));    // ink outside the eraser
    EXPECT_TRUE(isBoard(out.pixel(100, 30)));                    // cut by the eraser
    EXPECT_EQ(QColor(out.pixel(100, 70)), QColor("#2563eb"));    // drawn after: whole
    EXPECT_TRUE(isBoard(out.pixel(100, 50)));                    // the eraser never paints

    ItemList overImage = {picture, erase({{30, 50}}, 40)};
    QImage kept = draw(overImage);
    EXPECT_EQ(QColor(kept.pixel(30, 50)), QColor(255, 0, 0));
}

TEST_F(FrameFixture, InkFollowsTheThemeAndHighlighterShowsInkThrough) {
    const ItemPtr ink = pen({{10, 50}, {190, 50}}, 8, "pen", "ink");
    EXPECT_EQ(QColor(draw({ink}, std::nullopt, Theme::chalk).pixel(100, 50)), QColor("#f2f1ec"));
    EXPECT_EQ(QColor(draw({ink}).pixel(100, 50)), QColor("#1c1c1f"));
    const ItemPtr marker = pen({{100, 10}, {100, 90}}, 6, "highlighter", "#f59e0b");
    QImage out = draw({ink, marker});
    // The ink runs along y 50, so (100, 50) is the crossing and (100, 20) shows the marker alone
    // over the board.
    const QColor over(out.pixel(100, 50)), alone(out.pixel(100, 20));
    EXPECT_NE(over, QColor("#1c1c1f"));
    EXPECT_LT(over.lightness(), alone.lightness());  // ink darkens the highlighter where they cross
    EXPECT_NE(alone, QColor("#f59e0b"));            // translucent over the board
    // Two highlighter strokes that cross must build up: (100, 20) is covered by both, (100, 60) by
    // the vertical one only, and the first has to be darker.
    QImage twice = draw({marker, pen({{10, 20}, {190, 20}}, 6, "highlighter", "#f59e0b")});
    EXPECT_LT(QColor(twice.pixel(100, 20)).lightness(), QColor(twice.pixel(100, 60)).lightness());
}

TEST_F(FrameFixture, LabelsShowForRulersAlwaysAndAreCutByLaterErase) {
    const ItemPtr ruler = shape("ruler", {20, 50}, {180, 50}, 3, "#16a34a");
    const ItemPtr rect = shape("rect", {40, 20}, {160, 80}, 3, "#16a34a");
    // Counts only exact matches of the light theme's ink colour. The shapes are drawn in green, so
    // their own strokes do not count, and antialiased edges of the text drop out. The count is
    // good for comparing with zero, not as a measure of the label's size.
    auto labelPixels = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (QColor(img.pixel(x, y)) == QColor("#1c1c1f")) ++n;  // label text is in the ink colour
        return n;
    };
    EXPECT_GT(labelPixels(draw({ruler})), 0);
    EXPECT_EQ(labelPixels(draw({rect})), 0);
    MeasureSettings on{.show = true, .unit = "cm", .extra = {}};
    const int shown = labelPixels(draw({rect}, on));
    EXPECT_GT(shown, 0);
    // With a width of 200 the eraser reaches 100 to each side of its path. The path goes round the
    // edge of the 200 × 100 frame, and no point inside is more than 50 from that edge, so the
    // whole frame is covered and not one label pixel may be left.
    const int cut = labelPixels(draw({rect, erase({{0, 0}, {200, 0}, {200, 100}, {0, 100}, {0, 0}, {200, 100}}, 200)}, on));
    EXPECT_EQ(cut, 0);
    // Hidden (being dragged): no labels and no ink where it was.
    QImage hidden = draw({ruler}, std::nullopt, Theme::light, {}, {ruler->id});
    EXPECT_EQ(labelPixels(hidden), 0);
    EXPECT_TRUE(isBoard(hidden.pixel(100, 50)));
}

TEST_F(FrameFixture, AnImageIsAGreyPlaceholderUntilDecoded) {
    const ItemPtr picture = image(0, 0, 100, 100, "data:image/png;base64,broken!");
    QImage out = draw({picture});
    EXPECT_NE(QColor(out.pixel(50, 50)), QColor("#fbfbf9"));
    EXPECT_NEAR(QColor(out.pixel(50, 50)).red(), 236, 3);  // rgba(127,127,127,0.12) over #fbfbf9
    int redraws = 0;
    images.setOnImageLoaded([&] { ++redraws; });
    const std::string src = test::pngAddress(QColor(255, 0, 0));
    const CachedImage& first = images.imageFor(src);
    EXPECT_EQ(&first, &images.imageFor(src));  // one decode per source
    ASSERT_TRUE(test::waitUntil([&] { return !images.busy(); }));
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(first.image.width(), 4);
}

TEST(EraseOutline, AKeptOutlineCutsTheSamePixelsAsTheEraserPen) {
    // A committed erase stroke is filled from an outline made once; it must cut exactly what the
    // round pen stroking its samples cut, at any scale, whole or painted into a small area.
    const ItemPtr strokes[] = {
        erase({{20, 20}, {180, 130}}, 36),
        erase({{10, 70}, {40, 20}, {70, 120}, {100, 20}, {130, 120}, {160, 20}, {190, 70}}, 30),
        erase({{100, 75}, {101, 75.4}, {101.3, 76}, {100.2, 77}, {99, 75.5}}, 24),
        erase({{30, 30}, {170, 30}, {170, 120}, {30, 120}, {30, 30}, {171, 121}}, 12),
        erase({{0, 140}, {50, 10}, {60, 140}, {62, 10}}, 48),
    };
    // A point p lands at p × scale + offset. The larger scales come with negative offsets, which
    // push parts of the strokes off the image: x 20 at scale 3.2 lands at 64 - 150 = -86.
    const struct {
        double scale, dx, dy;
    } views[] = {{1, 0, 0}, {0.37, 11.5, 3.25}, {1.7, -40.3, -20.6}, {3.2, -150, -90}, {2, 0, 0}};
    const QRectF areas[] = {QRectF(0, 0, 400, 300), QRectF(37, 41, 9, 130), QRectF(0, 88, 400, 5)};
    for (size_t n = 0; n < std::size(strokes); ++n)
        for (const auto& v : views)
            for (const QRectF& area : areas) {
                QImage kept(400, 300, QImage::Format_ARGB32_Premultiplied), pen(400, 300, QImage::Format_ARGB32_Premultiplied);
                // Both images start opaque, since a cut can only be seen where there is something
                // to take away.
                kept.fill(QColor(30, 30, 30));
                pen.fill(QColor(30, 30, 30));
                const QTransform t(v.scale, 0, 0, v.scale, v.dx, v.dy);
                RenderCaches caches;
                ImageCache images(ImageCache::Decoding::inPlace);
                for (int pass = 0; pass < 2; ++pass) {  // the second from the kept outline
                    QPainter p(&kept);
                    // The clip is set before the transform, so the area is in pixels. Set
                    // afterwards, it would be scaled and moved along with the stroke.
                    p.setClipRect(area);
                    p.setRenderHint(QPainter::Antialiasing, true);
                    p.setTransform(t);
                    paintItem(p, strokes[n], Theme::light, false, caches, images);
                }
                {
                    QPainter p(&pen);
                    p.setClipRect(area);
                    p.setRenderHint(QPainter::Antialiasing, true);
                    p.setTransform(t);
                    // DestinationOut keeps what is there times one minus the pen's alpha, so only
                    // the coverage of the black pen counts, not its colour.
                    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
                    p.setPen(QPen(Qt::black, strokes[n]->size.value_or(0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    QPolygonF line;
                    for (const Sample& s : *strokes[n]->points) line << QPointF(s.x, s.y);
                    // The line is drawn twice because the kept image was cut twice above. Edge
                    // pixels lose a share with each cut: at half coverage an alpha of 255 falls to
                    // about 128, then to about 64, so a single pass would not match.
                    p.drawPolyline(line);
                    p.drawPolyline(line);
                }
                EXPECT_TRUE(kept == pen) << "stroke " << n << ", scale " << v.scale << ", area " << area.x() << "," << area.y();
            }
    // A one-time picture keeps no outline, as it keeps no ink outline, and cuts the same.
    RenderCaches once;
    once.keepInkPaths = false;
    ImageCache images(ImageCache::Decoding::inPlace);
    QImage a(400, 300, QImage::Format_ARGB32_Premultiplied), b(400, 300, QImage::Format_ARGB32_Premultiplied);
    a.fill(QColor(30, 30, 30));
    b.fill(QColor(30, 30, 30));
    RenderCaches kept;
    // The same stroke is painted once with each set of caches, into an image of its own. The
    // pictures must agree, while only the set that keeps paths ends up holding an outline.
    for (auto [image, caches] : {std::pair{&a, &once}, std::pair{&b, &kept}}) {
        QPainter p(image);
        p.setRenderHint(QPainter::Antialiasing, true);
        paintItem(p, strokes[1], Theme::light, false, *caches, images);
    }
    EXPECT_EQ(once.eraseOutlines.size(), 0u);
    EXPECT_EQ(kept.eraseOutlines.size(), 1u);
    EXPECT_TRUE(a == b);
}

TEST(DirectFill, CoversEachPixelByTheAreaTheOutlineEnclosesThere) {
    // A square on half pixels: whole pixels inside, halves along the sides, quarters at corners;
    // a second square turning the other way inside it is a hole, one turning the same way is not.
    QImage layer(32, 32, QImage::Format_ARGB32_Premultiplied);
    const std::vector<QPointF> points = {{4.5, 4.5}, {24.5, 4.5}, {24.5, 24.5}, {4.5, 24.5},  // clockwise on screen
                                         {10, 10},   {10, 16},   {16, 16},   {16, 10},         // the other way: a hole
                                         {18, 18},   {22, 18},   {22, 22},   {18, 22}};        // the same way: wound twice
    // One past the last point of each ring: points 0 to 3, 4 to 7 and 8 to 11.
    const int ends[] = {4, 8, 12};
    layer.fill(Qt::transparent);
    auto fill = DirectFill::of(layer, layer.rect());
    ASSERT_TRUE(fill);
    // The box is given in the outline's own coordinates, before the transform is applied.
    const QRectF bounds(4.5, 4.5, 20, 20);
    ASSERT_TRUE(fill->fill(points, ends, bounds, QTransform(), qRgba(200, 0, 0, 255), FillBlend::over));
    const struct {
        int x, y, alpha;
    } expected[] = {{3, 3, 0},   {4, 4, 64},   {5, 4, 128},  {4, 5, 128},   {5, 5, 255},   {24, 24, 64}, {24, 12, 128},
                    {25, 12, 0}, {12, 12, 0},  {9, 12, 255}, {10, 12, 0},   {19, 19, 255}, {22, 19, 255}, {23, 19, 255}};
    for (const auto& e : expected) EXPECT_EQ(qAlpha(layer.pixel(e.x, e.y)), e.alpha) << e.x << "," << e.y;
    EXPECT_EQ(layer.pixel(6, 6), qRgba(200, 0, 0, 255));

    // Cutting takes away what it covers; the clip keeps the rest; scaling and moving apply.
    layer.fill(QColor(0, 0, 255));
    auto clipped = DirectFill::of(layer, QRect(0, 0, 32, 8));
    const int one[] = {4};
    // Only the first four points are passed, so the square is cut without its hole. For a cut the
    // colour counts by its alpha alone: at 255 a fully covered pixel ends up empty.
    ASSERT_TRUE(clipped->fill(std::span(points).first(4), one, bounds, QTransform(0.5, 0, 0, 0.5, 1.75, 1.75), qRgba(0, 0, 0, 255),
                              FillBlend::cut));
    EXPECT_EQ(qAlpha(layer.pixel(5, 5)), 0);           // (4.5, 4.5)–(24.5, 24.5) became (4, 4)–(14, 14)
    EXPECT_EQ(qAlpha(layer.pixel(3, 5)), 255);         // left of it
    // The moved square spans rows 4 to 13, but the clip holds only rows 0 to 7, so row 9 keeps its
    // colour.
    EXPECT_EQ(qAlpha(layer.pixel(5, 9)), 255);         // below the clip
    EXPECT_EQ(layer.pixel(15, 5), qRgb(0, 0, 255));    // right of it

    // What it does not take is left to the painter, untouched.
    layer.fill(Qt::transparent);
    const QRectF refused[] = {QRectF(4.5, 4.5, std::nan(""), 20), QRectF(4.5, 4.5, 1e9, 20), QRectF(-40000, 0, 80000, 2)};
    // A false result means that nothing was drawn, and the caller then leaves the stroke to the
    // painter. Had part of it been filled already, translucent ink or a soft edge would be applied
    // twice. The boxes are refused for a width that is no number and for reaching too far.
    for (const QRectF& far : refused) EXPECT_FALSE(fill->fill(points, one, far, QTransform(), qRgba(200, 0, 0, 255), FillBlend::over));
    QTransform perspective;
    perspective.setMatrix(1, 0, 0.001, 0, 1, 0, 0, 0, 1);
    // Perspective, rotation and mirroring are refused, while the scaling and moving used above are
    // taken.
    for (const QTransform& t : {perspective, QTransform().rotate(30), QTransform::fromScale(-1, 1)})
        EXPECT_FALSE(fill->fill(points, one, bounds, t, qRgba(200, 0, 0, 255), FillBlend::over));
    // Compared with a fresh transparent image, to prove that none of the refused calls wrote a
    // single pixel.
    EXPECT_EQ(layer, [] { QImage empty(32, 32, QImage::Format_ARGB32_Premultiplied); empty.fill(Qt::transparent); return empty; }());
    // The pixels are written directly in one layout, so an image of another format is turned down
    // before any fill.
    QImage rgb(8, 8, QImage::Format_RGB32);
    EXPECT_FALSE(DirectFill::of(rgb, rgb.rect()));
}

/// Strokes for the direct fill: pen, highlighter and erase, folded, and reaching past the layer.
std::vector<ItemPtr> directFillStrokes() {
    return {
        pen({{20, 20}, {60, 80}, {120, 40}, {180, 130}}, 6),
        pen({{100, 75}, {101, 75.4}, {101.3, 76}, {100.2, 77}, {99, 75.5}}, 14),  // folds over itself
        pen({{10, 140}, {190, 10}, {10, 10}, {190, 140}}, 9, "highlighter", "#facc15"),
        pen({{-60, 50}, {460, 60}}, 30, "pen", "ink"),  // beyond both sides of the layer
        pen({{150, -80}, {160, 400}}, 4),                // beyond the top and bottom
        erase({{20, 20}, {180, 130}}, 36),
        erase({{10, 70}, {40, 20}, {70, 120}, {100, 20}, {130, 120}, {160, 20}, {190, 70}}, 30),
        erase({{30, 30}, {170, 30}, {170, 120}, {30, 120}, {30, 30}, {171, 121}}, 12),
    };
}

// Maps a stroke point p to p × scale + (dx, dy) in layer pixels. At scale 1.7 with dx -40.3, x 100
// lands at 129.7.
struct DirectFillView {
    double scale, dx, dy;
};
// Fractional scales and offsets put outline edges between pixel borders, where rounding could
// differ. The last view pushes strokes over the layer's sides: x from 20 to 180 becomes -86 to 426
// on a layer 400 wide.
constexpr DirectFillView kDirectFillViews[] = {{1, 0, 0}, {0.37, 11.5, 3.25}, {1.7, -40.3, -20.6}, {3.2, -150, -90}};

TEST(DirectFill, APixelComesOutTheSameInAStripATileOrTheWholeLayer) {
    // The board paints the strips a pan brings into view, the surroundings of an undone stroke
    // and tiles on workers into layers painted whole before: every pixel must come out alike,
    // or seams would show where they meet.
    for (const ItemPtr& stroke : directFillStrokes())
        for (const DirectFillView& v : kDirectFillViews) {
            const QTransform t(v.scale, 0, 0, v.scale, v.dx, v.dy);
            auto paint = [&](const std::vector<QRect>& pieces) {
                QImage layer(400, 300, QImage::Format_ARGB32_Premultiplied);
                layer.fill(Qt::transparent);
                // Only the left half gets a ground, so strokes are tried over translucent colour
                // and over nothing, and the erasers have something to cut. The painter is a
                // temporary and is finished at the end of this statement, before the pixels are
                // written directly.
                QPainter(&layer).fillRect(QRect(0, 0, 200, 300), QColor(30, 90, 30, 200));
                RenderCaches caches;
                ImageCache images(ImageCache::Decoding::inPlace);
                for (const QRect& piece : pieces) {
                    // The direct fill and the painter's clip get the same piece. Whichever of them
                    // ends up drawing the stroke, a pixel is touched by one piece only; otherwise
                    // translucent ink would be laid down twice where pieces meet.
                    std::optional<DirectFill> fill = DirectFill::of(layer, piece);
                    QPainter p(&layer);
                    p.setClipRect(piece);
                    p.setRenderHint(QPainter::Antialiasing, true);
                    p.setTransform(t);
                    paintItem(p, stroke, Theme::light, false, caches, images, &*fill);
                }
                return layer;
            };
            std::vector<QRect> columns, rows, tiles;
            // The last column starts at 57 × 7 = 399 and reaches to 406, beyond the layer's 400.
            // The bottom and right tiles stick out in the same way, so pieces have to be cut to
            // the layer.
            for (int x = 0; x < 400; x += 7) columns.emplace_back(x, 0, 7, 300);
            for (int y = 0; y < 300; y += 5) rows.emplace_back(0, y, 400, 5);
            for (int y = 0; y < 300; y += 64)
                for (int x = 0; x < 400; x += 48) tiles.emplace_back(x, y, 48, 64);
            // The comparisons are exact: coverage must depend on the outline and the pixel alone,
            // not on where a piece begins.
            const QImage whole = paint({QRect(0, 0, 400, 300)});
            EXPECT_EQ(paint(columns), whole) << "columns, " << kindName(stroke->kind) << ", scale " << v.scale;
            EXPECT_EQ(paint(rows), whole) << "rows, " << kindName(stroke->kind) << ", scale " << v.scale;
            EXPECT_EQ(paint(tiles), whole) << "tiles, " << kindName(stroke->kind) << ", scale " << v.scale;
        }
}

TEST(DirectFill, CommittedStrokesLookAsThePainterFillsThem) {
    // Committed strokes filled straight into a layer's pixels must look as the painter's fill of
    // the same outline: each pixel within a few levels (the painter works on a 1/64 pixel grid,
    // and flattens an erase outline's round joins for the pixel size, a little inside the curve),
    // at any scale, whole or cut to a small area. The direct run's painter has no clip: nothing
    // outside the area changes only if the strokes were not left to it.
    const std::vector<ItemPtr> strokes = directFillStrokes();
    const auto& views = kDirectFillViews;
    const QRect areas[] = {QRect(0, 0, 400, 300), QRect(37, 41, 9, 130), QRect(0, 88, 400, 5), QRect(390, 0, 10, 300)};
    // Kept premultiplied, because that is how pixels read from these layers come back, and the
    // count of changed pixels below compares with it directly.
    const QRgb under = qPremultiply(qRgba(30, 90, 30, 200));
    for (size_t n = 0; n < std::size(strokes); ++n)
        for (const auto& v : views)
            for (const QRect& area : areas) {
                QImage direct(400, 300, QImage::Format_ARGB32_Premultiplied), painted(400, 300, QImage::Format_ARGB32_Premultiplied);
                for (QImage* layer : {&direct, &painted}) {
                    layer->fill(Qt::transparent);
                    QPainter(layer).fillRect(QRect(0, 0, 200, 300), QColor::fromRgba(qUnpremultiply(under)));  // for an eraser to cut
                }
                const QTransform t(v.scale, 0, 0, v.scale, v.dx, v.dy);
                RenderCaches caches;
                ImageCache images(ImageCache::Decoding::inPlace);
                // Both layers get the stroke in both passes, so edges and translucent ink build up
                // alike and the two stay comparable.
                for (int pass = 0; pass < 2; ++pass) {  // the second from the kept outline
                    std::optional<DirectFill> fill = DirectFill::of(direct, area);
                    QPainter d(&direct);
                    d.setRenderHint(QPainter::Antialiasing, true);
                    d.setTransform(t);
                    paintItem(d, strokes[n], Theme::light, false, caches, images, &*fill);
                    QPainter p(&painted);
                    p.setClipRect(area);
                    p.setRenderHint(QPainter::Antialiasing, true);
                    p.setTransform(t);
                    paintItem(p, strokes[n], Theme::light, false, caches, images);
                }
                const std::string where = "stroke " + std::to_string(n) + ", scale " + std::to_string(v.scale) + ", area " +
                                          std::to_string(area.x()) + "," + std::to_string(area.y());
                int largest = 0, changed = 0;
                long total = 0;
                for (int y = 0; y < 300; ++y)
                    for (int x = 0; x < 400; ++x) {
                        const QRgb a = direct.pixel(x, y), b = painted.pixel(x, y);
                        // Outside the area the two must match exactly, tolerance or not: the
                        // painter's clip keeps that part as it was, so a difference there is a
                        // stroke that spilled out of the direct run.
                        if (!area.contains(x, y)) {
                            ASSERT_EQ(a, b) << where << ": outside the area at " << x << "," << y;
                            continue;
                        }
                        const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                                                std::abs(qAlpha(a) - qAlpha(b))});
                        largest = std::max(largest, d);
                        total += d;
                        // Counts the pixels the painter changed: left of x 200 the ground was
                        // under, right of it fully transparent. The comparison binds before the
                        // addition, so each such pixel adds 1.
                        changed += b != (x < 200 ? under : 0u);
                    }
                // Two limits work together: no channel of a single pixel may be off by more than
                // the first, and the second bounds the average over the painted pixels at 1.6
                // levels, so small errors cannot spread over the whole stroke. Where the painter
                // changed nothing in the area, the sum must be 0 as well.
                EXPECT_LE(largest, strokes[n]->kind == ItemKind::erase ? 32 : 6) << where;
                EXPECT_LE(total, 1.6 * changed) << where << ": " << changed << " pixels painted";
            }
}

TEST(NoteExport, DrawsOnTheWorkerAndToastsWhereThePictureWent) {
    test::ScriptedBridge bridge;
    test::HeldExecutor worker;
    test::InlineExecutor ui;
    NoteExporter exporter(bridge, worker, ui);
    std::vector<std::string> toasts;
    auto toast = [&](const std::string& t) { toasts.push_back(t); };
    auto doc = std::make_shared<BoardDocument>(*defaultDocument());
    bridge.respond = [](std::string_view, const Json&) -> CommandResult { return Json("/home/t/Pictures/Quorvel/x.png"); };

    exporter.exportCurrentNote(doc, {}, toast);
    EXPECT_TRUE(bridge.calls.empty()) << "nothing is drawn or sent on the calling thread";
    worker.runAll();
    ASSERT_EQ(bridge.calls.size(), 1u);
    EXPECT_EQ(bridge.calls[0].name, "save_png_bytes");
    const std::string name = bridge.calls[0].args.find("fileName")->asString();
    EXPECT_TRUE(name.starts_with("quorvel-") && name.ends_with("-p1")) << name;
    EXPECT_TRUE(bridge.calls[0].args.find("png")->asString().starts_with("\x89PNG\r\n\x1a\n"));
    bridge.deliver();
    EXPECT_EQ(toasts, std::vector<std::string>{"Saved to /home/t/Pictures/Quorvel/x.png"});

    // A browser page downloads the picture; its bridge answers where downloads go.
    NoteExporter pageExporter(bridge, worker, ui, /*hostPresent=*/false);
    bridge.calls.clear();
    toasts.clear();
    bridge.respond = [](std::string_view, const Json&) -> CommandResult { return Json("your Downloads folder"); };
    pageExporter.exportCurrentNote(doc, {}, toast);
    worker.runAll();
    ASSERT_EQ(bridge.calls.size(), 1u);
    EXPECT_EQ(bridge.calls[0].name, "save_png_bytes");
    bridge.deliver();
    EXPECT_EQ(toasts, std::vector<std::string>{"Downloaded to your Downloads folder"});

    struct Case {
        const char* name;
        ItemList items;
        std::function<CommandResult(std::string_view, const Json&)> host;
        std::string toast;
    };
    const Case cases[] = {
        {"the host cannot write", {}, [](std::string_view, const Json&) -> CommandResult { return std::unexpected(std::string("disk full")); },
         "Export failed: disk full"},
        {"the note cannot be drawn", {shape("line", {-1e308, 0}, {1e308, 0}, 3)}, nullptr,
         "Export failed: the note reaches too far to be drawn as one picture"},
    };
    for (const Case& c : cases) {
        toasts.clear();
        bridge.calls.clear();
        bridge.respond = c.host;
        auto d = std::make_shared<BoardDocument>(*defaultDocument());
        auto page = std::make_shared<Page>(*d->pages[0]);
        page->items = std::make_shared<const ItemList>(c.items);
        d->pages[0] = page;
        exporter.exportCurrentNote(d, {}, toast);
        worker.runAll();
        bridge.deliver();
        EXPECT_EQ(toasts, std::vector<std::string>{c.toast}) << c.name;
    }
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// Frame-sized images live on a buffer of their own; they must behave as Qt's own images do, through
// painting, copies that detach and the copy made for a preview.
TEST(LargeImage, LaysOutPaintsCopiesAndDetachesAsAQtImageDoes) {
    struct Case {
        QSize size;
        QImage::Format format;
    };
    // Odd sizes show whether rows are laid out as Qt does it, each starting at a multiple of four
    // bytes: a grey row of 4001 pixels takes 4004 bytes. The small size is there because callers
    // need the same behaviour whatever the size.
    for (const Case c : {Case{{3840, 2160}, QImage::Format_ARGB32_Premultiplied}, Case{{3841, 2161}, QImage::Format_RGB32},
                         Case{{4001, 1201}, QImage::Format_Grayscale8}, Case{{64, 48}, QImage::Format_ARGB32_Premultiplied}}) {
        SCOPED_TRACE(std::to_string(c.size.width()) + " x " + std::to_string(c.size.height()));
        QImage image = largeImage(c.size, c.format);
        const QImage own(c.size, c.format);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(image.format(), c.format);
        EXPECT_EQ(image.bytesPerLine(), own.bytesPerLine());

        image.fill(Qt::white);
        {
            QPainter p(&image);
            // The last corner is painted because it shows a wrong row length or a buffer that is
            // too short, which the first rows would not.
            p.fillRect(QRect(c.size.width() - 10, c.size.height() - 10, 10, 10), Qt::black);
        }
        const QPoint corner(c.size.width() - 1, c.size.height() - 1);
        EXPECT_EQ(image.pixelColor(corner), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));

        image.setDevicePixelRatio(2);
        const QImage copy = largeCopy(image);
        EXPECT_EQ(copy, image);
        // Comparing images looks at size, format and pixels but not at the device pixel ratio, so
        // the ratio needs a check of its own.
        EXPECT_EQ(copy.devicePixelRatio(), 2);
        QImage shared = image;
        shared.setPixelColor(0, 0, Qt::black);  // detaches: the large buffer is untouched
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
        EXPECT_EQ(copy.pixelColor(0, 0), QColor(Qt::white));
    }
    EXPECT_TRUE(largeImage(QSize(0, 10)).isNull());
}

// Buffers let go of are handed out again; never one buffer to two images at once.
TEST(LargeImage, AKeptBufferGoesToOneImageAtATime) {
    const QSize size(3840, 2160);
    std::vector<QImage> released;
    // All three are held together before they are let go, so they have separate buffers. Four are
    // then asked for, one more than was released, so reuse alone cannot serve them.
    for (int i = 0; i < 3; ++i) released.push_back(largeImage(size));
    released.clear();
    std::vector<QImage> live;
    for (int i = 0; i < 4; ++i) {
        live.push_back(largeImage(size));
        live.back().fill(QColor(i, 0, 0));
    }
    for (int i = 0; i < 4; ++i) {
        // The images are read only after all four were filled. If two shared a buffer, the earlier
        // one would show the later one's red.
        EXPECT_EQ(live[size_t(i)].pixelColor(1919, 1079), QColor(i, 0, 0)) << i;
        // constBits is used because bits may detach the image and so change the very address being
        // compared.
        for (int j = 0; j < i; ++j) EXPECT_NE(live[size_t(i)].constBits(), live[size_t(j)].constBits());
    }
}

#ifdef __linux__
size_t pagesOf(const QImage& image) {
    // Rounds up, so a last page used only in part counts: 10,000 bytes with pages of 4096 make 3.
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    return (size_t(image.sizeInBytes()) + page - 1) / page;
}

/// How many of the image's pages are in memory; nothing where the kernel cannot tell.
std::optional<size_t> residentPages(const QImage& image) {
    std::vector<unsigned char> in(pagesOf(image));
    // mincore writes one byte per page, with the lowest bit telling whether it is resident; the
    // other bits are masked off. It refuses an address that is not at the start of a page, and the
    // function then returns nothing instead of a count.
    if (::mincore(const_cast<uchar*>(image.constBits()), size_t(image.sizeInBytes()), in.data()) != 0) return std::nullopt;
    return size_t(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
}

// Pages faulted in ahead are all in memory afterwards, and what was painted there, before or while
// they were faulted in, is still there.
TEST(LargeImage, PopulatedPagesAreInMemoryWithWhatWasPaintedKept) {
    // A size nothing else here asks for, so its buffer is new and not yet touched.
    QImage image = largeImage(QSize(3000, 2011));
    ASSERT_FALSE(image.isNull());
    const size_t all = pagesOf(image);
    if (residentPages(image) == all) GTEST_SKIP() << "the new buffer is in memory already";
    image.scanLine(0)[0] = 7;
    // The pointer is taken before the thread starts, so the thread works on plain memory and makes
    // no calls on the QImage that this thread goes on using.
    uchar* bits = image.bits();
    const size_t bytes = size_t(image.sizeInBytes());
    bool populated = false;
    std::thread toucher([&] { populated = populatePages(bits, bytes); });
    // Only the top quarter is painted: the rest is left for the toucher alone.
    for (int y = 1; y < image.height() / 4; y += 97) std::memset(image.scanLine(y), y % 251, size_t(image.bytesPerLine()));
    // populated is a plain bool written by the other thread; only after the join may it be read
    // here.
    toucher.join();
    if (!populated) GTEST_SKIP() << "this kernel cannot fault pages in ahead";
    EXPECT_EQ(residentPages(image).value_or(0), all);
    EXPECT_EQ(image.constScanLine(0)[0], 7);
    // Checks the six rows painted above: 1, 98, 195, 292, 389 and 486, out of 502 in the top
    // quarter. Row 292 holds 292 % 251 = 41; the remainder keeps each value within a byte.
    for (int y = 1; y < image.height() / 4; y += 97) {
        const uchar* row = image.constScanLine(y);
        EXPECT_TRUE(std::all_of(row, row + image.bytesPerLine(), [&](uchar b) { return b == y % 251; })) << "row " << y;
    }
}

// A buffer kept ready is the next image of its size, already in memory before anything paints it:
// one made for it, or one given back that was painted only in part.
TEST(LargeImage, ABufferKeptReadyIsInMemoryForTheNextImage) {
    struct Case {
        const char* name;
        QSize size;  // sizes nothing else here asks for
        bool givenBackFirst;
    };
    for (const Case c : {Case{"made", {2500, 2000}, false}, Case{"given back", {2600, 2000}, true}}) {
        SCOPED_TRACE(c.name);
        if (c.givenBackFirst) {
            // This image goes away at the end of the block and gives its buffer back with only its
            // first byte written, so most of its pages may not be in memory yet. keepOneReady has
            // to bring in the rest.
            QImage some = largeImage(c.size);
            ASSERT_FALSE(some.isNull());
            some.scanLine(0)[0] = 1;
        }
        keepOneReady(c.size);
        keepOneReady(c.size);  // one is enough: the second finds it
        const QImage image = largeImage(c.size);
        ASSERT_FALSE(image.isNull());
        // Nothing has written to the image since it was handed out, so pages found in memory were
        // brought in beforehand.
        const std::optional<size_t> resident = residentPages(image);
        ASSERT_TRUE(resident.has_value());
        EXPECT_EQ(*resident, pagesOf(image));
    }
}
#endif

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// One frame per display frame, however often a frame is asked for; the first at once.
TEST(FramePacer, AsksForOneFramePerDisplayFrame) {
    using std::chrono::nanoseconds;
    // The cast drops anything below a nanosecond, which is why waits are compared to within 1e-6
    // ms, one nanosecond.
    auto at = [](double ms) { return nanoseconds(static_cast<long long>(ms * 1e6)); };
    struct Step {
        const char* what;
        double now;       // ms
        double hz;        // of the display; 0 where it tells none
        bool draw;        // a frame is drawn at `now` instead of asked for
        // Zero means draw now; no value means that a frame is already on its way and nothing more
        // needs scheduling. Steps that draw do not use it.
        std::optional<double> wait;  // ms, for a request
    };
    // A wait is the display frame's length minus the time since the last drawn frame, and not
    // below zero. Drawn at 2 and asked at 6 with 60 Hz: 16.67 - 4 = 12.67 ms, over at 18.67. Drawn
    // at 18.7 and asked at 40: 21.3 ms have passed, so 0. At 120 Hz, asked 4 ms after a frame:
    // 8.33 - 4 = 4.33 ms.
    const Step steps[] = {
        {"the first frame, at once", 0, 60, false, 0.0},
        {"asked again before it is drawn", 1, 60, false, std::nullopt},
        {"drawn", 2, 60, true, {}},
        {"asked 4 ms after it: the rest of the display frame", 6, 60, false, 1000.0 / 60 - 4},
        {"drawn when the wait is over", 18.7, 60, true, {}},
        {"asked a whole display frame later: at once", 40, 60, false, 0.0},
        {"drawn straight away, not asked for (a resize)", 41, 60, true, {}},
        {"the request before was answered by that frame", 45, 120, false, 1000.0 / 120 - 4},
        {"drawn", 50, 120, true, {}},
        {"a display that tells no rate counts as 60 Hz", 51, 0, false, 1000.0 / 60 - 1},
    };
    FramePacer pacer;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.draw) {
            // Any drawn frame settles the open request, whether or not it was drawn because of it.
            // If it did not, the request at 45 would be taken for a repeat and get no wait.
            pacer.drawn(at(s.now));
            EXPECT_FALSE(pacer.waiting());
            continue;
        }
        const auto wait = pacer.request(at(s.now), s.hz);
        ASSERT_EQ(wait.has_value(), s.wait.has_value());
        if (wait) {
            const double waited = static_cast<double>(wait->count()) / 1e6;
            EXPECT_NEAR(waited, *s.wait, 1e-6);
        }
        // This holds for a repeated request too: it gets no wait of its own, but the earlier one
        // is still open.
        EXPECT_TRUE(pacer.waiting());
    }
}

}  // namespace
}  // namespace quorvel
