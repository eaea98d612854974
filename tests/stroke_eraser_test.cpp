// The stroke eraser: what one gesture takes off a note, picked by the items' own lines, in one undo step logged on a linked board.
#include "ControllerParts.h"
#include "TestItems.h"
#include "TestSupport.h"
#include "core/board/BoardInteraction.h"
#include "core/model/DocumentController.h"

#include <gtest/gtest.h>

#include <set>

namespace quorvel {
namespace {

using test::imageItem;
using test::shapeItem;
using test::strokeItem;

struct StrokeEraser : ::testing::Test, test::ControllerParts {
    BoundsCache bounds;
    BoardInteraction board{bounds, {}};
    int commits = 0;

    /// A linked board whose one note holds `items`; the eraser (size 6: 36 units across) erases whole strokes.
    void start(ItemList items) {
        auto doc = std::make_shared<BoardDocument>();
        auto page = std::make_shared<Page>(*newPage(Background::plain));
        page->items = std::make_shared<const ItemList>(std::move(items));
        doc->pages.push_back(page);
        doc->board = BoardLink{.key = "K", .classId = Json(7), .label = {}, .schoolName = {}, .extra = {}};
        docs.setLoadedDocument(doc);
        board.setCallbacks({[this](const ItemsChange& change) {
                                ++commits;
                                docs.commitItems(change);
                                show();
                            },
                            {}, {}, {}});
        show();
    }
    void show() {
        BoardInputs in;
        in.page = currentPage(*docs.document());
        in.tool = Tool{ToolKind::eraser};
        in.size = 6;
        in.eraser = EraserMode::strokes;
        board.setInputs(in);
    }
    /// One gesture through `path` (surface points at the view (0, 0, 1): world points).
    void erase(const std::vector<Point>& path) {
        PointerEvent e;
        e.id = 1;
        e.surface = path.front();
        board.pointerDown(e);
        for (size_t i = 1; i < path.size(); ++i) {
            e.surface = path[i];
            board.pointerMove(e);
        }
        board.pointerUp(e);
    }
    std::set<std::string> left() const {
        std::set<std::string> ids;
        for (const auto& i : *currentPage(*docs.document())->items) ids.insert(i->id);
        return ids;
    }
};

ItemPtr named(ItemPtr item, std::string id) {
    auto copy = std::make_shared<Item>(*item);
    copy->id = std::move(id);
    return copy;
}

TEST_F(StrokeEraser, TakesAwayWhatItsPathTouchesWhereTheInkIs) {
    // A pen stroke of size 6 along y = 100; the eraser's rim is 18 from its centre, the ink 3 from the stroke's line.
    const ItemPtr across = named(strokeItem({{0, 100}, {400, 100}}), "across");
    const ItemPtr diagonal = named(strokeItem({{0, 0}, {300, 300}}), "diagonal");
    const ItemPtr rect = named(shapeItem("rect", {100, 100}, {300, 300}), "rect");
    const ItemPtr picture = named(imageItem(0, 0, 200, 200), "picture");
    const ItemPtr high = named(strokeItem({{0, 300}, {400, 300}}, "highlighter", 12), "high");
    const ItemPtr far = named(strokeItem({{600, 600}, {700, 700}}), "far");
    const ItemPtr cut = strokeItem({{200, 100}}, "erase", 80);  // an area eraser's dot over the stroke's middle
    struct Row {
        const char* name;
        ItemList items;
        std::vector<Point> path;
        std::set<std::string> removed;
    };
    const Row rows[] = {
        {"a stroke crossed", {across}, {{200, 0}, {200, 200}}, {"across"}},
        {"passing 20 from its line: the rim reaches the ink", {across}, {{0, 120}, {400, 120}}, {"across"}},
        {"passing 22 from its line: the ink is missed", {across}, {{0, 122}, {400, 122}}, {}},
        {"inside a diagonal stroke's box, away from its ink", {diagonal}, {{220, 40}, {280, 40}}, {}},
        {"a tap on a stroke", {across}, {{150, 110}}, {"across"}},
        {"a fast move: one long step still sweeps the stroke", {across}, {{-50, 0}, {450, 200}}, {"across"}},
        {"through a rectangle's inside: its lines are not touched", {rect}, {{200, 150}, {200, 250}}, {}},
        {"across a rectangle's side", {rect}, {{50, 200}, {150, 200}}, {"rect"}},
        {"a picture is never erased", {picture}, {{0, 100}, {200, 100}}, {}},
        {"over the stroke where an erase stroke took its ink away", {across, cut}, {{200, 0}, {200, 200}}, {}},
        {"over the stroke where its ink still shows", {across, cut}, {{100, 0}, {100, 200}}, {"across"}},
        {"several items in one gesture", {across, rect, picture, high, far}, {{250, 50}, {250, 350}, {20, 350}}, {"across", "rect", "high"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start(row.items);
        commits = 0;
        std::set<std::string> before;
        for (const auto& i : row.items) before.insert(i->id);
        erase(row.path);
        std::set<std::string> expected;
        for (const auto& id : before)
            if (!row.removed.contains(id)) expected.insert(id);
        EXPECT_EQ(left(), expected);
        EXPECT_EQ(commits, row.removed.empty() ? 0 : 1) << "one change a gesture, none when nothing was touched";
        EXPECT_EQ(docs.canUndo(), !row.removed.empty());
        const Page& note = *currentPage(*docs.document());
        if (row.removed.empty()) {
            EXPECT_FALSE(note.log && !note.log->empty()) << "nothing to log";
            continue;
        }
        ASSERT_TRUE(note.log && note.log->size() == 1) << "the linked board logs the removal";
        const InkLogEvent& event = *note.log->front();
        EXPECT_TRUE(event.add.empty());
        EXPECT_EQ(std::set<std::string>(event.del.begin(), event.del.end()), row.removed);
        EXPECT_TRUE(board.liveItems().empty()) << "no erase stroke is left behind";
    }
}

TEST_F(StrokeEraser, TouchedItemsLeaveTheBoardAtOnceAndComeBackWithUndo) {
    const ItemPtr a = named(strokeItem({{0, 100}, {400, 100}}), "a");
    const ItemPtr b = named(strokeItem({{0, 300}, {400, 300}}), "b");
    start({a, b});
    PointerEvent e;
    e.id = 1;
    e.surface = {200, 0};
    board.pointerDown(e);
    e.surface = {200, 200};
    board.pointerMove(e);
    EXPECT_EQ(board.hiddenIds(), (std::unordered_set<std::string>{"a"})) << "hidden while the eraser is down";
    EXPECT_TRUE(board.liveItems().empty()) << "it draws no erase stroke";
    ASSERT_EQ(board.eraserRings().size(), 1u);
    EXPECT_EQ(board.eraserRings()[0].size, 36);
    EXPECT_EQ(left(), (std::set<std::string>{"a", "b"})) << "nothing committed before the release";
    board.pointerUp(e);
    EXPECT_TRUE(board.hiddenIds().empty());
    EXPECT_EQ(left(), (std::set<std::string>{"b"}));
    docs.stepHistory(HistoryDirection::Undo);
    EXPECT_EQ(left(), (std::set<std::string>{"a", "b"}));
}

TEST_F(StrokeEraser, ErasingAreasStaysAnEraseStroke) {
    const ItemPtr a = named(strokeItem({{0, 100}, {400, 100}}), "a");
    start({a});
    BoardInputs in = board.inputs();
    in.eraser = EraserMode::areas;
    board.setInputs(in);
    erase({{200, 0}, {200, 200}});
    const ItemList& items = *currentPage(*docs.document())->items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->id, "a");
    EXPECT_EQ(items[1]->kind, ItemKind::erase);
}

}  // namespace
}  // namespace quorvel
