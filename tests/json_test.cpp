// JSON values: shortest number texts as JavaScript writes them, escapes, and edits that share the rest.
#include "TestSupport.h"
#include "core/base/Base64.h"
#include "core/base/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <cmath>
#include <limits>

namespace quorvel {
namespace {

// Checks number output, parsing, key edits and Base64 by exact text or exact value. Number tests
// write a double and read the text back: a table fixes chosen forms, and long sweeps cover values
// nobody would pick by hand. Text tests parse and write again, so one comparison covers both
// steps. The edit test changes a value and then looks at the one it came from, and the Base64
// tests cover refusals as well as round trips.
TEST(JsonNumber, WritesTheShortestTextThatReadsBackTheSame) {
    struct Row {
        double value;
        const char* text;
    };
    const Row rows[] = {
        {12.3, "12.3"},
        {3, "3"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-2.5, "-2.5"},
        {0.05, "0.05"},
        {0.73, "0.73"},
        {-0.05, "-0.05"},
        {3.07, "3.07"},
        {1234.5, "1234.5"},
        {0.125, "0.125"},
        {1765000000000, "1765000000000"},  // a log timestamp stays an integer, not 1.765e+12
        {1e21, "1e+21"},
        {123456789012345680000.0, "1.2345678901234568e+20"},  // plain digits past 2^64 would not read back
        {0.0001, "0.0001"},
        {1e-7, "1e-7"},
        {1.5e-9, "1.5e-9"},
        {std::numeric_limits<double>::infinity(), "null"},
        {std::nan(""), "null"},
    };
    for (const auto& row : rows) {
        std::string out;
        writeJsonNumber(row.value, out);
        EXPECT_EQ(out, row.text) << row.value;
        // Infinity and NaN are written as null, which holds no number to compare, so only finite
        // rows are read back.
        if (std::isfinite(row.value)) {
            auto back = parseJson(out);
            ASSERT_TRUE(back) << out;
            EXPECT_EQ(back->asNumber(), row.value == 0 ? 0.0 : row.value);
        }
    }
}

TEST(JsonNumber, EveryTenthRoundTrips) {
    for (int i = -20000; i <= 20000; ++i) {
        // Adding 1000, scaling by 10 and rounding to a whole number removes the error of i * 0.1.
        // The final division then gives the double nearest to a tenth, from -1000 to 3000.
        const double v = std::floor((i * 0.1 + 1000) * 10 + 0.5) / 10;
        std::string out;
        writeJsonNumber(v, out);
        EXPECT_EQ(std::stod(out), v);
        // The longest texts, such as -999.9, take six characters, so a rounding tail like that of
        // 0.1 + 0.2 cannot pass.
        EXPECT_LE(out.size(), 7u) << out;
    }
}

TEST(JsonNumber, EveryFiniteDoubleReadsBackTheSame) {
    // Random bit patterns reach the corners chosen values miss (a value just below −2^63 was once
    // written as 19 plain digits the reader refused).
    std::mt19937_64 random(20261216);
    std::vector<double> values = {-9.5e18, -9223372036854775808.0, -9223372036854777856.0, 9.5e18, 1.8446744073709552e19,
                                  -1e19, 1e21, -1e21, 5e-324, -1.7976931348623157e308};
    for (int i = 0; i < 200000; ++i) values.push_back(test::doubleFromBits(random()));
    for (int i = 0; i < 20000; ++i) values.push_back(std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 80)) * (i % 2 ? -1 : 1));
    for (const double v : values) {
        if (!std::isfinite(v)) continue;
        std::string out;
        writeJsonNumber(v, out);
        auto back = parseJson(out);
        ASSERT_TRUE(back) << out << ": " << back.error();
        ASSERT_EQ(back->asNumber(), v == 0 ? 0.0 : v) << out;
    }
}

TEST(JsonText, ParsesAndWritesCompactly) {
    const std::string text = R"( { "a" : [1, 2.5, "x\"y\n\u0001é"], "b": {"c": null, "d": true} } )";
    auto value = parseJson(text);
    ASSERT_TRUE(value);
    EXPECT_EQ(toJsonText(*value), R"({"a":[1,2.5,"x\"y\n\u0001é"],"b":{"c":null,"d":true}})");
}

TEST(JsonText, ReadsWholeNumbersBeyond64BitsAsDoubles) {
    // Valid JSON that other writers produce; strings with long digit runs stay as they are.
    auto value = parseJson(R"([20000000000000000000,-123456789012345678901234,"123456789012345678901234\"99999999999999999999",1e300])");
    ASSERT_TRUE(value);
    // The escaped quote does not end the string, so the digits after it must stay text too.
    EXPECT_EQ(toJsonText(*value), R"([2e+19,-1.2345678901234569e+23,"123456789012345678901234\"99999999999999999999",1e+300])");
}

TEST(JsonText, RejectsBrokenTextWithTheParsersMessage) {
    // The last entry joins a leading zero to a run too long for 64 bits: the path for long numbers
    // must not let it through.
    for (const char* text : {"{", "", "[1,]", "{\"a\" 1}", "nul", "[01]", "[1.]", "[-]", "[012345678901234567890123]"}) {
        auto value = parseJson(text);
        EXPECT_FALSE(value) << text;
        if (!value) {
            EXPECT_FALSE(value.error().empty());
        }
    }
    for (const char* text : {"null", "[]", "1", "\"x\""}) EXPECT_TRUE(parseJson(text)) << text;
}

TEST(JsonEdit, SetsAndRemovesKeysWithoutTouchingTheOriginal) {
    auto value = *parseJson(R"({"x":1,"board":{"key":"k","label":"L"}})");
    Json edited = withKey(value, "board", withoutKey(*value.find("board"), "key"));
    EXPECT_EQ(toJsonText(edited), R"({"x":1,"board":{"label":"L"}})");
    EXPECT_EQ(toJsonText(value), R"({"x":1,"board":{"key":"k","label":"L"}})");
    EXPECT_EQ(toJsonText(withKey(Json::object({}), "k", Json(2))), R"({"k":2})");
}

TEST(Base64, DecodesOnlyStrictStandardText) {
    struct Row {
        const char* text;
        bool ok;
        const char* bytes;
    };
    // Two letters carry 12 bits for one byte, so four are left over. In TQ== the Q is 010000 and
    // leaves zeros; in TR== the R is 010001 and leaves a one, which is refused.
    const Row rows[] = {
        {"", true, ""},
        {"TQ==", true, "M"},
        {"TWE=", true, "Ma"},
        {"TWFu", true, "Man"},
        {"aGVsbG8gd29ybGQ=", true, "hello world"},
        {"TWE", false, ""},          // padding missing
        {"TQ", false, ""},
        {"TR==", false, ""},         // leftover bits not zero
        {"TWF=", false, ""},
        {"TW E=", false, ""},        // white space
        {"TWE=\n", false, ""},
        {"TW-_", false, ""},         // URL-safe alphabet
        {"T===", false, ""},
        {"TQ==TQ==", false, ""},     // padding inside
        {"=QQQ", false, ""},
    };
    for (const auto& row : rows) {
        auto decoded = decodeBase64Strict(row.text);
        EXPECT_EQ(decoded.has_value(), row.ok) << row.text;
        if (row.ok && decoded) {
            EXPECT_EQ(*decoded, row.bytes);
        }
        if (!row.ok && !decoded) {
            EXPECT_FALSE(decoded.error().empty());
        }
    }
}

TEST(Base64, EncodingRoundTripsEveryLength) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        auto back = decodeBase64Strict(encodeBase64(bytes));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, bytes);
        // As 37 is odd, the first 256 bytes are all different, so every byte value is covered,
        // zero included.
        bytes += static_cast<char>(i * 37);
    }
}

}  // namespace
}  // namespace quorvel
