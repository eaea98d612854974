// The board key found and cut out of a saved text without a DOM: judged against the DOM reading.
#include "BoardKeyOracle.h"
#include "core/model/Document.h"
#include "core/model/StoredDocumentCheck.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

void expectAsTheDom(const std::string& text, const std::string& name) {
    const BoardKeyText got = splitBoardKey(text);
    const BoardKeyText want = test::boardKeyByDom(text);
    ASSERT_EQ(got.error != simdjson::SUCCESS, want.error != simdjson::SUCCESS)
        << name << ": " << simdjson::error_message(got.error) << " / " << simdjson::error_message(want.error);
    EXPECT_EQ(got.board, want.board) << name;
    EXPECT_EQ(got.key, want.key) << name;
    EXPECT_EQ(got.filed, want.filed) << name;
}

std::string nested(int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); }

TEST(BoardKeyText, EveryTextIsReadAsTheDomReadsIt) {
    const std::string pen = R"({"id":"s1","type":"pen","points":[[1.5,2,0.5],[12.3,-4.1,0.25]],"color":"#000","size":3})";
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"linked", R"({"version":1,"pages":[{"id":"a","items":[)" + pen + R"(]}],"board":{"key":"K-1","classId":7,"label":"5 A"}})"},
        {"not linked", R"({"version":1,"pages":[{"id":"a","items":[)" + pen + R"(]}]})"},
        {"board without key", R"({"version":1,"board":{"classId":7}})"},
        {"key last in board", R"({"board":{"classId":7,"key":"K"}})"},
        {"key alone", R"({"board":{"key":"K"}})"},
        {"two boards, last without key", R"({"board":{"key":"A"},"board":{"classId":1}})"},
        {"two boards, both keyed", R"({"board":{"key":"A"},"board":{"key":"B"}})"},
        {"key twice", R"({"board":{"key":"A","key":"B"}})"},
        {"string key then number", R"({"board":{"key":"A","key":5}})"},
        {"key a number", R"({"board":{"key":5}})"},
        {"key null", R"({"board":{"key":null}})"},
        {"key an object", R"({"board":{"key":{"key":"inner"}}})"},
        {"board a string", R"({"board":"K"})"},
        {"board an array", R"({"board":[{"key":"K"}]})"},
        {"keyed board then a string", R"({"board":{"key":"K"},"board":"x"})"},
        {"board null", R"({"board":null})"},
        {"nested board", R"({"x":{"board":{"key":"K"}}})"},
        {"white space around", " {\n \"board\" : { \"key\" : \"K\" , \"n\" : 1.50 } ,\t\"v\":[ 1 , 2e3 ] }\r\n"},
        {"escaped key name", R"({"bo\u0061rd":{"k\u0065y":"K\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00"}})"},
        {"escapes elsewhere", R"({"a":"\u002F\/é","board":{"key":"K","label":"\u00e9"}})"},
        {"numbers in their spellings", R"({"board":{"key":"K","n":[1E2,-0,0.0,1e-7,123456789012345678,1.0]},"m":[1E2,-0,0.0,1e-7,18446744073709551615,-9223372036854775808,1.25e+300]})"},
        {"long fraction", R"({"board":{"key":"K"},"n":[0.54444444444444444444444444444444444444444444444444444444444444444444,1.00000000000000000000000000001e5]})"},
        {"long exponent", R"({"board":{"key":"K"},"n":[2.5e-89223372036854775808,1e0000000000000000000001]})"},
        {"number run into a string", R"({"board":{"key":7701000002648896628"K"}})"},
        {"short number run into a string", R"({"a":[1"x"]})"},
        {"nineteen digits", R"({"board":{"key":"K"},"n":[120000000000.0000000,1234567890123456789,-1234567890123456789,9223372036854775808,-9223372036854775809,-9223372036854775808,12345678901234567.0]})"},
        {"big integer", R"({"board":{"key":"K"},"n":123456789012345678901234567890,"m":1234567890123456789})"},
        {"big integer in the board", R"({"board":{"key":"K","n":99999999999999999999}})"},
        {"null", "null"},
        {"empty array", "[]"},
        {"empty object", "{}"},
        {"scalars", "\"board\""},
        {"number root", "12.5"},
        {"root literal with a tail", "falseu"},
        {"root number with a tail", "12x"},
        {"root big integer", "123456789012345678901234567890"},
        {"unclosed", "{"},
        {"unclosed board", R"({"board":{"key":"K")"},
        {"unclosed array", "[1,2"},
        {"trailing garbage", R"({"board":{"key":"K"}} x)"},
        {"two values", "{} {}"},
        {"trailing bracket", "[]]"},
        {"scalar then garbage", "1 2"},
        {"missing comma", R"({"a":1 "board":{"key":"K"}})"},
        {"missing colon", R"({"board" {"key":"K"}})"},
        {"trailing comma", R"({"board":{"key":"K",}})"},
        {"trailing comma in array", "[1,]"},
        {"leading comma", "[,1]"},
        {"bad escape", R"({"board":{"key":"K\x"}})"},
        {"bad escape elsewhere", R"({"a":"\u12"})"},
        {"lone surrogate", R"({"a":"\ud800"})"},
        {"control character", "{\"a\":\"\x01\"}"},
        {"invalid UTF-8", "{\"board\":{\"key\":\"\xff\xfe\"}}"},
        {"invalid UTF-8 in a key", "{\"\xc3\":1}"},
        {"bad numbers", R"({"a":[01]})"},
        {"bad fraction", R"({"a":1.})"},
        {"bad exponent", R"({"a":1e})"},
        {"minus alone", R"({"a":-})"},
        {"plus sign", R"({"a":+1})"},
        {"bad literal", R"({"a":nul})"},
        {"bad true", R"({"a":tru})"},
        {"literal with tail", R"({"a":truex})"},
        {"bare word", "nothing"},
        {"empty", ""},
        {"white space only", "  "},
        {"deep but allowed", nested(1024)},
        {"too deep", nested(1025)},
        {"deep in the board", R"({"board":{"key":"K","x":)" + nested(1020) + "}}"},
        {"too deep in the board", R"({"board":{"key":"K","x":)" + nested(1023) + "}}"},
    };
    for (const auto& [name, text] : rows) expectAsTheDom(text, name);
}

TEST(BoardKeyText, TheBoardsOwnTextLosesOnlyItsKey) {
    // What the board writes is what the file must hold without the key, byte for byte: the start
    // compares the two.
    const std::string text = R"({"version":1,"theme":"chalk","current":0,"pages":[{"id":"a","background":"plain","items":[{"id":"s","type":"pen","points":[[1.5,2,0.5],[-12.3,4.05,1]],"color":"#fff","size":3},{"id":"t","type":"text","x":1,"y":2,"text":"\u00e9 \"q\"\n","size":20}]}],"board":{"key":"K-1","classId":7,"label":"5 A","schoolName":"S"},"measure":{"show":true,"unit":"cm"}})";
    const DocumentPtr doc = acceptStoredDocument(text);
    ASSERT_TRUE(doc && doc->board && doc->board->key);
    const std::string written = writeDocument(*doc);
    BoardDocument without = *doc;
    without.board->key.reset();
    const BoardKeyText split = splitBoardKey(written);
    EXPECT_EQ(split.key, "K-1");
    EXPECT_EQ(split.filed, writeDocument(without));
    const BoardKeyText unchanged = splitBoardKey(writeDocument(without));
    EXPECT_TRUE(unchanged.board);
    EXPECT_FALSE(unchanged.key || unchanged.filed);
}

}  // namespace
}  // namespace quorvel
