// The document model: identifiers, defaults, which stored texts are accepted, and faithful writing.
#include "TestSupport.h"
#include "core/base/JsonSimd.h"
#include "core/model/Document.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace quorvel {
namespace {

// Checks the document model by turning text into a document and back. Most tests hand a stored
// text to acceptStoredDocument, which gives null for what is not a board, then look at the fields
// or compare writeDocument's output with an expected text. Comparing whole texts catches lost
// keys, changed order and altered numbers at once. The rest cover what new content is built from:
// rounded coordinates, fresh ids and the default document.
TEST(RoundTenth, RoundsHalvesUpward) {
    // A half goes towards plus infinity, not away from zero: -0.15 is -1.5 tenths and becomes -1
    // tenth, where rounding away from zero would give -0.2. In the same way -0.05 becomes 0.
    const std::pair<double, double> rows[] = {{12.34, 12.3}, {12.35, 12.4}, {-0.05, 0.0}, {-0.15, -0.1}, {7, 7}, {0.04999, 0.0}};
    for (auto [in, out] : rows) EXPECT_DOUBLE_EQ(roundTenth(in), out) << in;
}

TEST(NewId, IsEightRandomDigitsThenTheClock) {
    const std::regex shape("[0-9a-z]{12}");
    std::set<std::string> seen;
    // The thousand ids are made within moments of each other, so their clock digits hardly differ
    // and the random digits have to keep them apart.
    for (int i = 0; i < 1000; ++i) {
        const std::string id = newId();
        EXPECT_TRUE(std::regex_match(id, shape)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
    // 1765878000000 ms is "mj8e616o" in base 36: its last four digits are the clock part.
    EXPECT_EQ(newId(1765878000000LL, [] { return 0.5; }), "i0000000616o");
    // 35 is the single digit z, so the clock part is padded with zeros to four digits. Without the
    // padding the id would be shorter than twelve.
    EXPECT_EQ(newId(35, [] { return 0.0; }), "00000000000z");
}

TEST(DefaultDocument, WritesExactlyTheDefaultKeys) {
    DocumentPtr doc = defaultDocument();
    ASSERT_EQ(doc->pages.size(), 1u);
    const std::string id = doc->pages[0]->id;
    // The page id is random and has to be spliced into the expected text. Optional parts such as
    // board, measure and deleted must be left out altogether, not written as null.
    EXPECT_EQ(writeDocument(*doc), R"({"version":1,"theme":"light","current":0,"pages":[{"id":")" + id + R"(","background":"plain","items":[]}]})");
    // A second default document gets its own page id, so the default is built anew and not shared.
    EXPECT_NE(defaultDocument()->pages[0]->id, id);
    EXPECT_EQ(newPage(Background::grid)->background, Background::grid);
}

TEST(AcceptStoredDocument, RejectsWhatIsNotABoard) {
    const char* rejected[] = {
        "",
        "not json",
        "{",
        "[]",
        "null",
        R"({"version":"1","pages":[{"id":"a","background":"plain","items":[]}]})",
        R"({"version":2,"pages":[{"id":"a","background":"plain","items":[]}]})",
        R"({"pages":[{"id":"a","background":"plain","items":[]}]})",
        R"({"version":1,"pages":[]})",
        R"({"version":1,"pages":{}})",
        R"({"version":1})",
    };
    // The rows with a wrong or absent version carry a good page, and those with bad pages carry
    // version 1, so each fails for one reason.
    for (const char* text : rejected) EXPECT_EQ(acceptStoredDocument(text), nullptr) << text;
}

TEST(AcceptStoredDocument, RefusesADocumentThatIsNotJsonAnywhere) {
    // Each a board but for one flaw, also where the value does not count or is read a part at a time.
    const std::string note = R"({"id":"a","background":"plain","items":[{"id":"s","kind":"pen","points":[[1,2,0.5]]}]})";
    const std::string rows[] = {
        R"({"version":1,"pages":[)" + note + "]} x",
        R"({"version":1,"pages":[)" + note + "]}}",
        R"({"version":1,"pages":[)" + note + "],}",
        R"({"version":1,"pages":[)" + note + ",]}",
        R"({"version":1,"pages":[)" + note + "]",
        R"({"version":1,"pages":[{"id":"a","items":[{"id":"s","points":[[1,2,tru]]}]}]})",
        R"({"version":1,"pages":[{"id":"a","items":[{"id":"s","points":[[1,2}]}]}]})",
        R"({"version":1,"pages":[{"id":"a","items":[{"id":"s","points":[[1,2,0.5]]]}]})",
        R"({"version":1,"pages":[{"id":"a","items":[1.2.3]}]})",
        R"({"version":1,"pages":[{"id":"a","items":[],"log":[{"t":1,"add":[],"del":[}]}]})",
        R"({"version":1,"pages":[{"id":"a","items":[{"id":"s"} {"id":"t"}]}]})",
        R"({"version":1,"pages":[{"id":"a","items":[],"items":[nul]}],"pages":[)" + note + "]}",
        R"({"version":1,"pages":[{"id":"a","items":[nul]}],"pages":[)" + note + "]}",
        R"({"version":1,"pages":[{"id" "a","items":[]}]})",
        R"({"version":1,"pages":[{"i\d":"a","items":[]}]})",
        R"({"version":1,"theme":"light" "pages":[)" + note + "]}",
        R"({"version":1,"measure":{"show":yes},"measure":{},"pages":[)" + note + "]}",
        R"({"version":1,"current":01,"pages":[)" + note + "]}",
        R"({"version":1,"pages":["":}]})",
        R"({"version":1,"theme":"light":"x","pages":[)" + note + "]}",
        R"({"version":1,"pages":[{"id":"a":"b","items":[]}]})",
        R"({"version":1,"pages":[)" + note + R"(],"deleted":[{"id":"b","items":[-]}]})",
    };
    for (const std::string& text : rows) EXPECT_EQ(acceptStoredDocument(text), nullptr) << text;
    // The same without the flaw is a board, from a copy and read where it is.
    std::string text = R"({"version":1,"pages":[)" + note + "]}  \n";
    EXPECT_NE(acceptStoredDocument(text), nullptr);
    text.reserve(text.size() + jsonPadding);
    EXPECT_NE(acceptStoredPaddedDocument(text), nullptr);
}

TEST(AcceptStoredDocument, AKeyWrittenTwiceCountsWithItsLastValue) {
    // As any JSON reader takes it: never a document without notes.
    const char* rejected[] = {
        R"({"version":1,"pages":[{"id":"a","background":"plain","items":[]}],"pages":[]})",
        R"({"version":1,"version":2,"pages":[{"id":"a","background":"plain","items":[]}]})",
    };
    // In both texts the first values would make a good board and the last one spoils it: an empty
    // page list, and version 2.
    for (const char* text : rejected) EXPECT_EQ(acceptStoredDocument(text), nullptr) << text;
    // The reverse case: version 2 and an empty list come first, and the later values make the
    // document acceptable.
    const auto doc = acceptStoredDocument(R"({"version":2,"version":1,"pages":[],"pages":[{"id":"b","background":"grid","items":[]}]})");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->pages.size(), 1u);
    EXPECT_EQ(doc->pages[0]->id, "b");
}

TEST(AcceptStoredDocument, EveryDuplicatedKeyIsReadByItsLastValueOnly) {
    // An earlier value of another shape was once walked as if it had the checked one.
    struct Row {
        const char* name;
        const char* text;
        const char* written;  // the document as written back
    };
    // The expected texts hold each key once, in the writer's own order and not the order read,
    // with theme and current filled in where they were absent. In the pen and erase row the points
    // must be read under the last kind, though the first kind and the number 5 come earlier.
    const Row rows[] = {
        {"notes after a text", R"({"version":1,"pages":"chalk","current":0,"pages":[{"id":"p1","background":"grid","items":[]}]})",
         R"({"version":1,"theme":"light","current":0,"pages":[{"id":"p1","background":"grid","items":[]}]})"},
        {"items after a number", R"({"version":1,"pages":[{"id":"p","items":7,"items":[],"background":"dots"}]})",
         R"({"version":1,"theme":"light","current":0,"pages":[{"id":"p","background":"dots","items":[]}]})"},
        {"points and kind twice",
         R"({"version":1,"pages":[{"id":"p","background":"plain","items":[{"id":"e","kind":"pen","points":5,"kind":"erase","points":[[1,2]],"size":36}]}]})",
         R"({"version":1,"theme":"light","current":0,"pages":[{"id":"p","background":"plain","items":[{"id":"e","kind":"erase","size":36,"points":[[1,2]]}]}]})"},
        {"deleted and log after texts",
         R"({"version":1,"pages":[{"id":"p","background":"plain","items":[],"log":"x","log":[{"t":1,"add":[],"del":["a"]}]}],"deleted":"y","deleted":[]})",
         R"({"version":1,"theme":"light","current":0,"pages":[{"id":"p","background":"plain","items":[],"log":[{"t":1,"add":[],"del":["a"]}]}],"deleted":[]})"},
        {"link and settings twice",
         R"({"version":1,"pages":[{"id":"p","background":"plain","items":[]}],"board":{"key":"A","key":"B"},"measure":{"unit":"mm","unit":"in","show":true}})",
         R"({"version":1,"theme":"light","current":0,"pages":[{"id":"p","background":"plain","items":[]}],"board":{"key":"B"},"measure":{"show":true,"unit":"in"}})"},
    };
    for (const auto& row : rows) {
        const auto doc = acceptStoredDocument(row.text);
        ASSERT_NE(doc, nullptr) << row.name;
        const std::string written = writeDocument(*doc);
        EXPECT_EQ(written, row.written) << row.name;
        // Written text must be accepted again and come out the same, so repeated loads and saves
        // do not drift.
        const auto again = acceptStoredDocument(written);
        ASSERT_NE(again, nullptr) << row.name;
        EXPECT_EQ(writeDocument(*again), written) << row.name;
    }
}

TEST(AcceptStoredDocument, ReadsWholeNumbersBeyond64Bits) {
    const auto doc = acceptStoredDocument(
        R"({"version":1,"pages":[{"id":"a","background":"plain","items":[{"id":"s","kind":"pen","points":[[20000000000000000000,1,0.5]]}]}]})");
    ASSERT_NE(doc, nullptr);
    // 2e19 lies above the largest unsigned 64-bit integer, about 1.8e19, yet a double holds it
    // exactly, so plain equality is right here.
    EXPECT_EQ((*doc->pages[0]->items->at(0)->points)[0].x, 2e19);
}

TEST(AcceptStoredDocument, ReadsCurrentAsAWholeNoteIndex) {
    // With three pages the valid indexes are 0 to 2. Fractions are cut off, so 1.9 gives 1;
    // numbers outside are brought to the nearest end, so 7 gives 2; what is not a number gives 0.
    // 1e300 does not fit an int, so it has to be limited before it is converted.
    const std::pair<const char*, int> rows[] = {
        {"7", 2}, {"-1", 0}, {"1.9", 1}, {"-0.5", 0}, {"\"2\"", 0}, {"null", 0}, {nullptr, 0}, {"1e300", 2},
    };
    const std::string pages = R"("pages":[{"id":"a","background":"plain","items":[]},{"id":"b","background":"grid","items":[]},{"id":"c","background":"dots","items":[]}])";
    for (auto [current, expected] : rows) {
        std::string text = std::string(R"({"version":1,)") + pages;
        // The null row leaves the key out entirely, which is a different case from the row whose
        // text is null.
        if (current) text += std::string(R"(,"current":)") + current;
        text += "}";
        DocumentPtr doc = acceptStoredDocument(text);
        ASSERT_NE(doc, nullptr) << text;
        EXPECT_EQ(doc->current, expected) << (current ? current : "missing");
    }
}

TEST(AcceptStoredDocument, ReadsEveryKindOfItem) {
    // The keys stand in the order the writer uses and the numbers in their shortest form. The
    // comparison at the end depends on that, so a new field must be put where the writer places
    // it.
    const std::string text = R"({"version":1,"theme":"chalk","current":0,"pages":[{"id":"p1","background":"grid","items":[)"
        R"({"id":"i1","kind":"pen","color":"ink","size":3,"pen":true,"points":[[1.5,2,0.5],[3.1,4.2,0.73]]},)"
        R"({"id":"i2","kind":"erase","size":18,"points":[[10,10]]},)"
        R"({"id":"i3","kind":"image","x":1,"y":2,"w":80,"h":60,"src":"data:image/png;base64,AAAA"},)"
        R"({"id":"i4","kind":"angle","color":"#2563eb","size":6,"v":[0,0],"a":[10,0],"b":[0,10]},)"
        R"({"id":"i5","kind":"polygon","color":"ink","size":3,"pts":[[0,0],[10,0],[5,8]]},)"
        R"({"id":"i6","kind":"cube","color":"ink","size":12,"a":[20,20],"b":[-5,3.5]}]}],)"
        R"("board":{"key":"K-1","classId":42,"label":"Standard 5 A","schoolName":"Hill School"},)"
        R"("setupSkipped":false,"measure":{"show":true,"unit":"mm"},"deleted":[{"id":"d1","background":"plain","items":[],"log":[{"t":1765000000000,"add":[],"del":["x1"]}]}]})";
    DocumentPtr doc = acceptStoredDocument(text);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->theme, Theme::chalk);
    const ItemList& items = *doc->pages[0]->items;
    ASSERT_EQ(items.size(), 6u);
    EXPECT_TRUE(isPenLike(*items[0]));
    EXPECT_EQ((*items[0]->points)[1], (Sample{3.1, 4.2, 0.73}));
    // The eraser's points have two numbers each. This flag remembers it, so that they are not
    // written back with a third.
    EXPECT_TRUE(items[1]->pointPairs);
    EXPECT_EQ(*items[2]->src, "data:image/png;base64,AAAA");
    EXPECT_EQ(*items[3]->b, (Point{0, 10}));
    EXPECT_EQ(items[4]->pts->size(), 3u);
    EXPECT_EQ(*items[5]->a, (Point{20, 20}));
    EXPECT_EQ(*doc->board->key, "K-1");
    EXPECT_TRUE(doc->measure->show);
    EXPECT_EQ((*doc->deleted)[0]->log->at(0)->del, std::vector<std::string>{"x1"});
    // Written back, the document reads as the same text.
    EXPECT_EQ(writeDocument(*doc), text);
}

TEST(AcceptStoredDocument, KeepsWhatThisVersionDoesNotKnow) {
    // A newer version's keys, kinds and odd values survive a load and a save here.
    const std::string text = R"({"version":1,"theme":"light","current":0,"pages":[{"id":"p1","background":"hexagons","items":[)"
        R"({"id":"i1","kind":"sticker","emoji":"⭐","at":[1,2]},)"
        R"({"id":"i2","kind":"pen","color":"ink","pen":false,"size":"big","points":[[1,2,0.5],[1,2]],"layer":3},)"
        R"(17,)"
        R"({"id":"i3","kind":"line","color":"ink","size":3,"b":[1,1],"a":[0,0,0]}],"log":[{"t":5,"add":[],"del":[],"who":"x"},"odd"],"zoom":2},)"
        R"(["not","a","note"]],"measure":{"show":true,"unit":"cm","precision":2},"future":{"x":[1,{"y":null}]}})";
    DocumentPtr doc = acceptStoredDocument(text);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(writeDocument(*doc), text);
    EXPECT_EQ(doc->pages[0]->background, Background::lines);  // another version's pattern shows ruled
    // An unknown kind still takes its place in the list, so the positions of the items after it do
    // not shift.
    EXPECT_EQ(doc->pages[0]->items->at(0)->kind, ItemKind::unknown);
}

TEST(AcceptStoredDocument, ThemesAndBackgroundsOfAnotherVersionStayWhereTheyStood) {
    // Unknown texts, and values that are not texts, are written back in place; a change made here
    // replaces them.
    for (const char* theme : {R"("sepia")", "7"}) {
        const std::string text = std::string(R"({"version":1,"theme":)") + theme +
                                 R"(,"current":0,"pages":[{"id":"p","background":"hexagons","items":[]}]})";
        DocumentPtr doc = acceptStoredDocument(text);
        ASSERT_NE(doc, nullptr);
        // Code that reads the theme gets a usable value, while the check below shows that the
        // stored one was not overwritten by it.
        EXPECT_EQ(doc->theme, Theme::light) << theme;
        EXPECT_EQ(writeDocument(*doc), text) << theme;
    }
}

TEST(AcceptStoredDocument, WritesShortNumbersForRoundedCoordinates) {
    auto item = std::make_shared<Item>();
    item->id = "i";
    item->kind = ItemKind::pen;
    item->color = "ink";
    item->size = 3;
    item->pen = false;
    // 0.1 + 0.2 is 0.30000000000000004 as a double. Rounding gives the double nearest to 0.3,
    // which the writer can put down as 0.3; without it each coordinate could take some seventeen
    // digits in the file.
    item->points = std::vector<Sample>{{roundTenth(12.34), roundTenth(0.1 + 0.2), 0.5}};
    std::string out;
    writeItem(*item, out);
    EXPECT_EQ(out, R"({"id":"i","kind":"pen","color":"ink","size":3,"pen":false,"points":[[12.3,0.3,0.5]]})");
}

}  // namespace
}  // namespace quorvel
