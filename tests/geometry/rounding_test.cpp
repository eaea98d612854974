// Shown-number rounding: whole numbers with halves upward, fixed decimals with exact ties away from zero.
#include "core/geom/Rounding.h"
#include "core/geom/SegmentDistance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvel {
namespace {

TEST(RoundHalfUp, HalvesGoTowardPlusInfinity) {
    const std::pair<double, double> rows[] = {{2.5, 3}, {-2.5, -2}, {-0.5, 0}, {0.49999999999999994, 0}, {1.4, 1},
                                              {-1.6, -2}, {7, 7}, {4503599627370497.0, 4503599627370497.0}};
    for (auto [in, out] : rows) EXPECT_EQ(roundHalfUp(in), out) << in;
}

TEST(FormatFixed, RoundsTheExactBinaryValueWithTiesAwayFromZero) {
    struct Row {
        double value;
        int decimals;
        const char* text;
    };
    const Row rows[] = {
        {0.25, 1, "0.3"},     {-0.25, 1, "-0.3"},   {2.5, 0, "3"},         {-2.5, 0, "-3"},     {0.125, 2, "0.13"},
        {1.005, 2, "1.00"},   // stored as 1.00499…: not a tie
        {20.555, 2, "20.55"}, {0.984375, 1, "1.0"}, {9.96, 1, "10.0"},    {99.95, 1, "100.0"}, // 99.95 is 99.9500000000000028…
        {12, 2, "12.00"},     {-0.001, 2, "0.00"},  {0, 3, "0.000"},       {-1.66, 2, "-1.66"}, {1e21, 0, "1000000000000000000000"},
        {0.000001, 3, "0.000"}, {NAN, 2, "NaN"},    {INFINITY, 1, "Infinity"},
    };
    for (const Row& r : rows) EXPECT_EQ(formatFixed(r.value, r.decimals), r.text) << r.value << " to " << r.decimals;
}

TEST(SegmentDistance, MeasuresByClampedProjection) {
    struct Row {
        Point p, a, b;
        double distance;
    };
    const Row rows[] = {
        {{5, 3}, {0, 0}, {10, 0}, 3},     // beside the segment
        {{-3, 4}, {0, 0}, {10, 0}, 5},    // before the start: to a
        {{13, 4}, {0, 0}, {10, 0}, 5},    // past the end: to b
        {{3, 4}, {0, 0}, {0, 0}, 5},      // zero-length segment: to a
        {{2, 2}, {0, 0}, {4, 4}, 0},      // on it
    };
    for (const Row& r : rows) EXPECT_DOUBLE_EQ(segmentDistance(r.p, r.a, r.b), r.distance);
}

}  // namespace
}  // namespace quorvel
