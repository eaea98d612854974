// Stroke outlines: sample preparation, point counts of caps and corners, radii, options, and the per-item cache.
#include "core/geom/InkPath.h"
#include "core/geom/ItemGeometry.h"
#include "core/geom/OutlinePath.h"
#include "core/geom/StrokeOutline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quorvel {
namespace {

// Pins ink outlines down by exact sample positions, point counts and distances from cap centres,
// then tests the caches that keep results per item. Some tests run strokeSamples and
// outlineFromSamples separately to look at the samples in between; others give raw samples
// straight to strokeOutline, and smoothOutlinePath turns an outline into curves for filling. The
// expected counts follow one order: left side, end cap, right side, start cap. The cache tests
// rest on the identity of item objects, so whether an item is shared or copied matters there.
double distance(Point a, Point b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

StrokeOptions boardOptions(double size, bool last) {
    Item item;
    item.kind = ItemKind::pen;
    item.size = size;
    // inkStrokeOptions takes a "still live" flag, the opposite of `last`. Taking the options from
    // a pen item keeps these tests on the settings that pen items get.
    return inkStrokeOptions(item, !last);
}

std::vector<Sample> alongX(int count, double step, double pressure = 0.5) {
    std::vector<Sample> pts;
    // The last x is (count - 1) × step, so alongX(21, 5) runs from 0 to 100.
    for (int i = 0; i < count; ++i) pts.push_back({i * step, 0, pressure});
    return pts;
}

TEST(StrokeOutline, NothingInNothingOut) {
    EXPECT_TRUE(strokeSamples({}, {}).empty());
    EXPECT_TRUE(strokeOutline({}, {}).empty());
    EXPECT_TRUE(smoothOutlinePath(strokeOutline({}, {})).empty());
}

TEST(StrokeOutline, SinglePointIsTwoSamplesAndAFullOutline) {
    const std::vector<Sample> dot{{0, 0, 0.5}};
    for (const bool finished : {true, false}) {
        SCOPED_TRACE(finished ? "finished" : "live");
        const StrokeOptions options = boardOptions(6, finished);
        const auto samples = strokeSamples(dot, options);
        ASSERT_EQ(samples.size(), 2u);
        EXPECT_EQ(samples[0].point, (Point{0, 0}));
        // A lone point gets a partner one unit away on both axes. When finished, the last sample
        // lands on its target; while live it covers the fraction 0.6175 of the way, the same
        // fraction that shapes the positions in the tests below.
        const double second = finished ? 1 : 0.6175;
        EXPECT_NEAR(samples[1].point[0], second, 1e-12);
        EXPECT_NEAR(samples[1].point[1], second, 1e-12);

        // 1 left, 29 end cap, 1 right, 13 start cap.
        const auto outline = outlineFromSamples(samples, options);
        ASSERT_EQ(outline.size(), 44u);
        if (finished) {
            // Index 0 is the left point and 30 the right one, so 1 to 29 are the end cap around
            // the second sample and 31 to 43 the start cap around the first.
            for (size_t i = 1; i <= 29; ++i) EXPECT_NEAR(distance(outline[i], {1, 1}), 3.068, 1e-3) << i;
            for (size_t i = 31; i < 44; ++i) EXPECT_NEAR(distance(outline[i], {0, 0}), 3.378, 1e-3) << i;
        }
    }
}

TEST(StrokeOutline, TwoIdenticalPointsGiveTheDot) {
    const std::vector<Sample> same{{10, 20, 0.5}, {10, 20, 0.5}};
    const StrokeOptions options = boardOptions(6, true);
    const auto samples = strokeSamples(same, options);
    // Unlike a lone point, a repeated one gets no partner: one sample remains, with no direction.
    // The outline is then 13 points on a circle of radius 3, half the size.
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].vector, (Point{0, 0}));
    const auto outline = outlineFromSamples(samples, options);
    ASSERT_EQ(outline.size(), 13u);
    for (const Point& p : outline) EXPECT_NEAR(distance(p, {10, 20}), 3, 1e-9);
}

TEST(StrokeOutline, TwoPointsAreWidenedAndStreamlined) {
    const std::vector<Sample> ends{{0, 0, 0.5}, {100, 0, 0.5}};
    const auto samples = strokeSamples(ends, boardOptions(6, true));
    // The gap is filled with points at 25, 50 and 75, and each sample moves 0.6175 of the way from
    // the previous sample to its target. So 25 × 0.6175 = 15.4375, then 15.4375 + (50 - 15.4375) ×
    // 0.6175 = 36.7798. The final sample is put exactly on 100.
    const double xs[] = {0, 15.4375, 36.77984375, 60.380790234375, 100};
    ASSERT_EQ(samples.size(), std::size(xs));
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(samples[i].point[0], xs[i], 1e-9) << i;
    // The inserted points carry no pressure of their own.
    EXPECT_EQ(samples[1].pressure, 0.5);
}

TEST(StrokeOutline, ShortStartIsDroppedAndMeasuredAgain) {
    const StrokeOptions options = boardOptions(6, true);
    const auto samples = strokeSamples(alongX(21, 5), options);
    ASSERT_EQ(samples.size(), 20u);
    // The point at 5 would give a sample at 3.0875, which is dropped as too short a start. The
    // next is measured from the origin again: 10 × 0.6175 = 6.175.
    EXPECT_NEAR(samples[1].point[0], 6.175, 1e-12);
    // The running length still includes the dropped step: 3.0875 + 6.175 = 9.2625. The distance
    // below covers just the gap to the previous kept sample.
    EXPECT_NEAR(samples[1].runningLength, 9.2625, 1e-12);
    EXPECT_NEAR(samples[1].distance, 6.175, 1e-12);
    EXPECT_EQ(samples.back().point, (Point{100, 0}));
    // 20 left, 29 end cap, 20 right, 13 start cap.
    EXPECT_EQ(outlineFromSamples(samples, options).size(), 82u);
}

TEST(StrokeOutline, TurnBackGetsOneHalfTurnArcPerSide) {
    std::vector<Sample> pts = alongX(21, 5);
    // Starts at 19 so that the tip at x = 100 occurs once.
    for (int i = 19; i >= 0; --i) pts.push_back({i * 5.0, 0, 0.5});
    StrokeOptions options = boardOptions(6, true);
    options.thinning = 0;  // constant radius 3, so arc points are recognisable by their distance
    const auto samples = strokeSamples(pts, options);
    size_t turn = 0;
    // Finds the sample whose direction is opposite to the next one's. The stroke runs along x, so
    // a negative product of the x parts is enough, and i + 1 must stay inside the list.
    for (size_t i = 1; i + 1 < samples.size(); ++i)
        if (samples[i].vector[0] * samples[i + 1].vector[0] < 0) turn = i;
    ASSERT_GT(turn, 0u);
    const auto outline = outlineFromSamples(samples, options);
    auto onCircle = [&](Point c) {
        int n = 0;
        for (const Point& p : outline) n += std::fabs(distance(p, c) - 3) < 1e-9;
        return n;
    };
    // Each side gets an arc of 14 points around the turning sample, 28 in all.
    EXPECT_EQ(onCircle(samples[turn].point), 28);
    // The sample after the turn is not a corner again.
    EXPECT_LT(onCircle(samples[turn + 1].point), 14);
}

TEST(StrokeOutline, WidthFollowsTheItemsOptions) {
    struct Row {
        const char* name;
        const char* kind;
        bool pen;
        double pressure;
        double halfWidth;
    };
    // Half the width is size × (0.5 + thinning × (pressure - 0.5)). With the pen's thinning of
    // 0.6, pressure 0 gives 6 × 0.2 and pressure 1 gives 6 × 0.8. The highlighter stays at 9
    // whatever its pressure or pen flag.
    const Row rows[] = {
        {"highlighter, light pressure", "highlighter", false, 0.1, 9},
        {"highlighter, full pressure", "highlighter", true, 1.0, 9},
        {"pen pressure 0", "pen", true, 0.0, 6 * 0.2},
        {"pen pressure 1", "pen", true, 1.0, 6 * 0.8},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Item item;
        item.kind = parseItemKind(r.kind);
        item.size = 6;
        item.pen = r.pen;
        item.points = alongX(40, 5, r.pressure);
        const auto outline = strokeOutline(*item.points, inkStrokeOptions(item, false));
        double widest = 0;
        // The stroke lies on y = 0, so the largest |y| of the outline is half its width.
        for (const Point& p : outline) widest = std::max(widest, std::fabs(p[1]));
        EXPECT_NEAR(widest, r.halfWidth, 1e-9);
    }
    EXPECT_DOUBLE_EQ(strokeRadius(10, 0.6, 0, nullptr), 2);
    EXPECT_DOUBLE_EQ(strokeRadius(10, 0.6, 1, nullptr), 8);
    EXPECT_DOUBLE_EQ(strokeRadius(10, 0.3, 0.5, nullptr), 5);
}

TEST(InkPath, AStrokeStoredWithoutPressuresTakesTheOutlinesDefaults) {
    // Pairs carry no pressure: the first sample counts 0.25, not the 0.5 a sample holds by default.
    Item pairs;
    pairs.kind = ItemKind::pen;
    pairs.size = 6;
    pairs.pen = false;
    pairs.pointPairs = true;
    pairs.points = std::vector<Sample>{{0, 0, 0.5}, {30, 0, 0.5}, {60, 0, 0.5}, {90, 0, 0.5}};
    // A pressure of -1 marks a sample that has none. The item above holds 0.5 in its samples, so
    // equal paths show that pointPairs makes inkPath disregard those values.
    const std::vector<Sample> missing = {{0, 0, -1}, {30, 0, -1}, {60, 0, -1}, {90, 0, -1}};
    const FillPath expected = smoothOutlinePath(strokeOutline(missing, inkStrokeOptions(pairs, false)));
    const FillPath got = inkPath(pairs, false);
    EXPECT_EQ(got.start, expected.start);
    EXPECT_EQ(got.quads, expected.quads);
    // Had the first sample counted as 0.5, the edge would start 3 away from the line, half the
    // size. The smaller offset rules out both sides of the comparison sharing that mistake.
    EXPECT_NEAR(strokeOutline(missing, inkStrokeOptions(pairs, false)).front()[1], -2.0831, 1e-4);
}

TEST(StrokeOutline, CapAndTaperOptionsShapeTheEnds) {
    const auto pts = alongX(21, 5);
    StrokeOptions base = boardOptions(6, true);
    const size_t sides = 40;  // 20 left + 20 right, as in the plain case
    struct Row {
        const char* name;
        StrokeEndOptions start, end;
        size_t points;
    };
    // The totals are 82, 48, 54, 69 and 82. A tapered end puts a single point in place of its 29
    // cap points, a tapered start adds none in place of its 13, and a taper length of 0 falls back
    // to the round cap.
    const Row rows[] = {
        {"round caps", {}, {}, sides + 29 + 13},
        {"flat caps", {false}, {false}, sides + 4 + 4},
        {"tapered end", {}, {true, true}, sides + 1 + 13},
        {"tapered start", {true, 25.0}, {}, sides + 29},
        {"taper of no length is none", {true, 0.0}, {}, sides + 29 + 13},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        StrokeOptions o = base;
        o.start = r.start;
        o.end = r.end;
        const auto outline = strokeOutline(pts, o);
        EXPECT_EQ(outline.size(), r.points);
    }
    StrokeOptions tapered = base;
    tapered.end.taper = true;
    const auto outline = strokeOutline(pts, tapered);
    // Indices 0 to 19 are the left side, so 20 is the first point of the end and 19 the last edge
    // point before it.
    EXPECT_EQ(outline[20], (Point{100, 0}));  // the tapered end is the last point itself
    EXPECT_LT(std::fabs(outline[19][1]), 1);  // and the ribbon narrows toward it
}

TEST(StrokeOutline, NoSizeNoOutline) {
    // NaN compares false with everything, so a test such as size <= 0 alone would let it through;
    // the row makes sure it gives no outline either.
    for (const double size : {0.0, -3.0, std::nan("")}) {
        StrokeOptions o;
        o.size = size;
        EXPECT_TRUE(strokeOutline(alongX(5, 10), o).empty()) << size;
    }
}

TEST(SmoothOutlinePath, QuadraticsThroughEdgeMidpoints) {
    EXPECT_TRUE(smoothOutlinePath(std::vector<Point>{{1, 1}}).empty());
    const std::vector<Point> triangle{{0, 0}, {10, 0}, {10, 10}};
    const FillPath path = smoothOutlinePath(triangle);
    EXPECT_EQ(path.start, (Point{0, 0}));
    // Each point after the first becomes a control point, and the curve ends halfway to the next
    // point: (10, 0) leads to (10, 5), and (10, 10) leads to (5, 5), halfway back to the start. No
    // quad returns to (0, 0).
    const std::vector<QuadSegment> quads{{{10, 0}, {10, 5}}, {{10, 10}, {5, 5}}};
    EXPECT_EQ(path.quads, quads);
}

TEST(InkPathCache, KeepsFinishedStrokesPerItemObject) {
    InkPathCache cache;
    Item stroke;
    stroke.id = "s1";
    stroke.kind = ItemKind::pen;
    stroke.size = 6;
    stroke.points = alongX(10, 7);
    const ItemPtr item = std::make_shared<const Item>(stroke);
    const auto first = cache.inkPath(item, false);
    // Compares the returned pointers, so the second request must give back the very path that was
    // kept, not an equal one.
    EXPECT_EQ(cache.inkPath(item, false), first);
    EXPECT_FALSE(first->empty());

    // A moved copy with the same id is another item object.
    Item moved = stroke;
    // Changes the copy's samples before it is wrapped as const. The id stays the same, so a cache
    // keyed by id would wrongly return the first path.
    for (Sample& s : *moved.points) s.x += 50;
    const ItemPtr copy = std::make_shared<const Item>(moved);
    const auto other = cache.inkPath(copy, false);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->start[0], first->start[0] + 50);

    // A live stroke is built afresh each time and never kept.
    const size_t kept = cache.size();
    // Both results are alive while they are compared, so the second cannot reuse the first one's
    // address and different pointers really mean two builds.
    EXPECT_NE(cache.inkPath(item, true), cache.inkPath(item, true));
    EXPECT_EQ(cache.size(), kept);
    // The live outline trails the pointer; the finished one reaches it.
    EXPECT_NE(cache.inkPath(item, true)->quads.size(), 0u);
}

TEST(ItemCache, NeverAnswersForAnotherItemAtAReusedAddress) {
    ItemCache<int> cache;
    int builds = 0;
    const Item* address = nullptr;
    {
        // Its own allocation, so the memory goes when the item does (make_shared would keep it for the weak owner).
        const ItemPtr gone(std::make_unique<const Item>());
        // Kept for comparing addresses and never dereferenced, because the item dies at the end of
        // this block.
        address = gone.get();
        EXPECT_EQ(*cache.get(gone, [&] { return ++builds; }), 1);
    }
    // Allocate until the allocator hands the same address out again (it usually does at once).
    std::vector<ItemPtr> keep;
    for (int i = 0; i < 64; ++i) {
        ItemPtr fresh(std::make_unique<const Item>());
        if (fresh.get() == address) {
            // A cache trusting the address alone would answer 1 from the dead item; 2 shows that
            // the value was built anew.
            EXPECT_EQ(*cache.get(fresh, [&] { return ++builds; }), 2);
            return;
        }
        // Holding on to the misses makes the allocator move on to other blocks instead of offering
        // the same wrong one each time. If none of 64 matches, the test is skipped, since reuse
        // cannot be forced.
        keep.push_back(std::move(fresh));
    }
    GTEST_SKIP() << "the allocator did not reuse the address";
}

TEST(ItemCache, SweepsEntriesOfItemsThatAreGone) {
    ItemCache<int> cache;
    const ItemPtr kept = std::make_shared<const Item>();
    (void)cache.get(kept, [] { return 1; });
    // Each temporary item dies at the end of its statement, leaving up to a thousand entries with
    // no living item for sweep() to remove.
    for (int i = 0; i < 1000; ++i) (void)cache.get(std::make_shared<const Item>(), [] { return 0; });
    cache.sweep();
    EXPECT_EQ(cache.size(), 1u);
    // The answer 1 instead of 2 shows that sweeping left the living item's value alone and did not
    // call the builder again.
    EXPECT_EQ(*cache.get(kept, [] { return 2; }), 1);
}

TEST(ItemCache, AbsorbSharesValuesAndTakesFromARecordingCacheOnlyWhatItBuiltSince) {
    const ItemPtr a = std::make_shared<const Item>(), b = std::make_shared<const Item>();
    struct Case {
        const char* name;
        bool recording;
        bool earlierTakenAgain;  // what a first absorb took, by a second cache
    };
    for (const Case& t : {Case{"a worker's cache, recording", true, false}, Case{"any other cache", false, true}}) {
        ItemCache<int> worker, owner, later;
        if (t.recording) worker.recordBuilt();
        (void)worker.get(a, [] { return 1; });
        owner.absorb(worker);
        int builds = 0;
        EXPECT_EQ(owner.get(a, [&] { return ++builds; }), worker.get(a, [] { return 0; })) << t.name << ": shared, not copied";
        EXPECT_EQ(builds, 0) << t.name;

        (void)worker.get(b, [] { return 2; });
        later.absorb(worker);
        EXPECT_EQ(*later.get(b, [&] { return ++builds; }), 2) << t.name;
        EXPECT_EQ(*later.get(a, [&] { return 10 + ++builds; }) == 1, t.earlierTakenAgain) << t.name;

        // Built by both (a stroke across two workers' tiles): one copy is kept from then on.
        const ItemPtr c = std::make_shared<const Item>();
        const auto owners = owner.get(c, [] { return 3; });
        const auto workers = worker.get(c, [] { return 3; });
        ASSERT_NE(owners, workers) << t.name;
        owner.absorb(worker);
        EXPECT_EQ(owner.get(c, [] { return 0; }), owners) << t.name;
        EXPECT_EQ(worker.get(c, [] { return 0; }), owners) << t.name << ": the worker's copy let go";
    }
}

TEST(ItemCache, ARecordingCacheIsTakenFromAtMostSoManyAtATime) {
    std::vector<ItemPtr> items;
    for (int i = 0; i < 5; ++i) items.push_back(std::make_shared<const Item>());
    ItemCache<int> worker, owner;
    worker.recordBuilt();
    for (const ItemPtr& item : items) (void)worker.get(item, [] { return 1; });
    auto found = [&] {
        ItemCache<int> look = owner;  // what is missing is built into a copy
        int kept = 0;
        // An absorbed item adds 1 and a missing one is built as 0, so the sum counts what the
        // owner holds.
        for (const ItemPtr& item : items) kept += *look.get(item, [] { return 0; });
        return kept;
    };
    // Five items at two a time go over as 2, 2 and 1. The result says whether the worker has been
    // emptied, so it is false twice, then true, and true again when there is nothing to take.
    EXPECT_FALSE(owner.absorb(worker, 2));
    EXPECT_EQ(found(), 2);
    EXPECT_FALSE(owner.absorb(worker, 2));
    EXPECT_TRUE(owner.absorb(worker, 2));
    EXPECT_EQ(found(), 5);
    EXPECT_TRUE(owner.absorb(worker, 2)) << "nothing left";
}

TEST(BoundsCache, AListsBoundsFollowItsItemsThroughEveryChange) {
    auto stroke = [](double x) {
        auto item = std::make_shared<Item>();
        item->id = newId();
        item->kind = ItemKind::pen;
        item->size = 4;
        item->points = std::vector<Sample>{{x, 0, 0.5}, {x + 10, 5, 0.5}};
        return ItemPtr(item);
    };
    ItemList first;
    for (int i = 0; i < 40; ++i) first.push_back(stroke(i * 20));
    const ItemPtr added = stroke(900);
    // Each list is asked for in turn after the one before; the answers must match the items
    // index for index, whatever the kept lists held.
    const struct {
        const char* change;
        std::function<ItemList(ItemList)> make;
    } cases[] = {
        {"the first list", [&](ItemList) { return first; }},
        {"a stroke added", [&](ItemList l) { l.push_back(added); return l; }},
        {"and undone", [](ItemList l) { l.pop_back(); return l; }},
        {"a stroke moved: a copy with the same id in its place", [](ItemList l) { l[7] = translateItem(*l[7], 300, 40); return l; }},
        {"the first stroke deleted", [](ItemList l) { l.erase(l.begin()); return l; }},
        {"the order turned round", [](ItemList l) { std::reverse(l.begin(), l.end()); return l; }},
        {"more lists than are kept, the first again", [&](ItemList) { return first; }},
        {"nothing left", [](ItemList) { return ItemList{}; }},
        {"the first list once more", [&](ItemList) { return first; }},
    };
    BoundsCache cache;
    ItemList items;
    for (const auto& c : cases) {
        items = c.make(items);
        for (int again = 0; again < 2; ++again) {
            const std::span<const Bounds> bounds = cache.listItemBounds(items);
            ASSERT_EQ(bounds.size(), items.size()) << c.change;
            for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(bounds[i], computeItemBounds(*items[i])) << c.change << ", item " << i;
        }
    }
}

}  // namespace
}  // namespace quorvel
