// Text items painted: in the font they were measured in, inside their bounds, cut by later erase strokes.
#include "TestItems.h"
#include "render/FrameComposer.h"
#include "render/ImageCache.h"
#include "render/ItemPainter.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

bool isBoard(QRgb pixel) { return QColor(pixel) == QColor("#fbfbf9"); }

ItemPtr erase(std::vector<Point> pts, double size) { return test::strokeItem(pts, "erase", size); }

QImage draw(const ItemList& items, RenderCaches& caches) {
    ImageCache images;
    FrameLayers layers;
    FrameInput input;
    input.items = &items;
    input.view = {0, 0, 1};
    input.width = 200;
    input.height = 100;
    input.dpr = 1;
    QImage target(200, 100, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::magenta);
    composeFrame(target, input, layers, caches, images);
    return target;
}

TEST(TextPainting, IsInkInsideItsBoundsThatLaterEraseStrokesCut) {
    RenderCaches caches;
    auto text = std::make_shared<Item>();
    text->id = "t";
    text->kind = ItemKind::text;
    text->color = "ink";
    text->size = 32;
    text->x = 10;
    text->y = 20;
    text->text = "HHHHHH";
    const Bounds b = caches.bounds.itemBounds(text);
    ASSERT_GT(b.maxX, 100);  // measured in the font painted
    ASSERT_LT(b.maxX, 200);
    // inked: columns of ink in [from, to); all of it inside the bounds.
    auto inked = [&](const QImage& out, int from, int to) {
        int columns = 0;
        for (int x = from; x < to; ++x) {
            bool any = false;
            for (int y = 0; y < out.height(); ++y) {
                if (isBoard(out.pixel(x, y))) continue;
                any = true;
                EXPECT_TRUE(x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY) << x << "," << y;
            }
            columns += any;
        }
        return columns;
    };
    const QImage whole = draw({text}, caches);
    const int right = static_cast<int>(b.maxX);
    EXPECT_GT(inked(whole, 10, 40), 10);
    EXPECT_GT(inked(whole, right - 30, right), 5);  // the lines reach as far as they were laid out
    const double cutX = right - 20.0;
    const QImage cut = draw({text, erase({{cutX, 0}, {cutX, 100}}, 50)}, caches);
    EXPECT_GT(inked(cut, 10, 40), 10);
    EXPECT_EQ(inked(cut, right - 40, right), 0);
    EXPECT_EQ(QColor(whole.pixel(30, 36)).name(), QColor(cut.pixel(30, 36)).name());
}

}  // namespace
}  // namespace quorvel
