// Doubles as text: the shortest digits that read back exactly, laid out as std::to_chars lays them
// out, and exact fixed expansions. The browser build writes these without std::to_chars.
#include "TestSupport.h"
#include "core/base/NumberText.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace quorvel {
namespace {

std::string shortest(double v) {
    std::array<char, shortestRoom> buf{};
    return {buf.data(), writeShortest(buf.data(), buf.data() + buf.size(), v).ptr};
}
std::string scientific(double v) {
    std::array<char, shortestRoom> buf{};
    return {buf.data(), writeShortestScientific(buf.data(), buf.data() + buf.size(), v).ptr};
}
std::string fixed(double v, int decimals) {
    std::array<char, 1500> buf{};
    return {buf.data(), writeFixed(buf.data(), buf.data() + buf.size(), v, decimals).ptr};
}

TEST(NumberText, ShortestDigitsInTheShorterLayout) {
    const struct {
        double value;
        const char* plain;
        const char* scientific;
    } rows[] = {
        {0.1, "0.1", "1e-01"},
        {-1.5, "-1.5", "-1.5e+00"},
        {123.456, "123.456", "1.23456e+02"},
        {0.1 + 0.2, "0.30000000000000004", "3.0000000000000004e-01"},
        {100, "100", "1e+02"},
        {1e5, "1e+05", "1e+05"},                       // fixed would be longer
        {0.001, "0.001", "1e-03"},                     // a tie goes to fixed
        {0.0001, "1e-04", "1e-04"},
        {1e21, "1e+21", "1e+21"},
        {1.2345678901234568e20, "123456789012345683968", "1.2345678901234568e+20"},  // exact digits past 2^53
        {1e-7, "1e-07", "1e-07"},
        {5e-324, "5e-324", "5e-324"},                  // the smallest subnormal
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308", "1.7976931348623157e+308"},
        {2.2250738585072014e-308, "2.2250738585072014e-308", "2.2250738585072014e-308"},
        {9007199254740992.0, "9007199254740992", "9.007199254740992e+15"},
        {0.0, "0", "0e+00"},
        {-0.0, "-0", "-0e+00"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(shortest(r.value), r.plain);
        EXPECT_EQ(scientific(r.value), r.scientific);
    }
}

TEST(NumberText, ShortestTextReadsBackExactlyAndNoShorterDoes) {
    std::mt19937_64 random(27);
    for (int i = 0; i < 3000; ++i) {
        // Every kind of double: random bits (normal and subnormal), and coordinates as a board has them.
        double v = test::doubleFromBits(random());
        if (i % 2 == 1) v = static_cast<double>(random() % 4000000) / 1000.0 - 2000.0 + 1e-9 * static_cast<double>(i);
        if (!std::isfinite(v)) continue;
        const std::string text = scientific(v);
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
        ASSERT_EQ(std::strtod(shortest(v).c_str(), nullptr), v) << shortest(v);
        const size_t digits = text.find('e') - (text.find('.') == std::string::npos ? 0 : 1) - (v < 0 ? 1 : 0);
        if (digits > 1) {
            std::array<char, 64> fewer{};
            std::snprintf(fewer.data(), fewer.size(), "%.*e", static_cast<int>(digits) - 2, v);
            EXPECT_NE(std::strtod(fewer.data(), nullptr), v) << text << " has a shorter form " << fewer.data();
        }
    }
}

TEST(NumberText, FixedIsTheExactValueRoundedToNearest) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } rows[] = {
        {0.1, 20, "0.10000000000000000555"},
        {0.125, 2, "0.12"},      // an exact tie goes to even
        {0.375, 2, "0.38"},
        {2.5, 0, "2"},
        {1e22, 0, "10000000000000000000000"},
        {-1.005, 2, "-1.00"},    // 1.005 is a little below it
    };
    for (const auto& r : rows) EXPECT_EQ(fixed(r.value, r.decimals), r.text) << r.value;
    const std::string tiny = fixed(5e-324, 1074);
    EXPECT_EQ(tiny.size(), 1076u);
    EXPECT_EQ(tiny.substr(0, 8), "0.000000");
    EXPECT_EQ(tiny.substr(tiny.size() - 6), "265625");  // 2^-1074 ends in …265625
}

// What std::from_chars reads of a double: where it stops, and what it refuses.
TEST(NumberText, ReadDoubleTakesTheFromCharsGrammar) {
    struct Row {
        const char* text;
        size_t used;  // 0: refused as no number
        double value;
    };
    const Row rows[] = {
        {"12.5)", 4, 12.5},        {"-0.25,", 5, -0.25},     {".5", 2, 0.5},          {"7.", 2, 7},
        {"1e3 ", 3, 1000},         {"2E-2", 4, 0.02},        {"3e", 1, 3},            {"3e+", 1, 3},
        {"255 ", 3, 255},          {"0x10", 1, 0},           {"inf", 3, HUGE_VAL},    {"-Infinity", 9, -HUGE_VAL},
        {"4.9e-324", 8, 5e-324},   {"+1", 0, 0},             {" 1", 0, 0},            {"-", 0, 0},
        {".", 0, 0},               {"e5", 0, 0},             {"", 0, 0},
    };
    for (const Row& r : rows) {
        const std::string text = r.text;
        double value = -7;
        const auto [end, ec] = readDouble(text.data(), text.data() + text.size(), value);
        if (r.used == 0) {
            EXPECT_EQ(ec, std::errc::invalid_argument) << text;
            EXPECT_EQ(end, text.data()) << text;
            EXPECT_EQ(value, -7) << text;
            continue;
        }
        EXPECT_EQ(ec, std::errc()) << text;
        EXPECT_EQ(static_cast<size_t>(end - text.data()), r.used) << text;
        EXPECT_EQ(value, r.value) << text;
    }
    for (const std::string text : {"nan", "NaN(x_1)", "-nan"}) {
        double value = 0;
        const auto [end, ec] = readDouble(text.data(), text.data() + text.size(), value);
        EXPECT_EQ(ec, std::errc()) << text;
        EXPECT_EQ(end, text.data() + text.size()) << text;
        EXPECT_TRUE(std::isnan(value)) << text;
    }
    for (const std::string text : {"1e400", "-1e400", "1e-400"}) {
        double value = -7;
        const auto [end, ec] = readDouble(text.data(), text.data() + text.size(), value);
        EXPECT_EQ(ec, std::errc::result_out_of_range) << text;
        EXPECT_EQ(end, text.data() + text.size()) << text;
        EXPECT_EQ(value, -7) << text;
    }
}

#if !QUORVEL_STD_DOUBLE_CHARS && defined(__cpp_lib_to_chars)
// The browser's reader built natively, held against the library's on the writers' own texts.
TEST(NumberText, TheBrowserReaderMatchesStdFromChars) {
    std::mt19937_64 random(9);
    for (int i = 0; i < 100000; ++i) {
        const std::string text = i % 2 ? shortest(test::doubleFromBits(random())) : scientific(test::doubleFromBits(random()));
        double ours = 0, theirs = 0;
        const auto a = readDouble(text.data(), text.data() + text.size(), ours);
        const auto b = std::from_chars(text.data(), text.data() + text.size(), theirs);
        ASSERT_EQ(a.ptr, b.ptr) << text;
        ASSERT_EQ(a.ec, b.ec) << text;
        if (!std::isnan(theirs)) {
            ASSERT_EQ(ours, theirs) << text;
        }
    }
}

// The browser's writers built natively (number_text_fallback_tests), held against the library's.
TEST(NumberText, TheBrowserWritersMatchStdToChars) {
    std::mt19937_64 random(5);
    const auto same = [](double v) {
        std::array<char, 64> a{}, b{};
        const std::string ours = shortest(v), theirs(a.data(), std::to_chars(a.data(), a.data() + a.size(), v).ptr);
        const std::string oursSci = scientific(v),
                          theirsSci(b.data(), std::to_chars(b.data(), b.data() + b.size(), v, std::chars_format::scientific).ptr);
        EXPECT_EQ(ours, theirs);
        EXPECT_EQ(oursSci, theirsSci);
        return ours == theirs && oursSci == theirsSci;
    };
    for (int i = 0; i < 300000; ++i) {
        const double bits = test::doubleFromBits(random());
        const double wide = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 140) - 70);
        for (const double v : {bits, wide, std::round(wide), static_cast<double>(random() % 100000) / 100.0}) {
            if (!std::isfinite(v)) continue;
            ASSERT_TRUE(same(v)) << v;
        }
    }
    for (int e = -325; e <= 308; ++e)
        for (int m = 1; m < 100; ++m) ASSERT_TRUE(same(m * std::pow(10.0, e)));
}
#endif

}  // namespace
}  // namespace quorvel
