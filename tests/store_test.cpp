// Loading at start and the 600 ms autosave, with a manual clock and a scripted host.
#include "TestSupport.h"
#include "core/model/DocumentController.h"
#include "core/model/DocumentStore.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test::FakeScheduler;
using test::InlineExecutor;
using test::ScriptedBridge;

// Runs the document store and its controller against a scripted host and a clock that moves only
// when told to. start() asks for the stored boards and passes the loaded document to the
// controller; changes made there lead to save_boards calls once enough time has passed. The tests
// step the clock to either side of a deadline and read the recorded calls. A host answer takes
// effect after bridge.deliver(), so tests that look at errors or news call it first.
struct StoreFixture : ::testing::Test {
    ScriptedBridge bridge;
    FakeScheduler clock;
    InlineExecutor inlineWork;
    std::vector<std::string> console;
    // Members are built in the order declared and destroyed in reverse, so the bridge, clock,
    // executor and console must stay above the store that is given them, and the store above the
    // controller.
    DocumentStore store{bridge, clock, inlineWork, inlineWork, [this](std::string_view m) { console.emplace_back(m); }};
    DocumentController controller{store};

    /// Starts the board with `stored` as the answer of load_boards.
    void start(CommandResult stored) {
        // `stored` is captured by copy because the handler stays in the bridge after start()
        // returns. Any other command, saves included, succeeds with an empty value.
        bridge.respond = [stored](std::string_view name, const Json&) -> CommandResult {
            return name == "load_boards" ? stored : CommandResult(Json());
        };
        store.loadDocument([this](DocumentPtr doc) { controller.setLoadedDocument(doc); });
        bridge.deliver();
    }
    std::vector<ScriptedBridge::Call> saves() const {
        std::vector<ScriptedBridge::Call> out;
        // Filters the whole call log anew each time, so index 0 is the oldest save and the load
        // never counts.
        for (const auto& c : bridge.calls)
            if (c.name == "save_boards") out.push_back(c);
        return out;
    }
    /// A new value that differs from `doc` only in the measuring unit (any text will do).
    static DocumentPtr withUnit(const DocumentPtr& doc, std::string unit) {
        // Changes a copy and leaves the given document as it was. Returning the very same document
        // would count as no change and trigger no save.
        auto next = std::make_shared<BoardDocument>(*doc);
        next->measure = MeasureSettings{.show = false, .unit = std::move(unit), .extra = {}};
        return next;
    }
    static DocumentPtr withTheme(const DocumentPtr& doc, Theme theme) {
        auto next = std::make_shared<BoardDocument>(*doc);
        next->theme = theme;
        return next;
    }
};

TEST_F(StoreFixture, FirstStartWritesTheDefaultDocument600msLater) {
    start(Json());
    ASSERT_TRUE(controller.isLoaded());
    EXPECT_EQ(controller.document()->pages.size(), 1u);
    clock.advance(599ms);
    EXPECT_TRUE(saves().empty());
    clock.advance(1ms);
    ASSERT_EQ(saves().size(), 1u);
    const std::string& text = saves()[0].args.find("data")->asString();
    EXPECT_EQ(text, writeDocument(*controller.document()));
    EXPECT_NE(text.find(R"("theme":"light")"), std::string::npos);
    EXPECT_TRUE(console.empty());
}

TEST_F(StoreFixture, TenChangesAHundredMsApartAreSavedOnce) {
    start(Json());
    // Lets the first-start save happen, so that index 1 below belongs to the changes.
    clock.advance(600ms);
    ASSERT_EQ(saves().size(), 1u);
    // The changes fall at 600, 700 and so on to 1500 ms, each restarting the wait. The loop ends
    // at 1600 ms, and the save is due at 1500 + 600 = 2100 ms.
    for (int i = 0; i < 10; ++i) {
        controller.updateDocument([i](const DocumentPtr& d) { return withUnit(d, "unit-" + std::to_string(i)); });
        clock.advance(100ms);
    }
    EXPECT_EQ(saves().size(), 1u);
    clock.advance(499ms);
    EXPECT_EQ(saves().size(), 1u);
    clock.advance(1ms);  // 600 ms after the tenth
    ASSERT_EQ(saves().size(), 2u);
    EXPECT_NE(saves()[1].args.find("data")->asString().find(R"("unit":"unit-9")"), std::string::npos);
}

TEST_F(StoreFixture, TheSameValueIsNotAChange) {
    start(Json());
    clock.advance(600ms);
    controller.updateDocument([](const DocumentPtr& d) { return d; });
    clock.advance(1000ms);
    EXPECT_EQ(saves().size(), 1u);
}

TEST_F(StoreFixture, LoadsTheStoredDocument) {
    start(Json(R"({"version":1,"theme":"chalk","current":5,"pages":[{"id":"a","background":"grid","items":[]},{"id":"b","background":"plain","items":[]}]})"));
    ASSERT_TRUE(controller.isLoaded());
    EXPECT_EQ(controller.document()->theme, Theme::chalk);
    // The stored 5 lies beyond the two pages, whose indexes are 0 and 1, and loads as 1.
    EXPECT_EQ(controller.document()->current, 1);
}

TEST_F(StoreFixture, FallsBackToTheDefaultDocument) {
    struct Row {
        const char* name;
        CommandResult answer;
        bool logged;
    };
    // Text that can't be used gives the default document silently; only a failure of the command
    // itself is logged.
    const Row rows[] = {
        {"empty text", Json(""), false},
        {"not JSON", Json("{oops"), false},
        {"version 2", Json(R"({"version":2,"pages":[{}]})"), false},
        {"host error", std::unexpected(std::string("disk on fire")), true},
    };
    for (const auto& row : rows) {
        // Each row gets its own host, clock, log and store, so no log line carries over to the
        // next.
        ScriptedBridge b;
        FakeScheduler c;
        std::vector<std::string> log;
        DocumentStore s(b, c, inlineWork, inlineWork, [&](std::string_view m) { log.emplace_back(m); });
        b.respond = [&](std::string_view, const Json&) { return row.answer; };
        DocumentPtr loaded;
        s.loadDocument([&](DocumentPtr d) { loaded = d; });
        b.deliver();
        ASSERT_NE(loaded, nullptr) << row.name;
        EXPECT_EQ(loaded->pages.size(), 1u) << row.name;
        EXPECT_EQ(loaded->theme, Theme::light) << row.name;
        if (row.logged) {
            ASSERT_EQ(log.size(), 1u) << row.name;
            EXPECT_EQ(log[0], "load failed: disk on fire");
        } else {
            EXPECT_TRUE(log.empty()) << row.name;
        }
    }
}

TEST_F(StoreFixture, AFailedSaveIsLoggedAndTheNextChangeSavesAgain) {
    start(Json());
    // Replaced only after the load has succeeded, so just the saves fail.
    bridge.respond = [](std::string_view name, const Json&) -> CommandResult {
        if (name == "save_boards") return std::unexpected(std::string("read-only file system"));
        return Json();
    };
    clock.advance(600ms);
    bridge.deliver();
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], "save failed: read-only file system");
    // This change is saved at 1200 ms, well before the 5 s retry, so the second save comes from
    // the change.
    controller.updateDocument([](const DocumentPtr& d) { return withTheme(d, Theme::chalk); });
    clock.advance(600ms);
    EXPECT_EQ(saves().size(), 2u);
}

TEST_F(StoreFixture, SteadyWritingIsSavedAtLeastEveryThreeSeconds) {
    start(Json());
    clock.advance(600ms);
    ASSERT_EQ(saves().size(), 1u);
    // A stroke every 250 ms, as handwriting goes: never 600 ms of quiet.
    std::vector<Millis> savedAt;
    // The first change, at 600 ms, sets the limit of 3600 ms. The change at 3600 ms starts the
    // next span, up to 6600, and so on. At 9600 ms the newest change is number 35, made at 9350
    // ms.
    for (int i = 0; i < 40; ++i) {
        controller.updateDocument([i](const DocumentPtr& d) { return withUnit(d, "u" + std::to_string(i)); });
        const size_t before = saves().size();
        clock.advance(250ms);
        if (saves().size() > before) savedAt.push_back(clock.now());
    }
    // 10 s of writing from 600 ms: saved 3 s after the first change after each save.
    EXPECT_EQ(savedAt, (std::vector<Millis>{3600ms, 6600ms, 9600ms}));
    const std::string last = saves().back().args.find("data")->asString();
    EXPECT_NE(last.find("\"unit\":\"u35\""), std::string::npos);  // the newest document at that moment
    // And the quiet-time save still follows the last change.
    clock.advance(350ms);
    EXPECT_NE(saves().back().args.find("data")->asString().find("\"unit\":\"u39\""), std::string::npos);
}

TEST_F(StoreFixture, AFailedSaveIsRetriedAndTheTeacherToldOncePerEpisode) {
    std::vector<std::pair<StoreNews, std::string>> news;
    store.setNews([&](StoreNews n, const std::string& e) { news.emplace_back(n, e); });
    start(Json());
    bool full = true;
    // `full` is captured by reference, so clearing it later changes the host's answer without a
    // new handler.
    bridge.respond = [&](std::string_view name, const Json&) -> CommandResult {
        if (name == "save_boards" && full) return std::unexpected(std::string("No space left on device"));
        return Json();
    };
    controller.updateDocument([](const DocumentPtr& d) { return withTheme(d, Theme::chalk); });
    clock.advance(600ms);
    bridge.deliver();
    ASSERT_EQ(news.size(), 1u);
    EXPECT_EQ(news[0], std::make_pair(StoreNews::SaveFailed, std::string("No space left on device")));

    // Retried 5 s later without any change, and failing again says nothing new.
    clock.advance(4999ms);
    EXPECT_EQ(saves().size(), 1u);
    clock.advance(1ms);
    ASSERT_EQ(saves().size(), 2u);
    bridge.deliver();
    EXPECT_EQ(news.size(), 1u);

    // The disk has room again: the next retry saves the newest document and says so.
    full = false;
    // The wait starts again after each failure: tries at 600, 5600 and 10600 ms.
    clock.advance(5000ms);
    bridge.deliver();
    ASSERT_EQ(saves().size(), 3u);
    EXPECT_NE(saves()[2].args.find("data")->asString().find("chalk"), std::string::npos);
    ASSERT_EQ(news.size(), 2u);
    EXPECT_EQ(news[1].first, StoreNews::SavedAgain);
    clock.advance(60000ms);
    EXPECT_EQ(saves().size(), 3u);  // no more retries once saved
}

TEST_F(StoreFixture, AStoredDocumentThatCouldNotBeReadIsToldToTheTeacher) {
    std::vector<std::pair<StoreNews, std::string>> news;
    // Must be set before start(), which delivers the failed load itself.
    store.setNews([&](StoreNews n, const std::string& e) { news.emplace_back(n, e); });
    start(std::unexpected(std::string("could not read boards.json: Permission denied")));
    ASSERT_TRUE(controller.isLoaded());
    ASSERT_EQ(news.size(), 1u);
    EXPECT_EQ(news[0].first, StoreNews::LoadFailed);
}

TEST_F(StoreFixture, AWaitingSaveIsWrittenWhenTheWindowCloses) {
    start(Json());
    clock.advance(600ms);
    controller.updateDocument([](const DocumentPtr& d) { return withTheme(d, Theme::chalk); });
    clock.advance(100ms);
    EXPECT_TRUE(store.hasPendingSave());
    store.flushPendingSave();
    ASSERT_EQ(saves().size(), 2u);
    EXPECT_NE(saves()[1].args.find("data")->asString().find("chalk"), std::string::npos);
    EXPECT_FALSE(store.hasPendingSave());
    // Passes 1200 ms, when the flushed save would have been due, to show that its timer no longer
    // writes.
    clock.advance(1000ms);
    EXPECT_EQ(saves().size(), 2u);  // not written twice
    store.flushPendingSave();
    EXPECT_EQ(saves().size(), 2u);
}

TEST_F(StoreFixture, NothingChangesBeforeTheDocumentIsLoaded) {
    // The updater would supply a whole new document, but with none loaded the controller stays
    // unloaded and no save is scheduled.
    controller.updateDocument([](const DocumentPtr&) { return defaultDocument(); });
    EXPECT_FALSE(controller.isLoaded());
    clock.advance(1000ms);
    EXPECT_TRUE(bridge.calls.empty());
}

}  // namespace
}  // namespace quorvel
