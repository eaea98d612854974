// Undo, redo, note operations and the change log, on the document controller with a manual clock.
#include "ControllerParts.h"
#include "TestSupport.h"
#include "core/model/DocumentController.h"
#include "core/model/InkLog.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// Drives a DocumentController through a fixture with a fake bridge, fake timers and a clock that
// moves when a test changes `now`. A document has to be loaded first, since operations before that
// are ignored. Item changes pass through commitItems as a function from the old list to the new
// one, and undo, redo and the log are then read back from the document the controller holds. The
// LogUpdate tests skip the controller and compare two lists directly. Times are in milliseconds,
// as this constant shows.
constexpr double kDay = 86'400'000;

// Makes a pen item with a single sample. Passing another x gives an item with the same id but a
// different value, which is how the log tests express a move.
ItemPtr stroke(std::string id, double x = 0) {
    auto item = std::make_shared<Item>();
    item->id = std::move(id);
    item->kind = ItemKind::pen;
    item->color = "ink";
    item->size = 3;
    item->pen = false;
    item->points = std::vector<Sample>{{x, 0, 0.5}};
    return item;
}

// The image counterpart of stroke(), used to check that pictures stay out of the log even when
// they move.
ItemPtr image(std::string id, double x = 0) {
    auto item = std::make_shared<Item>();
    item->id = std::move(id);
    item->kind = ItemKind::image;
    item->x = x;
    item->y = 0;
    item->w = 100;
    item->h = 80;
    item->src = "data:image/png;base64,";
    return item;
}


ItemListPtr appended(const ItemListPtr& items, ItemPtr item) {
    // Copies the list but shares the items. The old list must stay untouched, because undo hands
    // back that same object later.
    auto next = std::make_shared<ItemList>(*items);
    next->push_back(std::move(item));
    return next;
}

std::vector<std::string> ids(const ItemList& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i->id);
    return out;
}

struct ControllerFixture : ::testing::Test, test::ControllerParts {

    void load(std::initializer_list<Background> backgrounds = {Background::plain}, bool linked = false) {
        auto doc = std::make_shared<BoardDocument>();
        for (const auto& b : backgrounds) doc->pages.push_back(newPage(b));
        // The board link is what turns logging on: tests that inspect events or deleted notes load
        // with `linked` set.
        if (linked) doc->board = BoardLink{.key = "K", .classId = Json(7), .label = {}, .schoolName = {}, .extra = {}};
        docs.setLoadedDocument(doc);
    }
    // Refers into the document held at this moment. An operation may put another document in its
    // place, so call it again after each change instead of keeping the reference.
    const Page& note() const { return *currentPage(*docs.document()); }
    const ItemList& items() const { return *note().items; }
    void draw(std::string id) {
        // Each call is one commit, and so one step to undo.
        docs.commitItems([&](const ItemListPtr& l) { return appended(l, stroke(id)); });
    }
    // The log is optional, so use this only when the note has one, as after a change on a linked
    // board.
    const InkLog& log() const { return *note().log; }
};

TEST_F(ControllerFixture, ARemovedListenerHearsNoMore) {
    load();
    int first = 0, second = 0;
    const size_t a = docs.addListener([&](const DocumentPtr&) { ++first; });
    (void)docs.addListener([&](const DocumentPtr&) { ++second; });
    docs.toggleTheme();
    docs.removeListener(a);
    docs.toggleTheme();
    // The removed listener saw the first toggle alone, the other one saw both, so removal by id
    // does not disturb its neighbour.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST_F(ControllerFixture, UndoKeepsAHundredStepsAndEndsAtTheFirstCommit) {
    load();
    // One commit more than the history holds: the oldest step falls out, so undoing stops with s0
    // still drawn, not at the empty note.
    for (int i = 0; i < 101; ++i) draw("s" + std::to_string(i));
    int undos = 0;
    while (docs.canUndo()) {
        docs.stepHistory(HistoryDirection::Undo);
        ++undos;
    }
    EXPECT_EQ(undos, 100);
    EXPECT_EQ(ids(items()), std::vector<std::string>{"s0"});
    // The undone steps all moved to the redo side, so none is lost on the way back.
    EXPECT_EQ(docs.history(note().id)->redo.size(), 100u);
    docs.stepHistory(HistoryDirection::Undo);  // nothing left: no change
    EXPECT_EQ(ids(items()), std::vector<std::string>{"s0"});
}

TEST_F(ControllerFixture, UndoAndRedoRestoreTheVeryLists) {
    load();
    draw("a");
    // Holding the pointer keeps this list alive and makes the later comparison one of identity,
    // not of contents.
    const ItemListPtr afterA = note().items;
    draw("b");
    const ItemListPtr afterB = note().items;
    docs.stepHistory(HistoryDirection::Undo);
    EXPECT_EQ(note().items, afterA);  // the snapshot itself, not a copy
    EXPECT_TRUE(docs.canRedo());
    docs.stepHistory(HistoryDirection::Redo);
    EXPECT_EQ(note().items, afterB);
    EXPECT_FALSE(docs.canRedo());
}

TEST_F(ControllerFixture, ReturningTheSameListChangesNothing) {
    load();
    draw("a");
    // Leaves one step to redo. A real commit would clear it, so canRedo() below reveals whether
    // the next call counted as a change.
    docs.stepHistory(HistoryDirection::Undo);
    const DocumentPtr before = docs.document();
    // Equal contents in a new list would be a change; the same list is not.
    docs.commitItems([](const ItemListPtr& l) { return l; });
    EXPECT_EQ(docs.document(), before);
    EXPECT_TRUE(docs.canRedo());
    EXPECT_FALSE(docs.canUndo());
    // Equal contents in a new object do count: the redo step goes and an undo step appears. The
    // controller compares list pointers, not items.
    docs.commitItems([](const ItemListPtr& l) { return std::make_shared<const ItemList>(*l); });
    EXPECT_FALSE(docs.canRedo());
    EXPECT_TRUE(docs.canUndo());
}

TEST_F(ControllerFixture, EachNoteKeepsItsOwnHistoryAcrossSwitches) {
    load({Background::plain, Background::grid});
    docs.goToNote(1);
    draw("x");
    draw("y");
    // Leaves note 1 with a step each way while note 0 has none, so any mixing of histories would
    // show after the switch.
    docs.stepHistory(HistoryDirection::Undo);
    docs.goToNote(0);
    EXPECT_FALSE(docs.canUndo());
    EXPECT_FALSE(docs.canRedo());
    docs.goToNote(1);
    EXPECT_TRUE(docs.canRedo());
    // A new commit discards the undone "y", which is why the note ends as x, z.
    draw("z");
    EXPECT_FALSE(docs.canRedo());
    EXPECT_EQ(ids(items()), (std::vector<std::string>{"x", "z"}));
}

TEST_F(ControllerFixture, OperationsReadTheLatestDocument) {
    load();
    // Two commits in one input event: the second sees the first.
    draw("a");
    draw("b");
    EXPECT_EQ(ids(items()), (std::vector<std::string>{"a", "b"}));
    docs.newNote();
    docs.setBackground(Background::dots);
    EXPECT_EQ(docs.document()->current, 1);
    EXPECT_EQ(note().background, Background::dots);
    // The new note becomes the current one, so the background change must reach it and leave the
    // first note alone.
    EXPECT_EQ(docs.document()->pages[0]->background, Background::plain);
}

TEST_F(ControllerFixture, NothingHappensBeforeLoading) {
    draw("a");
    docs.stepHistory(HistoryDirection::Undo);
    docs.newNote();
    docs.deleteNote();
    docs.goToNote(3);
    docs.setBackground(Background::grid);
    docs.toggleTheme();
    docs.setMeasure(true, "mm");
    docs.skipSetup();
    docs.unlinkBoard();
    EXPECT_FALSE(docs.isLoaded());
    EXPECT_FALSE(docs.canUndo());
    // No timer is waiting, so none of the ignored calls armed an autosave.
    EXPECT_EQ(timers.pending(), 0u);
}

TEST_F(ControllerFixture, EveryReplacementRearmsTheAutosave) {
    load();
    // Lets the wait that loading started run out, so its save is counted in `saves` and not
    // mistaken for one caused by the drawing.
    timers.advance(600ms);
    const size_t saves = bridge.calls.size();
    draw("a");
    timers.advance(599ms);
    EXPECT_EQ(bridge.calls.size(), saves);
    docs.toggleTheme();
    // By now 1198 ms have passed since the drawing but 599 since the toggle. No save yet means
    // that the toggle started the 600 ms wait again.
    timers.advance(599ms);
    EXPECT_EQ(bridge.calls.size(), saves);
    timers.advance(1ms);
    // One save covers both changes, and its data must already hold the later one, the chalk theme.
    ASSERT_EQ(bridge.calls.size(), saves + 1);
    EXPECT_NE(bridge.calls.back().args.find("data")->asString().find(R"("theme":"chalk")"), std::string::npos);
}

TEST_F(ControllerFixture, NewNoteGoesRightAfterTheCurrentOneWithItsBackground) {
    load({Background::plain, Background::grid, Background::dots});
    docs.goToNote(1);
    docs.newNote();
    ASSERT_EQ(docs.document()->pages.size(), 4u);
    // The new note takes index 2 with the grid of note 1, and the dotted note moves from 2 to 3.
    EXPECT_EQ(docs.document()->current, 2);
    EXPECT_EQ(note().background, Background::grid);
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(docs.document()->pages[3]->background, Background::dots);
}

TEST_F(ControllerFixture, InsertedNotesFollowTheCurrentOneInOrderAsOneChange) {
    load({Background::plain, Background::grid, Background::dots});
    docs.goToNote(1);
    draw("a");
    const PagePtr first = newPage(Background::lines), second = newPage(Background::lines);
    int changes = 0;
    const size_t listener = docs.addListener([&](const DocumentPtr&) { ++changes; });
    // Both notes go in with one call and must reach listeners as one change; a call per note would
    // raise the count to 2.
    docs.insertNotes({first, second});
    docs.removeListener(listener);
    EXPECT_EQ(changes, 1);
    const PageList& pages = docs.document()->pages;
    ASSERT_EQ(pages.size(), 5u);
    // Compares pointers: the pages passed in are the ones stored, in the order given.
    EXPECT_EQ(pages[2], first);
    EXPECT_EQ(pages[3], second);
    EXPECT_EQ(pages[4]->background, Background::dots);
    EXPECT_EQ(docs.document()->current, 2);
    // The note drawn on keeps its undo; the new ones have none.
    EXPECT_FALSE(docs.canUndo());
    docs.goToNote(1);
    EXPECT_TRUE(docs.canUndo());
    // An empty list must leave the five notes as they are.
    docs.insertNotes({});
    EXPECT_EQ(docs.document()->pages.size(), 5u);
}

TEST_F(ControllerFixture, DeletingANoteShowsTheOneThatFollowed) {
    struct Row {
        const char* name;
        int notes;
        int current;
        int expectedCurrent;
        std::vector<std::string> expectedIds;
    };
    // The index stays put, so the following note slides into view, except when the last note goes:
    // of three notes with 2 current, 1 becomes current.
    const Row rows[] = {
        {"last of three", 3, 2, 1, {"n0", "n1"}},
        {"middle of three", 3, 1, 1, {"n0", "n2"}},
        {"first of two", 2, 0, 0, {"n1"}},
    };
    for (const auto& row : rows) {
        auto doc = std::make_shared<BoardDocument>();
        for (int i = 0; i < row.notes; ++i) {
            // Copies a fresh page so that it can be given a predictable id for the comparison
            // below.
            auto page = std::make_shared<Page>(*newPage());
            page->id = "n" + std::to_string(i);
            doc->pages.push_back(page);
        }
        doc->current = row.current;
        docs.setLoadedDocument(doc);
        docs.deleteNote();
        EXPECT_EQ(docs.document()->current, row.expectedCurrent) << row.name;
        std::vector<std::string> ids;
        for (const auto& p : docs.document()->pages) ids.push_back(p->id);
        EXPECT_EQ(ids, row.expectedIds) << row.name;
        // The board is not linked, so no record of the deleted note is kept.
        EXPECT_FALSE(docs.document()->deleted.has_value()) << row.name;
    }
}

TEST_F(ControllerFixture, DeletingTheOnlyNoteLeavesABlankOneWithTheSameBackground) {
    load({Background::lines});
    draw("a");
    const std::string oldId = note().id;
    docs.deleteNote();
    ASSERT_EQ(docs.document()->pages.size(), 1u);
    EXPECT_EQ(note().background, Background::lines);
    // The replacement has an id of its own, so nothing keyed by the old id can attach to it. The
    // old history is dropped as well, which leaves nothing to undo.
    EXPECT_NE(note().id, oldId);
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(docs.document()->current, 0);
    EXPECT_FALSE(docs.canUndo());
    EXPECT_EQ(docs.history(oldId), nullptr);
}

TEST_F(ControllerFixture, GoToNoteClampsTheIndex) {
    load({Background::plain, Background::grid, Background::dots});
    // With three notes, 7 is held to 2 and -3 to 0.
    const std::pair<int, int> rows[] = {{1, 1}, {7, 2}, {-3, 0}, {2, 2}};
    for (auto [index, expected] : rows) {
        docs.goToNote(index);
        EXPECT_EQ(docs.document()->current, expected) << index;
    }
}

TEST_F(ControllerFixture, AThemeOrBackgroundOfAnotherVersionIsReplacedByTheTeachersChoice) {
    struct Row {
        const char* theme;
        Theme afterToggle;
    };
    // A theme text this version does not know is not `light`, so the toggle gives `light`; a value
    // that is not text was never a theme, and the board shows `light`.
    const Row rows[] = {{R"("sepia")", Theme::light}, {"7", Theme::chalk}};
    for (const Row& r : rows) {
        docs.setLoadedDocument(acceptStoredDocument(std::string(R"({"version":1,"theme":)") + r.theme +
                                                    R"(,"current":0,"pages":[{"id":"p","background":"hexagons","items":[]}]})"));
        docs.toggleTheme();
        docs.setBackground(Background::lines);  // what it was shown as: still a change of the stored text
        // Checks the written text as well as the model, because an unknown value kept from loading
        // could otherwise still be saved in place of the new choice.
        const std::string text = writeDocument(*docs.document());
        EXPECT_EQ(docs.document()->theme, r.afterToggle) << r.theme;
        EXPECT_NE(text.find(std::string(R"("theme":")") + std::string(themeName(r.afterToggle)) + '"'), std::string::npos) << text;
        EXPECT_NE(text.find(R"("background":"lines")"), std::string::npos) << text;
    }
}

TEST_F(ControllerFixture, SettingsAndLinkOperations) {
    load();
    // An empty optional means "leave this part alone": here the unit changes and show stays false,
    // and the next call changes show and keeps "mm".
    docs.setMeasure(std::nullopt, "mm");
    EXPECT_FALSE(docs.document()->measure->show);
    EXPECT_EQ(docs.document()->measure->unit, "mm");
    docs.setMeasure(true, std::nullopt);
    EXPECT_TRUE(docs.document()->measure->show);
    EXPECT_EQ(docs.document()->measure->unit, "mm");

    docs.toggleTheme();
    EXPECT_EQ(docs.document()->theme, Theme::chalk);
    docs.toggleTheme();
    EXPECT_EQ(docs.document()->theme, Theme::light);

    docs.skipSetup();
    EXPECT_EQ(docs.document()->setupSkipped, true);
    docs.linkBoard(BoardLink{.key = "K", .classId = Json("c"), .label = "Standard 5 A", .schoolName = "Hill", .extra = {}});
    // Linking a board ends the skipped state set just before.
    EXPECT_EQ(docs.document()->setupSkipped, false);
    EXPECT_EQ(*docs.document()->board->key, "K");
    docs.skipSetup();
    // Reopening the setup clears the skipped flag but must keep the link; only unlinkBoard removes
    // that.
    docs.reopenSetup();
    EXPECT_EQ(docs.document()->setupSkipped, false);
    EXPECT_TRUE(docs.document()->board.has_value());
    docs.unlinkBoard();
    EXPECT_FALSE(docs.document()->board.has_value());
    EXPECT_EQ(docs.document()->setupSkipped, false);
}

// Change log ----------------------------------------------------------------

TEST_F(ControllerFixture, ALinkedBoardLogsEveryItemChange) {
    load({Background::plain}, true);
    draw("a");
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(ids(log()[0]->add), std::vector<std::string>{"a"});
    EXPECT_TRUE(log()[0]->del.empty());
    EXPECT_EQ(log()[0]->t, now);

    now += 1000;
    // Undo is logged as a new event that removes the stroke. The log never runs backwards, so its
    // size goes 1, 2, 3 through draw, undo and redo.
    docs.stepHistory(HistoryDirection::Undo);
    ASSERT_EQ(log().size(), 2u);
    EXPECT_TRUE(log()[1]->add.empty());
    EXPECT_EQ(log()[1]->del, std::vector<std::string>{"a"});

    docs.stepHistory(HistoryDirection::Redo);
    ASSERT_EQ(log().size(), 3u);
    EXPECT_EQ(ids(log()[2]->add), std::vector<std::string>{"a"});
    EXPECT_EQ(log()[2]->add[0], log()[0]->add[0]);  // the very item, not a copy

    draw("b");
    docs.clearNote();
    // Clearing gives one event with the ids in list order, and undoing it adds both items back in
    // the same order.
    EXPECT_EQ(log().back()->del, (std::vector<std::string>{"a", "b"}));
    docs.stepHistory(HistoryDirection::Undo);
    EXPECT_EQ(ids(log().back()->add), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ControllerFixture, AnUnlinkedBoardLogsNothing) {
    load();
    draw("a");
    docs.stepHistory(HistoryDirection::Undo);
    // Without a link the log is absent altogether, not merely empty.
    EXPECT_FALSE(note().log.has_value());
}

TEST_F(ControllerFixture, DeletingALinkedNoteQueuesItsLastEvents) {
    load({Background::grid, Background::plain}, true);
    draw("a");
    draw("b");
    // Moves the clock on so that the deletion's event has a time of its own, checked below.
    now += 5;
    const std::string id = note().id;
    docs.deleteNote();
    ASSERT_TRUE(docs.document()->deleted.has_value());
    const Page& record = *docs.document()->deleted->at(0);
    EXPECT_EQ(record.id, id);
    EXPECT_EQ(record.background, Background::grid);
    // The record keeps id, background and log but no items. Its three events are the two drawings
    // and a last one that removes both strokes.
    EXPECT_TRUE(record.items->empty());
    ASSERT_EQ(record.log->size(), 3u);
    EXPECT_EQ(record.log->back()->del, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(record.log->back()->t, now);

    // An empty note without recent events adds nothing.
    docs.deleteNote();
    // The note deleted this time is the plain one, which was never drawn on, so the list of
    // records stays at one.
    EXPECT_EQ(docs.document()->deleted->size(), 1u);
}

TEST(LogUpdate, ComparesItemValuesNotIds) {
    const ItemPtr a = stroke("a"), b = stroke("b"), c = stroke("c"), x = stroke("x"), movedA = stroke("a", 5), pic = image("p"), movedPic = image("p", 9);
    const double t = 1000 * kDay;
    struct Row {
        const char* name;
        ItemList before;
        ItemList after;
        std::vector<std::string> add;
        std::vector<std::string> del;
    };
    // In the move row the id is the same before and after but the item differs, so it appears
    // under both add and del. The reorder and rotate rows hold the same items in another order and
    // must give no event.
    const Row rows[] = {
        {"draw", {a}, {a, b}, {"b"}, {}},
        {"delete", {a, b}, {b}, {}, {"a"}},
        {"move is a removal and an addition", {a, b}, {b, movedA}, {"a"}, {"a"}},
        {"reorder logs nothing", {a, b}, {b, a}, {}, {}},
        {"images never enter the log", {a, pic}, {a, movedPic}, {}, {}},
        {"order of the lists kept", {a, b}, {}, {}, {"a", "b"}},
        {"replace in the middle", {a, b, c}, {a, x, c}, {"x"}, {"b"}},
        {"insert at the front", {a, b}, {x, a, b}, {"x"}, {}},
        {"remove at the end, add in the middle", {a, b, c}, {a, x, b}, {"x"}, {"c"}},
        {"rotate", {a, b, c}, {b, c, a}, {}, {}},
    };
    for (const auto& row : rows) {
        // Starting without a log means that whatever comes back was made by this one comparison:
        // nothing for an unchanged set, otherwise exactly one event.
        InkLog next = logUpdate(std::nullopt, row.before, row.after, t);
        if (row.add.empty() && row.del.empty()) {
            EXPECT_TRUE(next.empty()) << row.name;
            continue;
        }
        ASSERT_EQ(next.size(), 1u) << row.name;
        EXPECT_EQ(ids(next[0]->add), row.add) << row.name;
        EXPECT_EQ(next[0]->del, row.del) << row.name;
    }
}

TEST_F(ControllerFixture, StoredValuesOfTheWrongShapeGiveWayToChangesInsteadOfHidingThem) {
    // Parts of a stored document that this version could not read are kept while untouched; once
    // the teacher changes them, what the program shows is what gets written.
    const double fresh = now - kDay, old = now - 8 * kDay;
    // The first page is a number, the second has null items and three events whose add is not a
    // list: a fresh one, an old one and one without a time. Measure and deleted have wrong shapes
    // too.
    const std::string text = std::string(R"({"version":1,"pages":[5,{"id":"b","background":"plain","items":null,"log":[)") +
                             R"({"t":)" + std::to_string(fresh) + R"(,"add":"?"},{"t":)" + std::to_string(old) + R"(,"add":"?"},{"add":"?"}]}],)" +
                             R"("measure":null,"deleted":"x","board":{"key":"K","classId":7}})";
    auto stored = acceptStoredDocument(text);
    ASSERT_NE(stored, nullptr);
    docs.setLoadedDocument(stored);
    // The number becomes a real page as soon as something is drawn on it, with an empty id and the
    // plain background, as the written text shows below.
    draw("a");  // on the note that was not an object
    docs.goToNote(1);
    draw("c");  // on the note whose items were null
    docs.setMeasure(true, std::nullopt);
    const std::string written = writeDocument(*docs.document());
    EXPECT_NE(written.find(R"({"id":"","background":"plain","items":[{"id":"a")"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("items":[{"id":"c")"), std::string::npos) << written;
    // Both nulls, the items and the measure, must be gone once the note has been drawn on and the
    // setting changed.
    EXPECT_EQ(written.find("null"), std::string::npos) << written;
    // Unreadable events age like the others; one without a time is as old as can be.
    ASSERT_EQ(log().size(), 2u);
    EXPECT_TRUE(log()[0]->raw.has_value());
    EXPECT_EQ(log()[0]->t, fresh);

    docs.deleteNote();
    const std::string after = writeDocument(*docs.document());
    // The unreadable "x" gives way to a real list as soon as there is a record to put in it.
    EXPECT_EQ(after.find(R"("deleted":"x")"), std::string::npos) << after;
    EXPECT_NE(after.find(R"("deleted":[{"id":"b")"), std::string::npos) << after;
}

TEST(LogUpdate, DropsEventsSevenDaysOldAtTheNextChange) {
    const double now = 1000 * kDay;
    auto event = [](double t) {
        auto e = std::make_shared<InkLogEvent>();
        e->t = t;
        e->del = {"x"};
        return std::shared_ptr<const InkLogEvent>(e);
    };
    // The limit is exact: an event of precisely seven days goes, and one a millisecond younger
    // stays.
    InkLog log = {event(now - 7 * kDay), event(now - 7 * kDay + 1), event(now - kDay)};
    InkLog next = logUpdate(log, {}, {}, now);  // nothing changed, but old events still go
    ASSERT_EQ(next.size(), 2u);
    // Surviving events are the same objects as before, shared rather than copied.
    EXPECT_EQ(next[0], log[1]);
    EXPECT_EQ(next[1], log[2]);
}

}  // namespace
}  // namespace quorvel
