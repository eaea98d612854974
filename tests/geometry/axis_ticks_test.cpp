// Ticks of axes and number lines: as many as can be seen, never one per unit of a shape's extent.
#include "core/geom/ShapeGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// Lines and arrowheads come first in both kinds: 6 paths for axes, 3 for a number line.
size_t fixedPaths(std::string_view kind) { return kind == "axes" ? 6 : 3; }

std::vector<GeometryPath> ticksOf(std::string_view kind, const ShapeGeometry& g) {
    const auto first = g.paths.begin() + static_cast<std::ptrdiff_t>(std::min(fixedPaths(kind), g.paths.size()));
    return {first, g.paths.end()};
}

// "−12" → -12, "7" → 7.
long long labelValue(const std::string& text) {
    const std::string minus = "\u2212";
    return text.starts_with(minus) ? -std::stoll(text.substr(minus.size())) : std::stoll(text);
}

TEST(AxisTicks, HugeExtentsOrTinySpacingsKeepTheLinesAndDropTheTicks) {
    struct Row {
        const char* name;
        const char* kind;
        Point a, b;
        double spacing;
        size_t paths, texts;
        bool leftOut;
    };
    const Row rows[] = {
        {"axes to 1e9", "axes", {-1e9, -1e9}, {1e9, 1e9}, 40, 6, 5, true},
        {"axes to 1e308", "axes", {-1e308, -1e308}, {1e308, 1e308}, 40, 6, 5, true},
        {"axes whose middle overflows", "axes", {1e308, 1e308}, {1.7e308, 1.7e308}, 40, 6, 5, true},
        {"axes ticked every 1e-300", "axes", {0, 0}, {400, 400}, 1e-300, 6, 5, true},
        // The y axis (400 high: 4 ticks each way) is ticked whatever the x axis does.
        {"axes long in x only", "axes", {-1e9, 0}, {1e9, 400}, 40, 6 + 8, 5, true},
        {"axes of 4000 ticks each way", "axes", {-160040, -100}, {160040, 100}, 40, 6 + 8000 + 2, 5, false},
        {"axes of 4200 ticks each way", "axes", {-168040, -100}, {168040, 100}, 40, 6 + 2, 5, true},
        {"number line to 1e9", "numberLine", {-1e9, 0}, {1e9, 40}, 40, 3, 0, true},
        {"number line to 1e308", "numberLine", {-1e308, 0}, {1e308, 40}, 40, 3, 0, true},
        {"number line ticked every 1e-300", "numberLine", {0, 0}, {400, 40}, 1e-300, 3, 0, true},
        {"number line of 8191 ticks", "numberLine", {0, 0}, {327650, 40}, 40, 3 + 8191, 8191, false},
        {"number line of 8193 ticks", "numberLine", {0, 0}, {327730, 40}, 40, 3, 0, true},
        {"number line of NaN width", "numberLine", {NAN, 0}, {400, 40}, 40, 3, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const ShapeGeometry g = shapeGeometry(parseItemKind(r.kind), r.a, r.b, 3, r.spacing);
        EXPECT_EQ(g.paths.size(), r.paths);
        EXPECT_EQ(g.texts.size(), r.texts);
        EXPECT_EQ(g.ticksLeftOut, r.leftOut);
        EXPECT_LE(ticksOf(r.kind, g).size(), 2 * kMaxAxisTicks);
    }
}

TEST(AxisTicks, AViewGetsTheTicksThatReachIntoIt) {
    struct Row {
        const char* name;
        const char* kind;
        Point a, b;
        WorldRect view;
        std::vector<double> mustShow;  // tick positions along the axis
    };
    const Row rows[] = {
        {"number line to 1e9 around 0", "numberLine", {-1e9, 0}, {1e9, 40}, {-100, -50, 100, 90}, {-80, -40, 0, 40, 80}},
        {"number line to 1e9 at its right end", "numberLine", {-1e9, 0}, {1e9, 40}, {1e9 - 100, -50, 1e9, 90},
         {999999920, 999999960}},
        {"axes to 1e9 around 0", "axes", {-1e9, -1e9}, {1e9, 1e9}, {-100, -100, 100, 100}, {-80, -40, 40, 80}},
        {"axes to 1e9 far along x", "axes", {-1e9, -1e9}, {1e9, 1e9}, {1e8 + 10, -50, 1e8 + 90, 50}, {1e8 + 40, 1e8 + 80}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const ShapeGeometry whole = shapeGeometry(parseItemKind(r.kind), r.a, r.b, 3);
        const ShapeGeometry g = shapeGeometry(parseItemKind(r.kind), r.a, r.b, 3, 40, r.view);
        EXPECT_FALSE(g.ticksLeftOut);
        // The lines, heads and letters do not depend on the view.
        for (size_t i = 0; i < fixedPaths(r.kind); ++i) EXPECT_EQ(g.paths[i], whole.paths[i]);
        std::vector<double> xs;
        for (const GeometryPath& tick : ticksOf(r.kind, g))
            if (tick.pts[0][0] == tick.pts[1][0]) xs.push_back(tick.pts[0][0]);
        EXPECT_LE(xs.size(), 40u);  // a handful beyond the view, for what a tick draws around it
        for (double x : r.mustShow) EXPECT_NE(std::find(xs.begin(), xs.end(), x), xs.end()) << x;
        for (double x : xs) EXPECT_EQ(std::fmod(x, 40), 0) << x;
        EXPECT_EQ(std::find(xs.begin(), xs.end(), 0.0) != xs.end(), r.kind == std::string_view("numberLine") && r.view.left < 0);
        if (r.kind != std::string_view("numberLine")) continue;
        // Each tick has its label, counted from the middle, exactly, however far out.
        ASSERT_EQ(g.texts.size(), xs.size());
        for (size_t i = 0; i < xs.size(); ++i) {
            EXPECT_EQ(g.texts[i].x, xs[i]);
            EXPECT_EQ(labelValue(g.texts[i].text), static_cast<long long>(xs[i] / 40)) << g.texts[i].text;
        }
    }
}

TEST(AxisTicks, AViewBeyondCountableTicksGetsNone) {
    // 1e299 / 40 is no whole number a double can count from: ticks there are not told apart.
    const ShapeGeometry g = shapeGeometry(ItemKind::numberLine, {-1e300, 0}, {1e300, 40}, 3, 40, WorldRect{1e299, -50, 1e299 + 400, 90});
    EXPECT_EQ(g.paths.size(), 3u);
    EXPECT_TRUE(g.texts.empty());
    EXPECT_TRUE(g.ticksLeftOut);
    // Where the axis does not pass through the view, it has no ticks there.
    const ShapeGeometry beside = shapeGeometry(ItemKind::axes, {-1e9, -1e9}, {1e9, 1e9}, 3, 40, WorldRect{1e6, 1e6, 1e6 + 100, 1e6 + 100});
    EXPECT_EQ(beside.paths.size(), 6u);
}

TEST(AxisTicks, AViewKeepsExactlyTheTicksOfTheWholeListThatReachIt) {
    for (const char* kind : {"axes", "numberLine"}) {
        for (double size : {100.0, 200.0, 430.0, 1000.0, 4000.0}) {
            SCOPED_TRACE(std::string(kind) + " " + std::to_string(size));
            const Point a{-size / 2 + 13.3, -size / 3}, b{size / 2 + 13.3, size / 3};
            const ShapeGeometry whole = shapeGeometry(parseItemKind(kind), a, b, 3);
            EXPECT_FALSE(whole.ticksLeftOut);
            // A view around the whole shape changes nothing.
            const ShapeGeometry covered = shapeGeometry(parseItemKind(kind), a, b, 3, 40, WorldRect{-size, -size, size, size});
            EXPECT_EQ(covered.paths, whole.paths);
            EXPECT_EQ(covered.texts, whole.texts);
            // A part of it: the whole list's ticks in their order, less some that lie beyond it,
            // and none that show missing.
            const WorldRect part{size / 4, -20, size / 4 + 50, 20};
            const auto kept = ticksOf(kind, shapeGeometry(parseItemKind(kind), a, b, 3, 40, part));
            const auto all = ticksOf(kind, whole);
            auto next = all.begin();
            for (const GeometryPath& tick : kept) {
                next = std::find(next, all.end(), tick);
                ASSERT_NE(next, all.end());
            }
            for (const GeometryPath& tick : all) {
                const bool inside = tick.pts[0][0] >= part.left && tick.pts[0][0] <= part.right && tick.pts[0][1] <= part.bottom &&
                                    tick.pts[1][1] >= part.top;
                if (inside) {
                    EXPECT_NE(std::find(kept.begin(), kept.end(), tick), kept.end());
                }
            }
        }
    }
}

}  // namespace
}  // namespace quorvel
