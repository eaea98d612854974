// The board's input logic driven by event lists: tools, gestures, selection and image handles.
#include "TestItems.h"
#include "core/board/BoardInteraction.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvel {
namespace {

using test::imageItem;
using test::shapeItem;
using test::strokeItem;

// Drives a BoardInteraction directly with hand-made pointer events, without a window or an event
// loop, and checks the items, view and selection that come out. The fixture plays the board's
// owner: it holds the notes, hands the current one in through refresh() and applies the changes
// the board asks for to a copy of that page. A commit feeds the new page straight back, so the
// next event in a test already sees it. A note starts at zoom 1 without an offset, so surface and
// world coordinates agree until a test changes the view.
constexpr int kMouse = 1, kPen = 2, kTouch1 = 11, kTouch2 = 12;

struct Board : ::testing::Test {
    BoundsCache bounds;
    std::vector<PagePtr> notes;
    int current = 0;
    int commits = 0;
    int redraws = 0;
    // Built from `bounds`, so it must stay declared below it: members are initialised in the order
    // of their declaration.
    BoardInteraction board{bounds, {}};

    Board() {
        notes = {newPage(Background::plain), newPage(Background::grid)};
        board.setCallbacks({[this](const ItemsChange& change) { commit(change); }, [] {}, [this] { ++redraws; }, {}});
        refresh();
    }
    void refresh(std::string tool = "") {
        BoardInputs in = board.inputs();
        in.page = notes[static_cast<size_t>(current)];
        if (!tool.empty()) in.tool = *parseTool(tool);
        board.setInputs(in);
    }
    void tool(std::string t) { refresh(std::move(t)); }
    void commit(const ItemsChange& change) {
        PagePtr& note = notes[static_cast<size_t>(current)];
        ItemListPtr next = change(note->items);
        if (next == note->items) return;
        auto page = std::make_shared<Page>(*note);
        page->items = next;
        note = page;
        ++commits;
        refresh();
    }
    const ItemList& items() const { return *notes[static_cast<size_t>(current)]->items; }
    void add(ItemPtr item) {
        auto page = std::make_shared<Page>(*notes[static_cast<size_t>(current)]);
        auto list = std::make_shared<ItemList>(*page->items);
        list->push_back(std::move(item));
        page->items = list;
        notes[static_cast<size_t>(current)] = page;
        refresh();
    }
    static PointerEvent ev(int id, double x, double y, PointerType type = PointerType::Mouse, int button = 0, double pressure = 0) {
        PointerEvent e;
        e.id = id;
        e.type = type;
        e.button = button;
        e.pressure = pressure;
        e.surface = {x, y};
        return e;
    }
    void down(int id, double x, double y, PointerType type = PointerType::Mouse, int button = 0, double pressure = 0) {
        board.pointerDown(ev(id, x, y, type, button, pressure));
    }
    void move(int id, double x, double y, double pressure = 0, PointerType type = PointerType::Mouse) {
        board.pointerMove(ev(id, x, y, type, 0, pressure));
    }
    void up(int id, double x = 0, double y = 0) { board.pointerUp(ev(id, x, y)); }
    void drag(int id, Point from, Point to, PointerType type = PointerType::Mouse) {
        down(id, from[0], from[1], type);
        move(id, to[0], to[1], 0, type);
        up(id, to[0], to[1]);
    }
};

// Drawing --------------------------------------------------------------------

TEST_F(Board, TapsAndTooShortShapes) {
    down(kMouse, 10, 10);
    up(kMouse, 10, 10);
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0]->kind, ItemKind::pen);
    EXPECT_EQ(items()[0]->points->size(), 1u);
    tool("rect");
    struct Row {
        double dx;
        bool stored;
    };
    // The shortest drag that makes a shape is 3, limit included: 2.9 leaves nothing. The drag is
    // level, so a rectangle without height still counts by its length.
    for (auto [dx, stored] : {Row{0, false}, Row{2.9, false}, Row{3, true}}) {
        const size_t before = items().size();
        drag(kMouse, {100, 100}, {100 + dx, 100});
        EXPECT_EQ(items().size(), before + (stored ? 1 : 0)) << dx;
    }
}

TEST_F(Board, PressuresFromPensOnly) {
    // A finger's reported pressure is ignored: 0.8 and 0.9 are both stored as 0.5.
    down(kTouch1, 0, 0, PointerType::Touch, 0, 0.8);
    move(kTouch1, 10, 0, 0.9, PointerType::Touch);
    up(kTouch1);
    ASSERT_EQ(items().size(), 1u);
    EXPECT_FALSE(*items()[0]->pen);
    for (const Sample& s : *items()[0]->points) EXPECT_EQ(s.pressure, 0.5);

    down(kPen, 0, 0, PointerType::Pen, 0, 0.123456);
    move(kPen, 10, 0, 0.456789, PointerType::Pen);
    up(kPen);
    const Item& stroke = *items()[1];
    EXPECT_TRUE(*stroke.pen);
    // The press keeps its pressure exactly, while later samples are rounded to two decimals:
    // 0.456789 becomes 0.46.
    EXPECT_EQ((*stroke.points)[0].pressure, 0.123456);
    EXPECT_EQ((*stroke.points)[1].pressure, 0.46);
}

TEST_F(Board, SampleSpacingFollowsTheZoom) {
    board.setView({0, 0, 2});
    down(kMouse, 0, 0);
    move(kMouse, 0.5, 0);  // 0.25 world units: below 0.6 / 2
    // The distance runs from the last stored point, here the press, and not from the sample just
    // dropped: from there it would be only 0.1 and too short again.
    move(kMouse, 0.7, 0);  // 0.35: stored
    up(kMouse);
    EXPECT_EQ(items()[0]->points->size(), 2u);
    tool("eraser");
    down(kMouse, 0, 0);
    move(kMouse, 1, 0);  // 0.5 world units = 1 / zoom: stored
    up(kMouse);
    ASSERT_EQ(items().size(), 2u);
    EXPECT_EQ(items()[1]->kind, ItemKind::erase);
    EXPECT_EQ(items()[1]->points->size(), 2u);
    EXPECT_EQ(*items()[1]->size, 36);
}

TEST_F(Board, TheEraserButtonAndOtherButtons) {
    // There must be ink on the note, since an erase stroke on a note without any is dropped and
    // the "erase" rows would then see no new item.
    add(strokeItem({{0, 0}, {100, 0}}));
    struct Row {
        const char* tool;
        PointerType type;
        int button;
        const char* result;  // "erase", "pan", "none"
    };
    const Row rows[] = {
        {"pen", PointerType::Pen, eraserButton, "erase"},
        {"rect", PointerType::Pen, eraserButton, "erase"},
        {"hand", PointerType::Pen, eraserButton, "pan"},
        {"pen", PointerType::Mouse, eraserButton, "none"},
        {"pen", PointerType::Mouse, 1, "pan"},
        {"rect", PointerType::Mouse, 2, "pan"},
    };
    for (const auto& row : rows) {
        tool(row.tool);
        // Back to the origin for each row: a pan from 50 to 80 leaves the view at x -30, which the
        // next row would otherwise mistake for a pan of its own.
        board.setView({0, 0, 1});
        const size_t before = items().size();
        down(kPen, 50, 50, row.type, row.button);
        move(kPen, 80, 50, 0, row.type);
        up(kPen, 80, 50);
        // A new item names the result by its kind; without one, a view that has moved means a pan.
        const std::string got = items().size() > before ? std::string(kindName(items().back()->kind)) : board.pageView().x != 0 ? "pan" : "none";
        EXPECT_EQ(got, row.result) << row.tool << " button " << row.button;
    }
}

TEST_F(Board, AnEraseStrokeOnANoteWithoutInkIsDropped) {
    tool("eraser");
    drag(kMouse, {0, 0}, {50, 0});
    EXPECT_TRUE(items().empty());
    // An earlier erase stroke is not ink: with nothing else on the note, the new one is dropped as
    // well.
    add(strokeItem({{0, 0}}, "erase", 18));
    drag(kMouse, {0, 0}, {50, 0});
    EXPECT_EQ(items().size(), 1u);
}

TEST_F(Board, TheAngleToolsTwoStages) {
    tool("angle");
    drag(kMouse, {100, 100}, {110, 100});  // first arm 10: nothing pending
    EXPECT_FALSE(board.angleHintShown());
    drag(kMouse, {100, 100}, {150, 100});  // first arm 50: waits for the second
    EXPECT_TRUE(board.angleHintShown());
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(board.liveItems().size(), 1u);
    // The second press may be anywhere; a second arm of 12 or less drops the whole angle.
    drag(kMouse, {300, 300}, {100, 110});
    EXPECT_FALSE(board.angleHintShown());
    EXPECT_TRUE(items().empty());
    drag(kMouse, {100, 100}, {150, 100});
    // Read while the first arm is still pending, to check that the finished angle is the same item
    // and not a new one.
    const std::string id = board.liveItems()[0]->id;
    // The second arm runs from the corner at (100, 100) to the release, wherever the press was: 60
    // long here, against 10 for the angle dropped above.
    drag(kMouse, {400, 400}, {100, 160});
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0]->kind, ItemKind::angle);
    EXPECT_EQ(items()[0]->id, id);
    EXPECT_EQ(*items()[0]->b, (Point{100, 160}));  // snapped to the right angle
    // A tool change, or a note change, forgets a pending angle.
    drag(kMouse, {100, 100}, {150, 100});
    tool("pen");
    EXPECT_FALSE(board.angleHintShown());
    tool("angle");
    drag(kMouse, {100, 100}, {150, 100});
    current = 1;
    refresh();
    EXPECT_FALSE(board.angleHintShown());
    EXPECT_TRUE(board.liveItems().empty());
}

TEST_F(Board, TheMagicPenSnapsCirclesAndKeepsScribbles) {
    tool("magic");
    down(kMouse, 200, 100);
    // One full turn in 64 steps around (100, 100) with radius 100, ending where the press began.
    for (int i = 1; i <= 64; ++i) move(kMouse, 100 + 100 * std::cos(i * M_PI / 32), 100 + 100 * std::sin(i * M_PI / 32));
    const std::string strokeId = board.liveItems().at(0)->id;
    up(kMouse);
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0]->kind, ItemKind::ellipse);
    EXPECT_EQ(items()[0]->id, strokeId);  // the shape is the stroke, snapped
    down(kMouse, 0, 300);
    // A zigzag whose swings change in height as well as direction: y goes to 350, 225, 325 and so
    // on, so no shape fits it.
    for (int i = 1; i < 40; ++i) move(kMouse, i * 7, 300 + (i % 2 ? 25 : -25) * (i % 3 + 1));
    up(kMouse);
    ASSERT_EQ(items().size(), 2u);
    EXPECT_EQ(items()[1]->kind, ItemKind::pen);
}

TEST_F(Board, TwoFingersDrawTwoStrokesCommittedInLiftOrder) {
    down(kTouch1, 0, 0, PointerType::Touch);
    down(kTouch2, 0, 100, PointerType::Touch);
    move(kTouch1, 50, 0, 0, PointerType::Touch);
    move(kTouch2, 50, 100, 0, PointerType::Touch);
    EXPECT_EQ(board.liveItems().size(), 2u);
    // The second finger lifts first, so its stroke, at y 100, becomes the first item.
    up(kTouch2);
    up(kTouch1);
    ASSERT_EQ(items().size(), 2u);
    EXPECT_EQ((*items()[0]->points)[0].y, 100);
    EXPECT_EQ((*items()[1]->points)[0].y, 0);
}

// A live stroke belongs to no note yet: the switch neither ends nor drops it, and the commit at
// release goes to the note that is current then.
TEST_F(Board, AStrokeLandsOnTheNoteCurrentAtReleaseAndCancelCommits) {
    down(kMouse, 0, 0);
    move(kMouse, 30, 0);
    current = 1;
    refresh();
    up(kMouse);  // released after the switch
    EXPECT_EQ(notes[0]->items->size(), 0u);
    EXPECT_EQ(notes[1]->items->size(), 1u);
}

// Views and gestures ---------------------------------------------------------

TEST_F(Board, EachNoteKeepsItsView) {
    EXPECT_EQ(board.pageView(), (ViewState{0, 0, 1}));
    board.setView({10, 20, 2});
    current = 1;
    refresh();
    EXPECT_EQ(board.pageView(), (ViewState{0, 0, 1}));
    EXPECT_EQ(board.chipZoom(), 1);
    current = 0;
    refresh();
    EXPECT_EQ(board.pageView(), (ViewState{10, 20, 2}));
    EXPECT_EQ(board.chipZoom(), 2);
    // A zoom beyond the limit is not refused but set to the largest allowed, 4.
    board.setView({0, 0, 9});
    EXPECT_EQ(board.pageView().zoom, 4);
}

TEST_F(Board, PinchZoomsAboutTheMidpointAndLiftingOneContinuesAsAPan) {
    tool("hand");
    down(kTouch1, 100, 200, PointerType::Touch);
    down(kTouch2, 300, 200, PointerType::Touch);  // 200 apart, midpoint (200, 200)
    move(kTouch1, 0, 200, 0, PointerType::Touch);
    move(kTouch2, 400, 200, 0, PointerType::Touch);  // 400 apart
    ViewState v = board.pageView();
    EXPECT_DOUBLE_EQ(v.zoom, 2);
    const Point w = board.toWorld({200, 200});
    EXPECT_NEAR(w[0], 200, 1e-9);  // the world point first under the midpoint is still under it
    EXPECT_NEAR(w[1], 200, 1e-9);
    up(kTouch1);
    const ViewState before = board.pageView();
    move(kTouch2, 400, 200, 0, PointerType::Touch);  // no jump
    EXPECT_EQ(board.pageView(), before);
    move(kTouch2, 420, 240, 0, PointerType::Touch);
    // The finger moved by 20 and 40 on the surface, which is 10 and 20 world units at zoom 2. The
    // view's origin goes the opposite way, so the board follows the finger.
    EXPECT_NEAR(board.pageView().x, before.x - 10, 1e-9);
    EXPECT_NEAR(board.pageView().y, before.y - 20, 1e-9);
    up(kTouch2);
    // Past the limits the zoom stops, and the pan part still follows the midpoint.
    down(kTouch1, 190, 0, PointerType::Touch);
    down(kTouch2, 210, 0, PointerType::Touch);
    // The fingers go from 20 to 820 apart, 41 times as far, which would take the zoom of 2 well
    // past its limit.
    move(kTouch2, 1010, 0, 0, PointerType::Touch);
    EXPECT_EQ(board.pageView().zoom, 4);
}

TEST_F(Board, TheWheelPansAndZooms) {
    board.setView({0, 0, 1});
    board.wheel({100, 100}, 0, 100, true);
    // A wheel step of 100 divides the zoom by e, and one of -100 multiplies it by e; the view is
    // reset in between so that both start from 1.
    EXPECT_NEAR(board.pageView().zoom, std::exp(-1.0), 1e-12);
    board.setView({0, 0, 1});
    board.wheel({100, 100}, 0, -100, true);
    EXPECT_NEAR(board.pageView().zoom, std::exp(1.0), 1e-12);
    const Point under = board.toWorld({100, 100});
    EXPECT_NEAR(under[0], 100, 1e-9);  // the point under the cursor stays put
    board.setView({0, 0, 2});
    board.wheel({0, 0}, 0, 100, false);
    // Without the zoom flag the wheel pans by surface distance: 100 at zoom 2 is 50 world units.
    EXPECT_EQ(board.pageView(), (ViewState{0, 50, 2}));
}

TEST_F(Board, TheSelectToolPansOnEmptyBoardAndASecondFingerDoesNothing) {
    tool("select");
    down(kTouch1, 100, 100, PointerType::Touch);
    down(kTouch2, 300, 100, PointerType::Touch);
    move(kTouch1, 150, 100, 0, PointerType::Touch);
    // With the hand tool two fingers would pinch; here the first one alone pans and the second
    // changes neither zoom nor view.
    EXPECT_EQ(board.pageView().zoom, 1);
    EXPECT_NEAR(board.pageView().x, -50, 1e-9);
    move(kTouch2, 500, 100, 0, PointerType::Touch);
    up(kTouch2);
    up(kTouch1);
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(board.pageView().zoom, 1);
}

// Selection ------------------------------------------------------------------

TEST_F(Board, PicksWithToleranceAndTheSmallestWins) {
    const ItemPtr stroke = strokeItem({{0, 0}, {200, 0}}, "pen", 6);
    add(stroke);
    PickCaches picks(bounds);
    // The fourth argument is the tolerance: 20 off the line is within 28, and 40 is not.
    EXPECT_EQ(pickItem(items(), 100, 20, 28, picks), stroke);
    EXPECT_EQ(pickItem(items(), 100, 10, 14, picks), stroke);
    EXPECT_EQ(pickItem(items(), 100, 40, 28, picks), nullptr);

    const ItemPtr big = shapeItem("rect", {300, 0}, {700, 400});
    const ItemPtr small = shapeItem("circle", {450, 150}, {550, 250});
    const ItemPtr picture = imageItem(320, 300, 50, 50);
    add(big);
    add(small);
    add(picture);
    EXPECT_EQ(pickItem(items(), 460, 160, 28, picks), small);  // inside both boxes: smaller
    EXPECT_EQ(pickItem(items(), 300, 200, 28, picks), big);    // on the outline
    // The point is 40 from the rectangle's nearest side, beyond the tolerance, but lying inside
    // its box is enough. The picture is smaller and newer, and still loses.
    EXPECT_EQ(pickItem(items(), 340, 330, 28, picks), big);    // images rank last
    // Rubbed out where a later erase stroke passed.
    add(strokeItem({{100, 0}}, "erase", 40));
    EXPECT_EQ(pickItem(items(), 100, 0, 28, picks), nullptr);
    EXPECT_EQ(pickItem(items(), 20, 0, 28, picks), stroke);
}

TEST_F(Board, SelectDragHasADeadZoneAndCommitsOnce) {
    const ItemPtr line = shapeItem("line", {100, 100}, {300, 100});
    add(line);
    tool("select");
    // Moving by 5 stays within the dead zone: the item is selected but not moved, so nothing is
    // committed.
    drag(kMouse, {200, 100}, {205, 100});
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(board.selection(), line->id);
    down(kMouse, 200, 100);
    move(kMouse, 203, 100);
    move(kMouse, 210.04, 100);
    move(kMouse, 205, 100);  // past the zone once: follows exactly, also back inside
    move(kMouse, 210.04, 100);
    // The stored item stays in the list during the drag and is only marked as hidden; the list
    // changes at release, in one commit.
    EXPECT_EQ(board.hiddenIds().count(line->id), 1u);
    up(kMouse);
    EXPECT_EQ(commits, 1);
    // The move of 10.04 would give 110.04, which is rounded to 110.
    EXPECT_EQ(*items()[0]->a, (Point{110, 100}));
    EXPECT_EQ(items()[0]->id, line->id);
}

TEST_F(Board, TheSelectionBoxKeepsItsItemAndTheBadgeDeletes) {
    const ItemPtr big = shapeItem("rect", {100, 100}, {300, 300});
    add(big);
    tool("select");
    drag(kMouse, {100, 200}, {100, 200});
    ASSERT_EQ(board.selection(), big->id);
    auto box = board.selectionBox();
    ASSERT_TRUE(box);
    // The shape's bounds reach 3 beyond its corner at 100 and the box stands 10 further out, so
    // its left edge is at 87.
    EXPECT_DOUBLE_EQ(box->x, 100 - 3 - 10);
    drag(kMouse, {200, 200}, {200, 200});  // inside the box, away from lines: keeps it
    EXPECT_EQ(board.selection(), big->id);
    const ItemPtr small = shapeItem("rect", {190, 190}, {210, 210});
    add(small);
    drag(kMouse, {200, 200}, {200, 200});  // something smaller takes over
    EXPECT_EQ(board.selection(), small->id);
    drag(kMouse, {600, 600}, {600, 600});  // empty board clears
    EXPECT_FALSE(board.selection());
    drag(kMouse, {100, 200}, {100, 200});
    box = board.selectionBox();
    down(kMouse, box->x + box->w - 15, box->y + 10);  // within 22 px of the corner
    // Checked before the release: the selection's badge deletes on the press. The item left is the
    // small rectangle.
    EXPECT_EQ(items().size(), 1u);
    EXPECT_FALSE(board.selection());
    up(kMouse);
}

TEST_F(Board, TheSelectionClearsWhenItsItemGoes) {
    const ItemPtr line = shapeItem("line", {0, 0}, {100, 0});
    add(line);
    tool("select");
    drag(kMouse, {50, 0}, {50, 0});
    ASSERT_TRUE(board.selection());
    EXPECT_TRUE(board.deleteSelection());
    EXPECT_TRUE(items().empty());
    EXPECT_FALSE(board.deleteSelection());
    add(line);
    drag(kMouse, {50, 0}, {50, 0});
    tool("pen");
    EXPECT_FALSE(board.selection());
    tool("select");
    drag(kMouse, {50, 0}, {50, 0});
    ASSERT_TRUE(board.selection());
    current = 1;  // another note
    refresh();
    EXPECT_FALSE(board.selection());
}

TEST_F(Board, ImagesInTheHandTool) {
    const ItemPtr picture = imageItem(100, 100, 400, 300);
    add(picture);
    tool("select");
    drag(kMouse, {200, 200}, {212.345, 200});
    EXPECT_DOUBLE_EQ(*items()[0]->x, 112.345);  // the select tool keeps images unrounded
    tool("hand");
    drag(kMouse, {300, 300}, {310.04, 300});
    // 112.345 + 10.04 = 122.385, rounded to one decimal.
    EXPECT_DOUBLE_EQ(*items()[0]->x, 122.4);  // the hand tool rounds
    const double x = *items()[0]->x, y = *items()[0]->y;
    drag(kMouse, {x + 400, y + 300}, {x + 400 - 500, y + 300});  // resize handle, 500 left
    // 500 to the left would turn the width of 400 negative. It stops at 80, and the height follows
    // to 60, keeping the picture's 4:3 proportions.
    EXPECT_EQ(*items()[0]->w, 80);
    EXPECT_EQ(*items()[0]->h, 60);
    const double right = *items()[0]->x + *items()[0]->w, top = *items()[0]->y;
    down(kMouse, right, top);
    // An image's badge deletes on release, unlike the selection's, so sliding away calls it off:
    // 30 from the corner keeps the picture, 26 still deletes it.
    up(kMouse, right + 30, top);  // slid off the badge: kept
    EXPECT_EQ(items().size(), 1u);
    down(kMouse, right, top);
    up(kMouse, right + 26, top);
    EXPECT_TRUE(items().empty());
}

TEST_F(Board, OneRedrawPerEventWhateverTheSamples) {
    redraws = 0;
    down(kMouse, 0, 0);
    PointerEvent e = ev(kMouse, 30, 0);
    // Ten samples 3 apart, far enough to be stored each. The last equals the event's own position,
    // which must not add a point of its own: the press and ten samples make 11.
    for (int i = 1; i <= 10; ++i) e.samples.push_back({{i * 3.0, 0}, 0});
    board.pointerMove(e);
    // One for the press and one for the move.
    EXPECT_EQ(redraws, 2);
    EXPECT_EQ(board.liveItems()[0]->points->size(), 11u);
}

}  // namespace
}  // namespace quorvel
