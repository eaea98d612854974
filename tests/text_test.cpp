// Text items without a display: their stored form, their lines and bounds, picking, erasing, the
// change log, and typing into a box with the text and select tools.
#include "TestItems.h"
#include "TestSupport.h"
#include "core/board/BoardInteraction.h"
#include "core/geom/TextLayout.h"
#include "core/model/DocumentController.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Core alone measures with its estimate: 0.55 of the height a character.
constexpr double kChar = 0.55;

ItemPtr textItem(std::string text, double x, double y, double size = 48, std::optional<double> w = std::nullopt) {
    auto item = std::make_shared<Item>();
    item->id = newId();
    item->kind = ItemKind::text;
    item->color = "#e5484d";
    item->size = size;
    item->x = x;
    item->y = y;
    item->w = w;
    item->text = std::move(text);
    return item;
}

DocumentPtr docWith(const ItemList& items) {
    auto doc = std::make_shared<BoardDocument>();
    auto page = std::make_shared<Page>(*newPage());
    page->items = std::make_shared<const ItemList>(items);
    doc->pages = {page};
    return doc;
}

TEST(TextItem, IsWrittenWithItsFieldsAndReadBackWithNewLinesAndQuotesKept) {
    auto item = std::make_shared<Item>(*textItem("Leaves need \"light\"\nand water · 水", 120.5, 80, 48, 300));
    item->id = "t1";
    const std::string text = writeDocument(*docWith({item}));
    EXPECT_NE(text.find(R"({"id":"t1","kind":"text","color":"#e5484d","size":48,"x":120.5,"y":80,"w":300,"text":"Leaves need \"light\"\nand water · 水"})"),
              std::string::npos)
        << text;
    const DocumentPtr back = acceptStoredDocument(text);
    ASSERT_NE(back, nullptr);
    const Item& read = *back->pages[0]->items->at(0);
    EXPECT_EQ(read.kind, ItemKind::text);
    EXPECT_EQ(read.text, item->text);
    EXPECT_EQ(read.x, 120.5);
    EXPECT_EQ(read.w, 300);
    EXPECT_TRUE(read.extra.empty());
    EXPECT_EQ(writeDocument(*back), text);
}

TEST(TextItem, AKindThisVersionDoesNotKnowIsWrittenBackAsItCame) {
    // What a version without text items does with one: the same as with any kind it does not know.
    const std::string stored =
        R"({"version":1,"theme":"light","current":0,"pages":[{"id":"n1","background":"plain","items":[)"
        R"({"id":"s1","kind":"sticker","color":"ink","size":48,"x":10,"y":20,"text":"Hi\nthere","w":200,"font":{"b":1}}]}]})";
    const DocumentPtr doc = acceptStoredDocument(stored);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->pages[0]->items->at(0)->kind, ItemKind::unknown);
    const DocumentPtr again = acceptStoredDocument(writeDocument(*doc));
    ASSERT_NE(again, nullptr);
    // Every key and value as it came (key order carries no meaning).
    EXPECT_EQ(writeDocument(*again),
              R"({"version":1,"theme":"light","current":0,"pages":[{"id":"n1","background":"plain","items":[)"
              R"({"id":"s1","kind":"sticker","color":"ink","size":48,"x":10,"y":20,"w":200,"text":"Hi\nthere","font":{"b":1}}]}]})");
}

TEST(TextItem, LinesGrowTheBoxUnlessAWidthWrapsThem) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<double> w;
        std::vector<std::string> lines;
        double width;  ///< in characters of the estimate, or the width given
    };
    const Case cases[] = {
        {"one line", "Leaves", {}, {"Leaves"}, 6},
        {"new lines kept, the longest sets the width", "ab\nabcdef\n", {}, {"ab", "abcdef", ""}, 6},
        {"never wrapped without a width", "the quick brown fox", {}, {"the quick brown fox"}, 19},
        {"wrapped at spaces within the width", "the quick brown fox", 10 * kChar * 48, {"the quick", "brown fox"}, 10},
        {"a word wider than the width stands alone", "a extraordinary b", 5 * kChar * 48, {"a", "extraordinary", "b"}, 13},
    };
    for (const Case& c : cases) {
        const ItemPtr item = textItem(c.text, 100, 50, 48, c.w);
        const TextLayout layout = layoutText(*item);
        std::vector<std::string> lines;
        for (const TextLine& line : layout.lines) lines.push_back(c.text.substr(line.begin, line.end - line.begin));
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_NEAR(layout.width, std::max(c.width * kChar * 48, c.w.value_or(0)), 1e-9) << c.name;
        const Bounds b = computeItemBounds(*item);
        const double overhang = 48 * kTextOverhang;
        EXPECT_NEAR(b.minX, 100 - overhang, 1e-9) << c.name;
        EXPECT_NEAR(b.maxY, 50 + 48 * kTextLineHeight * static_cast<double>(c.lines.size()) + overhang, 1e-9) << c.name;
        EXPECT_NEAR(b.maxX, 100 + layout.width + overhang, 1e-9) << c.name;
    }
    const ItemPtr moved = translateItem(*textItem("x", 10, 10), 0.26, -0.04);
    EXPECT_EQ(moved->x, 10.3);
    EXPECT_EQ(moved->y, 10);
}

TEST(TextItem, IsPickedInItsBoxButNotWhereALaterEraseStrokeRubbedItOut) {
    BoundsCache bounds;
    PickCaches picks(bounds);
    const ItemPtr text = textItem("Photosynthesis", 100, 100);  // 369.6 wide, 60 high
    const ItemPtr rect = test::shapeItem("rect", {50, 130}, {700, 400});  // its top edge crosses the text
    EXPECT_EQ(pickItem({text}, 300, 120, 28, picks), text);
    EXPECT_EQ(pickItem({text}, 300, 300, 28, picks), nullptr);
    // On both their lines the smaller wins; rubbed out, the text is only a box there, and the rectangle's line wins.
    EXPECT_EQ(pickItem({text, rect}, 300, 130, 28, picks), text);
    const ItemPtr erase = test::strokeItem({{300, 130}}, "erase", 36);
    EXPECT_EQ(pickItem({text, erase, rect}, 300, 130, 28, picks), rect);
    EXPECT_EQ(pickItem({text, erase, rect}, 200, 130, 28, picks), text);  // away from the rubbed place
}

TEST(TextItem, GoesToTheChangeLogLikeInkAndAnEditIsARemovalAndAnAddition) {
    test::ScriptedBridge bridge;
    test::FakeScheduler timers;
    test::InlineExecutor inlineWork;
    DocumentStore store{bridge, timers, inlineWork, inlineWork, [](std::string_view) {}};
    DocumentController docs{store, [] { return 1'765'000'000'000.0; }};
    auto doc = std::make_shared<BoardDocument>(*docWith({}));
    doc->board = BoardLink{.key = "K", .classId = Json(7), .label = {}, .schoolName = {}, .extra = {}};
    docs.setLoadedDocument(doc);

    const ItemPtr text = textItem("Hi", 10, 10);
    docs.commitItems([&](const ItemListPtr&) { return std::make_shared<const ItemList>(ItemList{text}); });
    auto edited = std::make_shared<Item>(*text);
    edited->text = "Hi there";
    docs.commitItems([&](const ItemListPtr&) { return std::make_shared<const ItemList>(ItemList{edited}); });

    const InkLog& log = *currentPage(*docs.document())->log;
    ASSERT_EQ(log.size(), 2u);
    ASSERT_EQ(log[0]->add.size(), 1u);
    EXPECT_EQ(log[0]->add[0], text);
    EXPECT_EQ(log[1]->del, std::vector<std::string>{text->id});
    ASSERT_EQ(log[1]->add.size(), 1u);
    EXPECT_EQ(log[1]->add[0]->id, text->id);
    std::string uploaded;
    writeLogEvent(*log[1], uploaded);
    EXPECT_NE(uploaded.find(R"("kind":"text")"), std::string::npos) << uploaded;
    EXPECT_NE(uploaded.find(R"("text":"Hi there")"), std::string::npos) << uploaded;
}

// Typing -----------------------------------------------------------------------

struct Typing : ::testing::Test {
    BoundsCache bounds;
    PagePtr note = newPage();
    std::vector<ItemListPtr> commits;
    std::vector<bool> editing;
    BoardInteraction board{bounds, {}};

    Typing() {
        board.setCallbacks({[this](const ItemsChange& change) {
                                ItemListPtr next = change(note->items);
                                if (next == note->items) return;
                                auto page = std::make_shared<Page>(*note);
                                page->items = next;
                                note = page;
                                commits.push_back(next);
                                inputs();
                            },
                            [] {}, [] {}, [] {}});
        board.setOnTextEditing([this](bool on) { editing.push_back(on); });
        inputs("text");
    }
    void inputs(std::string tool = "", std::string color = "") {
        BoardInputs in = board.inputs();
        in.page = note;
        if (!tool.empty()) in.tool = *parseTool(tool);
        if (!color.empty()) in.color = color;
        board.setInputs(in);
    }
    void tap(double x, double y, double timeMs = 0) {
        PointerEvent e;
        e.id = 1;
        e.surface = {x, y};
        e.timeMs = timeMs;
        board.pointerDown(e);
        board.pointerUp(e);
    }
    const ItemList& items() const { return *note->items; }
};

TEST_F(Typing, ATapPlacesABoxAndEndingItCommitsOneTextItem) {
    tap(400, 300);
    ASSERT_TRUE(board.editingText());
    EXPECT_EQ(editing, std::vector<bool>{true});
    board.typeText("Leaves");
    board.textKey(TextKey::newLine);
    board.typeText("and wa\x01ter");  // a control character types nothing
    board.textKey(TextKey::backspace);
    EXPECT_TRUE(commits.empty());
    ASSERT_EQ(board.liveItems().size(), 1u);
    board.endTextEdit();
    ASSERT_EQ(commits.size(), 1u);
    ASSERT_EQ(items().size(), 1u);
    const Item& text = *items()[0];
    EXPECT_EQ(text.kind, ItemKind::text);
    EXPECT_EQ(text.text, "Leaves\nand wate");
    EXPECT_EQ(text.size, 48);  // the middle size button
    EXPECT_EQ(text.color, "ink");
    EXPECT_EQ(text.x, 400);
    EXPECT_EQ(text.y, 300 - 48 * kTextLineHeight / 2);  // the tap is the middle of the first line
    EXPECT_EQ(editing, (std::vector<bool>{true, false}));
    EXPECT_TRUE(board.liveItems().empty());
}

TEST_F(Typing, WhatTheInputMethodComposesShowsAtTheCaretUntilItIsTyped) {
    tap(400, 300);
    board.typeText("ab");
    board.textKey(TextKey::left);
    board.composeText("xy");
    ASSERT_EQ(board.liveItems().size(), 1u);
    EXPECT_EQ(board.liveItems()[0]->text, "axyb");
    EXPECT_EQ(board.textAroundCaret(), std::make_pair(std::string("ab"), size_t{1}));
    board.typeText("X");
    EXPECT_EQ(board.liveItems()[0]->text, "aXb");
    board.composeText("q");
    board.endTextEdit();  // composing is not typing
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0]->text, "aXb");
}

TEST_F(Typing, ABoxEndsByATapElsewhereOrAnotherToolAndAnEmptyOneLeavesNothing) {
    tap(400, 300);
    board.typeText("one");
    tap(420, 310);  // inside the box: the caret moves
    EXPECT_TRUE(board.editingText());
    tap(900, 700);  // elsewhere: ends it, and places nothing new
    EXPECT_FALSE(board.editingText());
    EXPECT_EQ(commits.size(), 1u);

    tap(400, 600);
    board.typeText(" \n ");
    inputs("pen");
    EXPECT_FALSE(board.editingText());
    EXPECT_EQ(commits.size(), 1u);
    EXPECT_EQ(items().size(), 1u);
}

TEST_F(Typing, TheTextToolsTapOnATextEditsItAndElsewherePlacesANewBox) {
    tap(400, 300);
    board.typeText("Leaf");
    board.endTextEdit();
    const ItemPtr first = items()[0];
    tap(420, 300);  // on it
    ASSERT_TRUE(board.editingText());
    EXPECT_TRUE(board.hiddenIds().contains(first->id));
    board.typeText("y");
    board.endTextEdit();
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0]->id, first->id);
    EXPECT_EQ(items()[0]->text, "Leafy");
    tap(420, 500);  // below it
    board.typeText("Stem");
    board.endTextEdit();
    EXPECT_EQ(items().size(), 2u);
}

TEST_F(Typing, ADoubleTapWithTheSelectToolEditsInPlaceUnderTheSameId) {
    tap(400, 300);
    board.typeText("Leaf");
    board.endTextEdit();
    const ItemPtr before = items()[0];
    inputs("select");
    tap(410, 300, 1000);
    EXPECT_FALSE(board.editingText());
    EXPECT_TRUE(board.selection().has_value());
    tap(410, 300, 1000 + kDoubleTapMs + 1);  // too slow: only selects again
    EXPECT_FALSE(board.editingText());
    tap(410, 300, 1000 + kDoubleTapMs + 200);
    ASSERT_TRUE(board.editingText());
    EXPECT_TRUE(board.hiddenIds().contains(before->id));
    board.textKey(TextKey::end);
    board.typeText("y");
    board.endTextEdit();
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0]->id, before->id);
    EXPECT_NE(items()[0], before);
    EXPECT_EQ(items()[0]->text, "Leafy");

    // Enter on the selection does the same; an edit that ends unchanged commits nothing.
    tap(410, 300, 5000);
    ASSERT_TRUE(board.editSelectedText());
    const size_t count = commits.size();
    board.endTextEdit();
    EXPECT_EQ(commits.size(), count);
}

TEST_F(Typing, TheSelectionsHandlesScaleTheTextAndSetTheWidthItWrapsAt) {
    tap(400, 300);
    board.typeText("Leaves need light");
    board.endTextEdit();
    inputs("select");
    tap(410, 300, 0);
    const auto box = board.textHandlesBox();
    ASSERT_TRUE(box.has_value());
    const ItemPtr before = items()[0];
    const double width = layoutText(*before).width;
    auto drag = [&](Point from, double dx) {
        PointerEvent e;
        e.id = 2;
        e.surface = from;
        board.pointerDown(e);
        e.surface = {from[0] + dx, from[1]};
        board.pointerMove(e);
        board.pointerUp(e);
    };
    drag({box->x + box->w, box->y + box->h}, width / 2);  // the corner: half as large again
    EXPECT_NEAR(*items()[0]->size, 72, 0.1);
    EXPECT_FALSE(items()[0]->w.has_value());
    EXPECT_EQ(items()[0]->id, before->id);

    const auto larger = board.textHandlesBox();
    drag({larger->x + larger->w, larger->y + larger->h / 2}, -layoutText(*items()[0]).width / 2);  // the side: wraps it
    ASSERT_TRUE(items()[0]->w.has_value());
    EXPECT_GT(layoutText(*items()[0]).lines.size(), 1u);
    EXPECT_EQ(commits.size(), 3u);
}

}  // namespace
}  // namespace quorvel
