// The device area a commit repaints of the kept layers, without a compositor or its threads.
#include "render/ChangedArea.h"
#include "render/DeviceArea.h"

#include "TestItems.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

using test::imageItem;
using test::shapeItem;
using test::strokeItem;

const QRect kAll(0, 0, 1000, 800);
const ViewState kView{0, 0, 1};

double areaOf(const QRegion& region) {
    double out = 0;
    for (const QRect& r : region) out += double(r.width()) * r.height();
    return out;
}

TEST(ChangedArea, CoversWhatChangedAndTellsAnAppendFromTheRest) {
    const ItemPtr a = strokeItem({{100, 100}, {140, 110}});
    // A diagonal stroke: its bounding box is most of its area's worth many times over.
    std::vector<Point> diagonal;
    for (int i = 0; i <= 40; ++i) diagonal.push_back({200.0 + 10 * i, 100.0 + 10 * i});
    const ItemPtr stroke = strokeItem(diagonal);
    const ItemPtr rect = shapeItem("rect", {300, 300}, {400, 380});
    const ItemPtr picture = imageItem(500, 500, 100, 80);
    const ItemPtr moved = shapeItem("rect", {600, 100}, {700, 180});

    struct Row {
        std::string what;
        ItemList was, is;
        std::optional<size_t> appendedFrom;
        std::vector<QPoint> covered;  // device pixels the area must hold
        std::vector<QPoint> left;     // and must not
    };
    const Row rows[] = {
        {"a stroke appended is painted on, along itself", {a}, {a, stroke}, 1, {{200, 100}, {600, 500}}, {{600, 100}, {200, 500}}},
        {"a stroke undone", {a, stroke}, {a}, std::nullopt, {{200, 100}, {600, 500}}, {{100, 100}}},
        {"a shape's labels reach beyond its bounds", {a}, {a, rect}, 1, {{350, 300}, {350, 300 - 60}}, {{100, 100}}},
        {"a picture appended lies under the ink: no append", {a}, {a, picture}, std::nullopt, {{550, 540}}, {{550, 500 - 20}}},
        {"a shape moved: where it was and where it is", {a, rect, stroke}, {a, moved, stroke}, std::nullopt, {{350, 340}, {650, 140}}, {{100, 100}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        BoundsCache bounds;
        const auto change = changedArea(r.was, r.is, kView, 1, kAll, bounds);
        ASSERT_TRUE(change.has_value());
        EXPECT_EQ(change->appendedFrom, r.appendedFrom);
        for (const QPoint& p : r.covered) EXPECT_TRUE(change->area.contains(p)) << p.x() << "," << p.y();
        for (const QPoint& p : r.left) EXPECT_FALSE(change->area.contains(p)) << p.x() << "," << p.y();
        EXPECT_TRUE((change->area - QRegion(kAll)).isEmpty());
    }
}

TEST(ChangedArea, NothingWhereWholeLayersMustBePaintedAfresh) {
    const ItemPtr a = strokeItem({{100, 100}, {140, 110}});
    const ItemPtr b = shapeItem("circle", {300, 300}, {340, 340});
    const ItemPtr huge = shapeItem("rect", {-50, -50}, {1050, 850});
    struct Row {
        std::string what;
        ItemList was, is;
    };
    const Row rows[] = {
        // An erase stroke cuts only what lies before it: a new order paints differently.
        {"the items both hold stand in another order", {a, b}, {b, a}},
        {"the change covers more than half the frame", {a}, {a, huge}},
    };
    for (const Row& r : rows) {
        BoundsCache bounds;
        EXPECT_FALSE(changedArea(r.was, r.is, kView, 1, kAll, bounds).has_value()) << r.what;
    }
}

TEST(ChangedArea, FollowsTheViewAndTheDevicePixelRatio) {
    const ItemPtr a = strokeItem({{100, 100}, {140, 110}});
    const ItemPtr b = strokeItem({{200, 200}, {220, 210}});
    BoundsCache bounds;
    const auto at1 = changedArea({a}, {a, b}, kView, 1, kAll, bounds);
    const auto at2 = changedArea({a}, {a, b}, ViewState{100, 100, 1}, 2, kAll, bounds);
    ASSERT_TRUE(at1 && at2);
    EXPECT_TRUE(at1->area.contains(QPoint(210, 205)));
    EXPECT_TRUE(at2->area.contains(QPoint(220, 210)));  // (210 - 100) · 2
    EXPECT_GT(areaOf(at2->area), 2 * areaOf(at1->area));
}

}  // namespace
}  // namespace quorvel
