// Which pointers draw, pan or are ignored (pen only, a palm, the hand beside the pen), driven by
// event lists through the board's input logic, and the laser pointer's trails.
#include "TestItems.h"
#include "core/board/BoardInteraction.h"
#include "core/model/Tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

constexpr int kMouse = 1, kPen = 2, kFinger1 = 11, kFinger2 = 12;

enum class Phase { Down, Move, Up };

struct Step {
    Phase phase;
    int id;
    PointerType type;
    double x, y;
    double time;
    double contactMm = 0;
};

/// A board with one note of its own; counts commits and pen downs.
struct Desk {
    BoundsCache bounds;
    PagePtr note = newPage(Background::plain);
    int commits = 0;
    int pens = 0;
    BoardInteraction board{bounds, {}};

    Desk() {
        board.setCallbacks({[this](const ItemsChange& change) {
                                auto next = std::make_shared<Page>(*note);
                                next->items = change(note->items);
                                note = next;
                                ++commits;
                                push();
                            },
                            [] {}, [] {}, [this] { ++pens; }});
        push();
    }
    void push() {
        BoardInputs in = board.inputs();
        in.page = note;
        board.setInputs(in);
    }
    void set(Tool tool, bool penOnly) {
        BoardInputs in = board.inputs();
        in.tool = tool;
        in.penOnly = penOnly;
        board.setInputs(in);
    }
    void run(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            PointerEvent e;
            e.id = s.id;
            e.type = s.type;
            e.surface = {s.x, s.y};
            e.time = s.time;
            e.contactMm = s.contactMm;
            if (s.phase == Phase::Down) board.pointerDown(e);
            else if (s.phase == Phase::Move) board.pointerMove(e);
            else board.pointerUp(e);
        }
    }
};

struct Rules : ::testing::Test, Desk {};

/// A stroke from (x, y) 100 pixels to the right.
std::vector<Step> stroke(int id, PointerType type, double x, double y, double t, double contactMm = 0) {
    return {{Phase::Down, id, type, x, y, t, contactMm}, {Phase::Move, id, type, x + 50, y, t + 0.05, contactMm},
            {Phase::Move, id, type, x + 100, y, t + 0.1, contactMm}, {Phase::Up, id, type, x + 100, y, t + 0.15, contactMm}};
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Rules, WhichTouchesDraw) {
    const auto pen = PointerType::Pen, finger = PointerType::Touch;
    struct Row {
        const char* what;
        bool penOnly;
        std::vector<Step> steps;
        int strokes;
        bool moved;  // the view left (0, 0, 1)
    };
    // The pen goes down at 0 and lifts at 1.
    const std::vector<Step> penDown{{Phase::Down, kPen, pen, 100, 100, 0}, {Phase::Move, kPen, pen, 200, 100, 0.5}};
    const std::vector<Step> penUp{{Phase::Up, kPen, pen, 200, 100, 1}};
    const std::vector<Row> rows{
        {"a finger while the pen is down", false, penDown + stroke(kFinger1, finger, 100, 300, 0.2) + penUp, 1, false},
        {"a finger 0.4 s after the pen lifted", false, penDown + penUp + stroke(kFinger1, finger, 100, 300, 1.4), 1, false},
        {"a finger 0.6 s after the pen lifted", false, penDown + penUp + stroke(kFinger1, finger, 100, 300, 1.6), 2, false},
        {"a finger 0.4 s after the pen lifted, pen only", true, penDown + penUp + stroke(kFinger1, finger, 100, 300, 1.4), 1, false},
        {"a finger 0.6 s after the pen lifted, pen only", true, penDown + penUp + stroke(kFinger1, finger, 100, 300, 1.6), 1, true},
        {"a contact 40 mm across", false, stroke(kFinger1, finger, 100, 300, 0, 40), 0, false},
        {"a contact 40 mm across, pen only", true, stroke(kFinger1, finger, 100, 300, 0, 40), 0, false},
        {"a fingertip 12 mm across", false, stroke(kFinger1, finger, 100, 300, 0, 12), 1, false},
        {"a finger where the display reports no size", false, stroke(kFinger1, finger, 100, 300, 0, 0), 1, false},
        {"a finger, pen only, moves the board", true, stroke(kFinger1, finger, 100, 300, 0), 0, true},
        {"the mouse, pen only", true, stroke(kMouse, PointerType::Mouse, 100, 300, 0), 1, false},
        {"the pen, pen only", true, stroke(kPen, pen, 100, 300, 0), 1, false},
        {"the mouse while the pen is down", false, penDown + stroke(kMouse, PointerType::Mouse, 100, 300, 0.2) + penUp, 2, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Desk r;
        r.set(Tool{ToolKind::pen}, row.penOnly);
        r.run(row.steps);
        EXPECT_EQ(r.commits, row.strokes);
        const ViewState v = r.board.pageView();
        EXPECT_EQ(v.x != 0 || v.y != 0 || v.zoom != 1, row.moved);
    }
}

TEST_F(Rules, PenOnlyTwoFingersPinchInEveryToolAndOffTheyDrawSeveralAtOnce) {
    std::vector<Tool> tools;
    for (const ToolRow& row : kTools) tools.push_back(toolOf(row, ItemKind::rect));
    tools.push_back(shapeTool(ItemKind::angle));
    const auto finger = PointerType::Touch;
    const std::vector<Step> pinch{{Phase::Down, kFinger1, finger, 150, 100, 0}, {Phase::Down, kFinger2, finger, 250, 100, 0},
                                  {Phase::Move, kFinger1, finger, 100, 100, 0.1}, {Phase::Move, kFinger2, finger, 300, 100, 0.1}};
    const std::vector<Step> lift{{Phase::Up, kFinger1, finger, 100, 100, 0.2}, {Phase::Up, kFinger2, finger, 300, 100, 0.2}};
    for (const Tool& tool : tools) {
        SCOPED_TRACE(std::string(toolName(tool)));
        Desk r;
        r.set(tool, true);
        r.run(pinch);
        EXPECT_TRUE(r.board.pinching());
        EXPECT_TRUE(r.board.liveItems().empty());
        EXPECT_DOUBLE_EQ(r.board.pageView().zoom, 2);
        // The world point under the fingers' first midpoint (200, 100) stays under their midpoint.
        const Point w = r.board.toWorld({200, 100});
        EXPECT_NEAR(w[0], 200, 1e-9);
        EXPECT_NEAR(w[1], 100, 1e-9);
        r.run(lift);
        EXPECT_EQ(r.commits, 0);
        EXPECT_TRUE(r.board.laserShown(0.2).empty());
    }
    // Pen only off, the fingers draw: a stroke each, both live at once.
    for (const Tool& tool : {Tool{ToolKind::pen}, Tool{ToolKind::highlighter}, shapeTool(ItemKind::rect)}) {
        SCOPED_TRACE(std::string(toolName(tool)));
        Desk r;
        r.set(tool, false);
        r.run(pinch);
        EXPECT_FALSE(r.board.pinching());
        EXPECT_EQ(r.board.liveItems().size(), 2u);
        r.run(lift);
        EXPECT_EQ(r.commits, 2);
        EXPECT_DOUBLE_EQ(r.board.pageView().zoom, 1);
    }
}

TEST_F(Rules, EveryPenDownIsToldTheBoardButAPalmIsNot) {
    set(Tool{ToolKind::pen}, false);
    run(stroke(kFinger1, PointerType::Touch, 0, 0, 0, 50) + stroke(kPen, PointerType::Pen, 0, 0, 1) + stroke(kPen, PointerType::Pen, 0, 0, 2));
    EXPECT_EQ(pens, 2);
}

// The laser pointer ---------------------------------------------------------------

TEST_F(Rules, TheLaserDrawsTrailsPerFingerAndNeverTouchesTheNote) {
    set(Tool{ToolKind::laser}, false);
    const ItemListPtr before = note->items;
    const auto finger = PointerType::Touch;
    run({{Phase::Down, kFinger1, finger, 100, 100, 0}, {Phase::Down, kFinger2, finger, 100, 300, 0},
         {Phase::Move, kFinger1, finger, 150, 100, 0.1}, {Phase::Move, kFinger2, finger, 150, 300, 0.1}});
    ASSERT_EQ(board.laserShown(0.1).size(), 2u);
    EXPECT_TRUE(board.liveItems().empty());  // nothing for the note's layers
    run({{Phase::Up, kFinger1, finger, 150, 100, 0.2}, {Phase::Up, kFinger2, finger, 150, 300, 0.2}});
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(note->items, before);
    EXPECT_TRUE(board.laserFading(0.5));
    const auto half = board.laserShown(0.7);
    ASSERT_EQ(half.size(), 2u);
    EXPECT_NEAR(half[0].dotAlpha, 0.5, 1e-9);
    EXPECT_TRUE(board.laserShown(1.2).empty());
    EXPECT_FALSE(board.laserFading(1.2));
}

TEST(LaserTrails, TheTailShortensBehindARestingDotThenNeedsNoFrames) {
    LaserTrails trails;
    const int t = trails.begin({0, 0}, 0);
    for (int i = 1; i <= 10; ++i) trails.extend(t, {i * 10.0, 0}, i * 0.05);
    // At 0.52 s the points of the last 0.35 s show, the older ones gone.
    auto shown = trails.shown(0.52);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].world.front()[0], 40);
    EXPECT_EQ(shown[0].world.back()[0], 100);
    EXPECT_DOUBLE_EQ(shown[0].alpha.back(), 1);
    EXPECT_LT(shown[0].alpha.front(), shown[0].alpha[shown[0].alpha.size() - 2]);
    EXPECT_TRUE(trails.fading(0.52));
    // Resting: only the dot is left, at full strength, and nothing changes any more.
    shown = trails.shown(2);
    ASSERT_EQ(shown[0].world.size(), 1u);
    EXPECT_DOUBLE_EQ(shown[0].dotAlpha, 1);
    EXPECT_FALSE(trails.fading(2));
    trails.end(t, 2);
    EXPECT_TRUE(trails.fading(2.5));
    EXPECT_EQ(trails.shown(2.99).size(), 1u);
    EXPECT_TRUE(trails.shown(3).empty());
}

}  // namespace
}  // namespace quorvel
