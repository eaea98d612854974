// Kept ink outlines, held compactly, fill the pixels of the points they were made from.
#include "TestItems.h"
#include "render/ItemPainter.h"
#include "render/OutlineFill.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <string>
#include <vector>

namespace quorvel {
namespace {

struct KeptCase {
    std::string name;
    std::vector<Point> points;
    double size;
};

// Round figures put outline points where rounding to the painter's 1/64 pixel ties; far from the
// origin, and long, the grid's steps are coarsest.
std::vector<KeptCase> keptCases() {
    std::vector<KeptCase> cases = {
        {"a fold", {{100, 75}, {101, 75.4}, {101.3, 76}, {100.2, 77}, {99, 75.5}}, 14},
        {"far away", {{123456.7, -98765.4}, {123520.1, -98700.9}, {123600.3, -98790.2}}, 9},
        {"long", {{-20000, 3}, {20000, 41}, {0, 8000}}, 30},
    };
    for (int i = 0; i < 40; ++i)
        cases.push_back({"round figures " + std::to_string(i), {{i * 13.0, 0}, {i * 7.0, 900}, {500 - i * 3.0, 450}}, 6.0 + i % 3});
    return cases;
}

struct KeptView {
    double scale, dx, dy;
};
const KeptView kKeptViews[] = {{2, 96, 96}, {1, 0.5, 0.25}, {0.5, 10, 0}, {0.37, 11.5, 3.25}, {1.7, -40.3, -20.6}, {4, -300, -200}};

TEST(GridOutline, FillsThePixelsOfThePointsItWasMadeFrom) {
    for (const KeptCase& c : keptCases()) {
        const ItemPtr stroke = test::strokeItem(c.points, "pen", c.size);
        const QPolygonF points = inkFillPolygon(stroke);
        const GridOutline kept(points);
        ASSERT_EQ(kept.size(), static_cast<size_t>(points.size())) << c.name;
        const QRectF bounds = points.boundingRect();
        for (const KeptView& v : kKeptViews) {
            // Each view moved by whole pixels to the stroke, so that every case shows at every scale.
            const double toX = std::round(v.scale * bounds.left()), toY = std::round(v.scale * bounds.top());
            const QTransform t(v.scale, 0, 0, v.scale, v.dx - toX, v.dy - toY);
            const std::string where = c.name + ", scale " + std::to_string(v.scale);
            QImage fromPoints(600, 600, QImage::Format_ARGB32_Premultiplied);
            fromPoints.fill(Qt::transparent);
            QImage fromKept = fromPoints;
            const int ends[] = {static_cast<int>(points.size())};
            const QRgb colour = qPremultiply(qRgba(20, 40, 200, 180));
            auto direct = DirectFill::of(fromPoints, fromPoints.rect());
            auto directKept = DirectFill::of(fromKept, fromKept.rect());
            const bool filled = direct->fill(points, ends, bounds, t, colour, FillBlend::over);
            EXPECT_EQ(directKept->fill(kept, bounds, t, colour, FillBlend::over), filled) << where;
            EXPECT_TRUE(fromKept == fromPoints) << where;
        }
    }
}

}  // namespace
}  // namespace quorvel
