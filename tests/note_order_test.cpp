// Moving, duplicating and deleting notes anywhere in the lesson: order, history, views and the change log.
#include "ControllerParts.h"
#include "TestSupport.h"
#include "TestItems.h"
#include "core/board/BoardInteraction.h"
#include "core/model/DocumentController.h"
#include "core/model/NoteOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace quorvel {
namespace {

struct NoteOrderFixture : ::testing::Test, test::ControllerParts {
    BoundsCache bounds;
    BoardInteraction board{bounds, {}};

    /// Notes "n0" … "n<count-1>", note i holding i strokes, each with one undo step per stroke
    /// and its own view (x = 100 × i).
    void load(int count, bool linked = false) {
        auto doc = std::make_shared<BoardDocument>();
        for (int i = 0; i < count; ++i) {
            auto page = std::make_shared<Page>();
            page->id = "n" + std::to_string(i);
            doc->pages.push_back(page);
        }
        if (linked) doc->board = BoardLink{.key = "K", .classId = Json(7), .label = {}, .schoolName = {}, .extra = {}};
        docs.setLoadedDocument(doc);
        for (int i = 0; i < count; ++i) {
            docs.goToNote(i);
            for (int s = 0; s < i; ++s)
                docs.commitItems([&](const ItemListPtr& l) {
                    auto next = std::make_shared<ItemList>(*l);
                    next->push_back(test::strokeItem({{double(s), 0}, {double(s) + 5, 5}}));
                    return next;
                });
            show();
            board.setView({100.0 * i, 0, 1});
        }
    }
    void show() {
        BoardInputs in;
        in.page = currentPage(*docs.document());
        board.setInputs(in);
    }
    std::vector<std::string> order() const {
        std::vector<std::string> out;
        for (const auto& p : docs.document()->pages) out.push_back(p->id);
        return out;
    }
    std::string shown() const { return currentPage(*docs.document())->id; }
};

TEST_F(NoteOrderFixture, AMovedNoteKeepsItsHistoryViewAndItemsAndTheNoteOnShowStays) {
    struct Move {
        int from, to, shownBefore;
        std::vector<std::string> order;
    };
    const std::vector<Move> moves = {
        {0, 3, 1, {"n1", "n2", "n3", "n0"}},  // first → last
        {3, 0, 3, {"n3", "n0", "n1", "n2"}},  // last → first, the one on show
        {2, 2, 2, {"n0", "n1", "n2", "n3"}},  // onto itself
        {1, 2, 0, {"n0", "n2", "n1", "n3"}},  // neighbours, forwards
        {2, 1, 2, {"n0", "n2", "n1", "n3"}},  // neighbours, backwards
        {0, 9, 0, {"n1", "n2", "n3", "n0"}},  // beyond the end: to the end
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(std::to_string(m.from) + " → " + std::to_string(m.to));
        load(4);
        docs.goToNote(m.shownBefore);
        const DocumentPtr before = docs.document();
        const std::string shownId = shown();
        std::vector<ItemListPtr> items;
        for (const auto& p : before->pages) items.push_back(p->items);

        docs.moveNote(m.from, m.to);

        EXPECT_EQ(order(), m.order);
        EXPECT_EQ(shown(), shownId);
        if (m.from == m.to) {
            EXPECT_EQ(docs.document(), before) << "nothing moved, nothing changed";
        }
        for (int i = 0; i < 4; ++i) {
            const std::string id = "n" + std::to_string(i);
            const auto& pages = docs.document()->pages;
            const auto at = std::find_if(pages.begin(), pages.end(), [&](const PagePtr& p) { return p->id == id; });
            ASSERT_NE(at, pages.end());
            EXPECT_EQ((*at)->items, items[size_t(i)]) << id << " holds the very same items";
            const PageHistory* history = docs.history(id);
            EXPECT_EQ(history ? history->undo.size() : 0u, size_t(i)) << id;
            EXPECT_EQ(board.viewOf(id).x, 100.0 * i) << id;
        }
        // Undo on the note on show still steps back its own strokes.
        const size_t steps = docs.history(shownId) ? docs.history(shownId)->undo.size() : 0;
        if (steps > 0) {
            docs.stepHistory(HistoryDirection::Undo);
            EXPECT_EQ(currentPage(*docs.document())->items->size(), steps - 1);
        }
    }
}

TEST_F(NoteOrderFixture, AMoveIsOneChangeAndLogsNothingOnALinkedBoard) {
    load(3, true);
    int changes = 0;
    (void)docs.addListener([&](const DocumentPtr&) { ++changes; });
    std::vector<size_t> logs;
    for (const auto& p : docs.document()->pages) logs.push_back(p->log ? p->log->size() : 0);
    docs.moveNote(0, 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(order(), (std::vector<std::string>{"n1", "n2", "n0"}));
    const auto& pages = docs.document()->pages;
    EXPECT_EQ(pages[0]->log ? pages[0]->log->size() : 0, logs[1]);
    EXPECT_EQ(pages[2]->log ? pages[2]->log->size() : 0, logs[0]);
    EXPECT_FALSE(docs.document()->deleted);
}

TEST_F(NoteOrderFixture, ADuplicateHasNewIdsTheSameItemsAndNoHistory) {
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked" : "unlinked");
        load(3, linked);
        docs.goToNote(2);
        const Page original = *docs.document()->pages[2];
        auto withPicture = std::make_shared<ItemList>(*original.items);
        withPicture->push_back(test::imageItem(0, 0, 100, 80));
        docs.commitItems([&](const ItemListPtr&) { return withPicture; });
        const Page source = *docs.document()->pages[2];
        docs.goToNote(1);

        docs.duplicateNote(2);

        const DocumentPtr after = docs.document();  // held: the checks below outlive later changes
        const auto& pages = after->pages;
        ASSERT_EQ(pages.size(), 4u);
        EXPECT_EQ(shown(), "n1") << "the note on show stays";
        EXPECT_EQ(pages[2]->items, source.items) << "the original keeps its very items";
        const Page& copy = *pages[3];
        EXPECT_NE(copy.id, source.id);
        EXPECT_EQ(copy.background, source.background);
        EXPECT_EQ(docs.history(copy.id), nullptr);
        ASSERT_EQ(copy.items->size(), source.items->size());
        std::set<std::string> seen;
        for (const PagePtr& p : pages)
            for (const ItemPtr& i : *p->items) EXPECT_TRUE(seen.insert(i->id).second) << "an id used twice: " << i->id;
        for (size_t i = 0; i < copy.items->size(); ++i) {
            const Item& a = *(*source.items)[i];
            Item b = *(*copy.items)[i];
            EXPECT_NE(b.id, a.id);
            b.id = a.id;
            EXPECT_EQ(writeDocument([&] {
                          BoardDocument d;
                          auto p = std::make_shared<Page>();
                          p->items = std::make_shared<ItemList>(ItemList{std::make_shared<Item>(b)});
                          d.pages.push_back(p);
                          return d;
                      }()),
                      writeDocument([&] {
                          BoardDocument d;
                          auto p = std::make_shared<Page>();
                          p->items = std::make_shared<ItemList>(ItemList{(*source.items)[i]});
                          d.pages.push_back(p);
                          return d;
                      }()))
                << "item " << i << " is the same but for its id";
        }
        if (linked) {
            ASSERT_TRUE(copy.log);
            ASSERT_EQ(copy.log->size(), 1u) << "one event adds the copy's ink, as if drawn there";
            const InkLogEvent& added = *copy.log->front();
            EXPECT_EQ(added.t, now);
            EXPECT_TRUE(added.del.empty());
            EXPECT_EQ(added.add.size(), copy.items->size() - 1) << "pictures never enter the log";
            EXPECT_EQ(added.add.front(), copy.items->front());
        } else {
            EXPECT_FALSE(copy.log);
        }
        // The copy is a note of its own: drawing on it leaves the original alone.
        docs.goToNote(3);
        docs.clearNote();
        EXPECT_EQ(docs.document()->pages[2]->items, source.items);
        ASSERT_NE(docs.history(copy.id), nullptr);
        EXPECT_EQ(docs.history(source.id)->undo.size(), 3u);
    }
}

TEST_F(NoteOrderFixture, DeletingAnyNoteKeepsTheNoteOnShowAndDropsOnlyItsHistory) {
    struct Case {
        int shownBefore, deleted;
        std::string shownAfter;
    };
    for (const Case& c : std::vector<Case>{{2, 0, "n2"}, {0, 2, "n0"}, {1, 1, "n2"}, {3, 3, "n2"}}) {
        SCOPED_TRACE(std::to_string(c.deleted));
        load(4, true);
        docs.goToNote(c.shownBefore);
        const std::string gone = "n" + std::to_string(c.deleted);
        docs.deleteNote(c.deleted);
        EXPECT_EQ(docs.document()->pages.size(), 3u);
        EXPECT_EQ(shown(), c.shownAfter);
        EXPECT_EQ(docs.history(gone), nullptr);
        for (const auto& p : docs.document()->pages)
            if (p->id != "n0") {
                EXPECT_NE(docs.history(p->id), nullptr) << p->id;
            }
        if (c.deleted == 0) {
            EXPECT_FALSE(docs.document()->deleted) << "an empty note with no events leaves nothing to send";
        } else {
            ASSERT_TRUE(docs.document()->deleted);
            EXPECT_EQ(docs.document()->deleted->back()->id, gone) << "its last events are kept for the service";
        }
    }
}

TEST(NoteOrder, OperationsOutsideTheNotesChangeNothing) {
    auto doc = std::make_shared<BoardDocument>();
    doc->pages.push_back(newPage());
    const DocumentPtr value = doc;
    const IdSource ids = [] { return newId(); };
    EXPECT_EQ(withNoteDuplicated(value, 1, 0, ids), value);
    EXPECT_EQ(withNoteDuplicated(value, -1, 0, ids), value);
    EXPECT_EQ(withNoteDeleted(value, 3, 0, ids), value);
    EXPECT_EQ(withNoteMoved(value, 0, 0), value);
}

}  // namespace
}  // namespace quorvel
