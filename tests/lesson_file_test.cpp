// Lesson files: what goes into one, what a damaged one is, and how its notes join a board.
#include "ControllerParts.h"
#include "TestItems.h"
#include "TestSupport.h"
#include "core/model/DocumentController.h"
#include "core/model/LessonFile.h"

#include <gtest/gtest.h>

#include <set>

namespace quorvel {
namespace {

std::string written(const Item& item) {
    std::string out;
    writeItem(item, out);
    return out;
}

/// An item's stored form without its id.
std::string withoutId(const Item& item) {
    Item copy = item;
    copy.id.clear();
    return written(copy);
}

ItemPtr unknownItem() {
    auto item = std::make_shared<Item>();
    item->id = "future000001";
    test::setKind(*item, "hologram");
    item->extra.emplace_back("depth", Json(3.5));
    return item;
}

InkLog someLog(const ItemPtr& added) {
    auto event = std::make_shared<InkLogEvent>();
    event->t = 1'765'000'000'000;
    event->add = {added};
    event->del = {"gone00000001"};
    return {event};
}

/// A linked board with everything a lesson must leave behind: the key, logs, deleted notes, settings.
DocumentPtr linkedBoard() {
    auto doc = std::make_shared<BoardDocument>();
    doc->theme = Theme::chalk;
    const ItemPtr ink = test::strokeItem({{10, 20}, {30.5, 40}});
    auto first = std::make_shared<Page>();
    first->id = "note00000001";
    first->background = Background::grid;
    first->items = std::make_shared<const ItemList>(ItemList{ink, unknownItem(), test::shapeItem("circle", {0, 0}, {40, 40})});
    first->log = someLog(ink);
    auto second = std::make_shared<Page>();
    second->id = "note00000002";
    second->background = Background::lines;
    second->items = std::make_shared<const ItemList>(ItemList{test::imageItem(0, 0, 200, 100, "data:image/png;base64,AAAA")});
    second->extra.emplace_back("log", Json(std::string("a log in a newer shape")));
    second->extra.emplace_back("sticker", Json(std::string("kept")));
    doc->pages = {first, second};
    doc->current = 1;
    doc->board = BoardLink{.key = "SECRET-KEY-1", .classId = Json(70), .label = "Standard 5 B", .schoolName = "Hill School", .extra = {}};
    doc->setupSkipped = false;
    doc->measure = MeasureSettings{.show = true, .unit = "mm", .extra = {}};
    auto deleted = std::make_shared<Page>(*first);
    deleted->id = "note00000009";
    deleted->items = std::make_shared<const ItemList>();
    doc->deleted = PageList{deleted};
    doc->extra.emplace_back("futureSetting", Json(true));
    return doc;
}

TEST(LessonFile, HoldsTheNotesAndNothingOfTheLinkOrTheBoardsSettings) {
    const DocumentPtr board = linkedBoard();
    const std::string text = writeLesson(*board);
    for (const char* absent : {"SECRET-KEY-1", "\"board\"", "\"log\"", "newer shape", "\"deleted\"", "note00000009", "gone00000001",
                               "\"measure\"", "\"setupSkipped\"", "futureSetting", "Hill School"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    EXPECT_EQ(text.find(' '), std::string::npos) << "compact JSON";

    // It is a board document of its own, on its first note.
    const DocumentPtr asDocument = acceptStoredDocument(text);
    ASSERT_TRUE(asDocument);
    EXPECT_EQ(asDocument->current, 0);
    EXPECT_EQ(asDocument->theme, Theme::chalk);
    EXPECT_FALSE(asDocument->board);

    const std::optional<PageList> notes = readLesson(text);
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->size(), 2u);
    for (size_t n = 0; n < 2; ++n) {
        const Page& before = *board->pages[n];
        const Page& after = *(*notes)[n];
        EXPECT_EQ(after.id, before.id);
        EXPECT_EQ(after.background, before.background);
        EXPECT_FALSE(after.log);
        ASSERT_EQ(after.items->size(), before.items->size());
        for (size_t i = 0; i < before.items->size(); ++i) EXPECT_EQ(written(*(*after.items)[i]), written(*(*before.items)[i]));
    }
    // An item of a kind this version does not know comes back as it went; so does a note's own key.
    EXPECT_EQ((*(*notes)[0]->items)[1]->unknownKind, "hologram");
    ASSERT_EQ((*notes)[1]->extra.size(), 1u);
    EXPECT_EQ((*notes)[1]->extra[0].first, "sticker");
}

TEST(LessonFile, ANoteInAShapeNoReaderTakesIsLeftOutRatherThanSpoilingTheFile) {
    auto doc = std::make_shared<BoardDocument>(*linkedBoard());
    auto odd = std::make_shared<Page>();
    odd->raw = Json(std::string("not a note"));
    auto oddItems = std::make_shared<Page>();
    oddItems->id = "note00000003";
    oddItems->extra.emplace_back("items", Json(42.0));
    doc->pages = {odd, oddItems};
    const std::optional<PageList> notes = readLesson(writeLesson(*doc));
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->size(), 1u);
    EXPECT_EQ((*notes)[0]->id, "note00000003");
    EXPECT_TRUE((*notes)[0]->items->empty());

    doc->pages = {odd};
    const std::optional<PageList> none = readLesson(writeLesson(*doc));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->size(), 1u);
}

TEST(LessonFile, ADamagedFileIsNoLesson) {
    const std::string good = writeLesson(*linkedBoard());
    ASSERT_TRUE(readLesson(good));
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    struct Row {
        const char* what;
        std::string text;
    };
    const Row rows[] = {
        {"empty", ""},
        {"not JSON", "Quorvel lesson"},
        {"cut off", good.substr(0, good.size() / 2)},
        {"missing its last brace", good.substr(0, good.size() - 1)},
        {"something after it", good + "{}"},
        {"a list", "[{\"version\":1,\"pages\":[{}]}]"},
        {"null", "null"},
        {"no version", R"({"pages":[{"id":"a","items":[]}]})"},
        {"version as text", R"({"version":"1","pages":[{"id":"a","items":[]}]})"},
        {"another version", R"({"version":2,"pages":[{"id":"a","items":[]}]})"},
        {"no notes", R"({"version":1,"pages":[]})"},
        {"notes not a list", R"({"version":1,"pages":{"id":"a"}})"},
        {"a note that is not an object", R"({"version":1,"pages":[{"id":"a","items":[]},"b"]})"},
        {"items that are not a list", R"({"version":1,"pages":[{"id":"a","items":{"kind":"pen"}}]})"},
        {"a duplicate key hiding bad JSON", R"({"version":1,"pages":[{"id":"a","items":[]}],"pages":[{"items":[1,]}]})"},
        {"not UTF-8", "{\"version\":1,\"pages\":[{\"id\":\"\xff\xfe\",\"items\":[]}]}"},
        {"nested past any depth", "{\"version\":1,\"pages\":[{\"id\":\"a\",\"items\":[" + deep + "]}]}"},
        {"a PDF named as a lesson", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n"},
        {"a PNG named as a lesson", std::string("\x89PNG\r\n\x1a\n", 8)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(readLesson(row.text));
        std::string padded = row.text;
        padded.reserve(padded.size() + 64);
        EXPECT_FALSE(readPaddedLesson(padded));
    }
}

TEST(LessonFile, IsKnownByItsEndingInAnyCase) {
    EXPECT_TRUE(isLessonFileName("fractions.quorvel"));
    EXPECT_TRUE(isLessonFileName("/media/stick/Fractions.QUORVEL"));
    EXPECT_FALSE(isLessonFileName(".quorvel"));
    EXPECT_FALSE(isLessonFileName("fractions.quorvel.pdf"));
    EXPECT_FALSE(isLessonFileName("quorvel"));
}

TEST(LessonFile, FreshNotesGetNewIdsForEveryNoteAndItemAndNoLog) {
    auto notes = *readLesson(writeLesson(*linkedBoard()));
    // An entry of the list that is no object has no id to renew.
    auto withRaw = std::make_shared<Page>(*notes[0]);
    auto items = std::make_shared<ItemList>(*withRaw->items);
    auto raw = std::make_shared<Item>();
    raw->raw = Json(7.0);
    items->push_back(raw);
    withRaw->items = items;
    withRaw->log = someLog((*items)[0]);
    notes[0] = withRaw;

    int made = 0;
    const PageList fresh = freshNotes(notes, [&] { return "new" + std::to_string(++made); });
    ASSERT_EQ(fresh.size(), notes.size());
    std::set<std::string> ids;
    for (size_t n = 0; n < notes.size(); ++n) {
        const Page& before = *notes[n];
        const Page& after = *fresh[n];
        EXPECT_TRUE(ids.insert(after.id).second);
        EXPECT_TRUE(after.id.starts_with("new"));
        EXPECT_EQ(after.background, before.background);
        EXPECT_FALSE(after.log);
        ASSERT_EQ(after.items->size(), before.items->size());
        for (size_t i = 0; i < before.items->size(); ++i) {
            const ItemPtr& was = (*before.items)[i];
            const ItemPtr& is = (*after.items)[i];
            if (was->raw) {
                EXPECT_EQ(is, was);
                continue;
            }
            EXPECT_TRUE(ids.insert(is->id).second);
            EXPECT_TRUE(is->id.starts_with("new"));
            EXPECT_EQ(withoutId(*is), withoutId(*was));
        }
    }
    EXPECT_EQ(static_cast<size_t>(made), ids.size());
    // The lesson read is untouched: the same file may be inserted again.
    EXPECT_EQ(notes[0]->id, "note00000001");
}

struct LessonInsert : ::testing::Test, test::ControllerParts {

    void load(bool linked) {
        auto doc = std::make_shared<BoardDocument>();
        for (const char* id : {"board0000001", "board0000002", "board0000003"}) {
            auto page = std::make_shared<Page>();
            page->id = id;
            doc->pages.push_back(page);
        }
        doc->current = 1;
        if (linked) doc->board = BoardLink{.key = "K", .classId = Json(7), .label = {}, .schoolName = {}, .extra = {}};
        docs.setLoadedDocument(doc);
    }
};

TEST_F(LessonInsert, TheNotesComeAfterTheCurrentOneInOrderAsOneChange) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked" : "not linked");
        load(linked);
        const PageList lesson = freshNotes(*readLesson(writeLesson(*linkedBoard())), [] { return newId(); });
        int changes = 0;
        const size_t listener = docs.addListener([&](const DocumentPtr&) { ++changes; });
        docs.insertNotes(lesson);
        docs.removeListener(listener);
        EXPECT_EQ(changes, 1);
        const BoardDocument& doc = *docs.document();
        ASSERT_EQ(doc.pages.size(), 5u);
        EXPECT_EQ(doc.pages[0]->id, "board0000001");
        EXPECT_EQ(doc.pages[1]->id, "board0000002");
        EXPECT_EQ(doc.pages[4]->id, "board0000003");
        EXPECT_EQ(doc.current, 2);
        for (size_t n = 0; n < 2; ++n) {
            const Page& note = *doc.pages[2 + n];
            EXPECT_EQ(note.id, lesson[n]->id);
            EXPECT_EQ(note.items, lesson[n]->items);
        }
        EXPECT_TRUE(doc.board.has_value() == linked);
        EXPECT_FALSE(doc.deleted);
        if (!linked) {
            EXPECT_FALSE(doc.pages[2]->log);
            EXPECT_FALSE(doc.pages[3]->log);
            continue;
        }
        // On a linked board the class hears of the ink as drawn; the picture note has nothing to tell.
        ASSERT_TRUE(doc.pages[2]->log);
        ASSERT_EQ(doc.pages[2]->log->size(), 1u);
        const InkLogEvent& event = *(*doc.pages[2]->log)[0];
        EXPECT_EQ(event.t, now);
        EXPECT_TRUE(event.del.empty());
        ASSERT_EQ(event.add.size(), 3u);
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(event.add[i], (*lesson[0]->items)[i]);
        EXPECT_FALSE(doc.pages[3]->log);
    }
}

}  // namespace
}  // namespace quorvel
