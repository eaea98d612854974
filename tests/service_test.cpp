// The class service client and the board sync against a scripted transport: statuses, batches, pruning, unlinking.
#include "ServiceFakes.h"
#include "TestSupport.h"
#include "core/model/DocumentController.h"
#include "core/sync/BoardSync.h"
#include "core/sync/ClassChoice.h"
#include "core/sync/ClassService.h"

#include <gtest/gtest.h>

#include <deque>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test::ScriptedTransport;

// Checks the service code with no network and no real clock: a scripted transport records requests
// and holds them until the test supplies an answer, and a fake scheduler moves time. The tests
// follow the data upwards, from sorting raw HTTP results into answers and error kinds, through the
// client splitting a note's log into batches, to the board sync, which uploads notes and deleted
// records, prunes what was accepted and unlinks on a 401. The last group covers the pure functions
// that turn a school's class list into grade and section choices.
TEST(ServiceAnswer, IsReadAsTheClientReadsIt) {
    struct Row {
        const char* name;
        HttpResult raw;
        bool ok;
        // Compared only when ok is false; the successful rows leave it at its zero value.
        ErrorKind kind;
        std::string text;  // the message, or the answer as JSON
    };
    // The rows fix the precedence. A 401 is decided before the body is looked at; for other
    // failures an error string is used as it stands, even when empty, while null or unreadable
    // JSON falls back to the status text. A successful answer that isn't an object becomes {}.
    const Row rows[] = {
        {"401 whatever the body", HttpAnswer{401, R"({"error":"x"})"}, false, ErrorKind::authentication, invalidKeyMessage},
        {"500 with error", HttpAnswer{500, R"({"error":"x"})"}, false, ErrorKind::transient, "x"},
        {"429 busy", HttpAnswer{429, R"({"error":"slow down"})"}, false, ErrorKind::transient, "slow down"},
        {"400 refused", HttpAnswer{400, R"({"error":"bad classId"})"}, false, ErrorKind::invalidInput, "bad classId"},
        {"500 with an empty error", HttpAnswer{500, R"({"error":""})"}, false, ErrorKind::transient, ""},
        {"500 with a null error", HttpAnswer{500, R"({"error":null})"}, false, ErrorKind::transient, "Something went wrong (500)"},
        {"404 not JSON", HttpAnswer{404, "<html>"}, false, ErrorKind::notFound, "Something went wrong (404)"},
        {"200 empty body", HttpAnswer{200, ""}, true, {}, "{}"},
        {"204 not an object", HttpAnswer{204, "[1]"}, true, {}, "{}"},
        {"200 object", HttpAnswer{200, R"({"schoolName":"S"})"}, true, {}, R"({"schoolName":"S"})"},
        {"no answer", std::unexpected(std::string("Connection refused")), false, ErrorKind::transient, "Connection refused"},
    };
    for (const auto& row : rows) {
        const ServiceAnswer answer = readServiceAnswer(row.raw);
        ASSERT_EQ(answer.has_value(), row.ok) << row.name;
        if (row.ok) {
            EXPECT_EQ(toJsonText(*answer), row.text) << row.name;
        } else {
            EXPECT_EQ(answer.error().kind, row.kind) << row.name;
            EXPECT_EQ(answer.error().message, row.text) << row.name;
        }
    }
}

// Event times run from t0 in steps of one, so 450 events starting at 1000 end at 1449. A count of
// 0 gives a log that is present but empty, not a missing one.
PagePtr noteWithEvents(std::string id, int count, double t0 = 1000) {
    auto page = std::make_shared<Page>();
    page->id = std::move(id);
    InkLog log;
    for (int i = 0; i < count; ++i) {
        auto ev = std::make_shared<InkLogEvent>();
        ev->t = t0 + i;
        ev->del = {"x" + std::to_string(i)};
        log.push_back(ev);
    }
    page->log = std::move(log);
    return page;
}

// The clock moves on by one at every reading, so two readings are never equal. The transport is
// declared before the client that is built on it.
struct ClientFixture : ::testing::Test {
    ScriptedTransport transport;
    double now = 5000;
    ClassServiceClient client{transport, "https://dev-api.example:8443", [this] { return now++; }};
};

TEST_F(ClientFixture, RequestsCarryTheKeyAndJsonBodiesOnly) {
    // Neither request gets an answer; the test looks only at what was sent, which is on record as
    // soon as the calls return.
    client.getBoardInfo("K-1", [](ServiceAnswer) {});
    client.postBoardLink("K-1", Json(7), [](ServiceAnswer) {});
    ASSERT_EQ(transport.requests.size(), 2u);
    EXPECT_EQ(transport.requests[0].url, "https://dev-api.example:8443/v2/board/me");
    EXPECT_FALSE(transport.requests[0].body.has_value());
    EXPECT_EQ(transport.requests[0].key, "K-1");
    EXPECT_EQ(transport.requests[1].url, "https://dev-api.example:8443/v2/board/link");
    EXPECT_EQ(transport.requests[1].body, R"({"classId":7})");
}

TEST(ClassServiceClient, UploadsALongLogInBatchesOneAfterAnother) {
    // Written where asked, or on a worker and sent from the UI thread: the same requests either way.
    for (bool onWorker : {false, true}) {
        SCOPED_TRACE(onWorker ? "written on a worker" : "written where asked");
        ScriptedTransport transport;
        double now = 5000;
        ClassServiceClient client{transport, "https://dev-api.example:8443", [&now] { return now++; }};
        // HeldExecutor keeps the writing job until runAll, which exposes the moment between asking
        // for a batch and sending it. The UI executor runs its work in place, so a written batch
        // is sent before runAll returns.
        test::HeldExecutor writer;
        test::InlineExecutor ui;
        if (onWorker) client.writeBatchesOn(writer, ui);
        std::optional<std::expected<std::optional<double>, Error>> result;
        client.uploadNoteLog("K", noteWithEvents("n1", 450), [&](auto r) { result = r; });
        // 450 events split at 200 into 200, 200 and 50. Answering one batch is what sets off the
        // next, so each pass of the loop finds a single request waiting.
        for (size_t expected : {200u, 200u, 50u}) {
            if (onWorker) {
                EXPECT_TRUE(transport.pending.empty()) << "nothing is sent before the worker wrote it";
                writer.runAll();
            }
            ASSERT_EQ(transport.pending.size(), 1u);  // strictly one at a time
            auto body = parseJson(*transport.requests.back().body);
            ASSERT_TRUE(body);
            EXPECT_EQ(body->find("pageId")->asString(), "n1");
            EXPECT_EQ(body->find("events")->asArray().size(), expected);
            transport.answer(HttpAnswer{200, "{}"});
        }
        // Three layers are checked: the callback ran, the upload succeeded, and it carries a time.
        // That time is the last accepted event's, 1000 + 449 = 1449, and tells the caller how far
        // the log may be pruned.
        ASSERT_TRUE(result && *result);
        EXPECT_EQ(**result, 1449.0);
        // Each batch has its own sentAt.
        EXPECT_NE(parseJson(*transport.requests[0].body)->find("sentAt")->asNumber(),
                  parseJson(*transport.requests[1].body)->find("sentAt")->asNumber());
    }
}

TEST_F(ClientFixture, AFailingBatchEndsTheUploadAndAnEmptyLogSendsNothing) {
    std::optional<std::expected<std::optional<double>, Error>> result;
    client.uploadNoteLog("K", noteWithEvents("n1", 450), [&](auto r) { result = r; });
    transport.answer(HttpAnswer{200, "{}"});
    // The second batch fails, so the last 50 events are never sent and the request count stays at
    // two.
    transport.answer(HttpAnswer{503, "{}"});
    ASSERT_TRUE(result && !*result);
    EXPECT_EQ(result->error().message, "Something went wrong (503)");
    EXPECT_EQ(transport.requests.size(), 2u);

    // Cleared so that the checks below can't pass on the earlier result. An empty log calls back
    // before returning, with success but no time, since no event was accepted.
    result.reset();
    client.uploadNoteLog("K", noteWithEvents("n2", 0), [&](auto r) { result = r; });
    ASSERT_TRUE(result && *result);
    EXPECT_FALSE(result->value().has_value());
    EXPECT_EQ(transport.requests.size(), 2u);
}

// Members are declared in the order they depend on one another, from the bridge up to the sync.
// Work runs in place and the clock stands at 10000, later than the events noteWithEvents makes
// from its default start of 1000.
struct SyncFixture : ::testing::Test {
    test::ScriptedBridge bridge;
    test::FakeScheduler timers;
    test::InlineExecutor inlineWork;
    DocumentStore store{bridge, timers, inlineWork, inlineWork, [](std::string_view) {}};
    double now = 10'000;
    DocumentController docs{store, [this] { return now; }};
    ScriptedTransport transport;
    ClassServiceClient client{transport, "https://dev-api.example", [this] { return now; }};
    std::vector<std::string> console;
    BoardSync sync{docs, client, timers, [this](std::string_view m) { console.emplace_back(m); }};

    // Installs a document that is already linked, with key K and class 1, since an unlinked board
    // or one without a key sends nothing.
    void load(std::vector<PagePtr> pages, std::optional<PageList> deleted = {}) {
        auto doc = std::make_shared<BoardDocument>();
        doc->pages = std::move(pages);
        doc->deleted = std::move(deleted);
        doc->board = BoardLink{.key = "K", .classId = Json(1), .label = {}, .schoolName = {}, .extra = {}};
        docs.setLoadedDocument(doc);
    }
    // A missing log and an empty one both count as 0, so tests using this don't depend on which of
    // the two pruning leaves behind.
    size_t logSize(size_t note) const { return docs.document()->pages[note]->log ? docs.document()->pages[note]->log->size() : 0; }
};

TEST_F(SyncFixture, TheFirstRunComesAfterAMinuteAndPrunesWhatWasAccepted) {
    load({noteWithEvents("a", 450), noteWithEvents("b", 0)});
    sync.start();
    // One millisecond short of the minute nothing may be sent; the single millisecond added next
    // reaches 60,000 and starts the run.
    timers.advance(59'999ms);
    EXPECT_TRUE(transport.requests.empty());
    timers.advance(1ms);
    ASSERT_EQ(transport.requests.size(), 1u);
    transport.answer(HttpAnswer{200, "{}"});
    // A stroke drawn while the upload is in flight: its event is newer and stays.
    docs.commitItems([](const ItemListPtr& l) {
        auto next = std::make_shared<ItemList>(*l);
        auto item = std::make_shared<Item>();
        item->id = "new";
        item->kind = ItemKind::pen;
        next->push_back(item);
        return ItemListPtr(std::move(next));
    });
    transport.answerAll(200);
    transport.answerAll(200);
    EXPECT_FALSE(sync.isRunning());
    // The upload was accepted up to 1449, so all 450 original events go. The new stroke's event
    // lies beyond that time and is the one left, although it was added before the run ended.
    ASSERT_EQ(logSize(0), 1u);
    EXPECT_EQ((*docs.document()->pages[0]->log)[0]->add.at(0)->id, "new");
    EXPECT_EQ(transport.requests.size(), 3u);  // note b had nothing to send
}

TEST_F(SyncFixture, EmptiedDeletedRecordsLeaveTheDocument) {
    // "gone" has nothing to upload and can leave straight away, while "left" must first have its
    // two events accepted. That accounts for the single request counted at the end.
    load({noteWithEvents("a", 0)}, PageList{noteWithEvents("gone", 0), noteWithEvents("left", 2)});
    sync.runInkSync();
    transport.answerAll(200);
    // The list itself stays in the document, present but empty, after its last record is removed.
    ASSERT_TRUE(docs.document()->deleted.has_value());
    EXPECT_TRUE(docs.document()->deleted->empty());
    EXPECT_EQ(transport.requests.size(), 1u);
}

TEST_F(SyncFixture, ARejectedKeyUnlinksAfterPruningWhatWentBefore) {
    load({noteWithEvents("a", 3), noteWithEvents("b", 3)});
    sync.runInkSync();
    // Three events fit in one batch, so this answer completes note a and the next one, the 401,
    // belongs to note b.
    transport.answer(HttpAnswer{200, "{}"});
    transport.answer(HttpAnswer{401, "{}"});
    EXPECT_FALSE(docs.document()->board.has_value());
    // Note a was pruned although the run ended in a rejection, so its events won't be uploaded a
    // second time after a new link.
    EXPECT_EQ(logSize(0), 0u);
    EXPECT_EQ(logSize(1), 3u);  // the logs stay for the next link
    EXPECT_FALSE(sync.isRunning());
}

TEST_F(SyncFixture, OtherFailuresWarnAndKeepEverything) {
    load({noteWithEvents("a", 3)});
    sync.start();
    timers.advance(60s);
    // A failure with no HTTP status at all. Its text reaches the console line unchanged, and the
    // board stays linked for the next attempt.
    transport.answer(std::unexpected(std::string("Host not found")));
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], "board sync will retry: Host not found");
    EXPECT_EQ(logSize(0), 3u);
    timers.advance(60s);  // and again a minute later
    EXPECT_EQ(transport.requests.size(), 2u);
}

TEST_F(SyncFixture, ATickDuringARunStartsNoSecondRun) {
    load({noteWithEvents("a", 3)});
    sync.start();
    timers.advance(60s);
    ASSERT_TRUE(sync.isRunning());
    bool done = false;
    // The callback fires even though this call starts nothing, so a caller waiting on it isn't
    // left hanging.
    sync.runInkSync([&] { done = true; });
    EXPECT_TRUE(done);  // at once: a run is already under way
    timers.advance(60s);
    EXPECT_EQ(transport.requests.size(), 1u);
    transport.answerAll(200);
    EXPECT_FALSE(sync.isRunning());
}

TEST_F(SyncFixture, AnUnlinkedBoardOrOneWithoutItsKeyYetSendsNothing) {
    load({noteWithEvents("a", 3)});
    docs.updateDocument([](const DocumentPtr& d) {
        // Documents are shared through pointers, so the change is made on a copy. The board entry
        // remains and only its key is cleared, which tests a different condition from the
        // unlinking further down.
        auto next = std::make_shared<BoardDocument>(*d);
        next->board->key.reset();
        return next;
    });
    sync.runInkSync();
    docs.unlinkBoard();
    sync.runInkSync();
    EXPECT_TRUE(transport.requests.empty());
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// Reduces the comparison to -1, 0 or 1 and goes by bytes alone, so the expected orders don't vary
// with the machine's locale.
int byteOrder(std::string_view a, std::string_view b) { return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1); }

TEST(ClassChoice, GradesAndSectionsAreReadAsSchoolsWriteThem) {
    // One leading word is removed and the rest is trimmed and upper-cased. The word needs no space
    // after it, so "Classroom 4" loses "Class" and gives "ROOM 4", and it is removed once only, so
    // "Grade Grade 1" keeps its second "GRADE".
    const std::pair<const char*, const char*> grades[] = {
        {"Grade 10", "10"}, {"grade 2", "2"}, {"Std. 2", "2"}, {"std 3", "3"}, {"  Standard 7 ", "7"},
        {"class2", "2"}, {"Classroom 4", "ROOM 4"}, {"5a", "5A"}, {"Grade Grade 1", "GRADE 1"},
    };
    for (auto [in, out] : grades) EXPECT_EQ(normalizeGrade(in), out) << in;
    const std::pair<const char*, const char*> sections[] = {
        {"Division A", "A"}, {"Div. C", "C"}, {"div D", "D"}, {"Section b", "B"}, {"divisionE", "E"}, {" x ", "X"},
    };
    for (auto [in, out] : sections) EXPECT_EQ(normalizeSection(in), out) << in;
}

TEST(ClassChoice, ChoicesComeInNaturalOrderAndTheLargestClassIsPicked) {
    // Spellings are normalised before they are compared: "grade 2" and "Std. 2" merge into 2, and
    // "Class 5" with "a" joins the other 5 A entries. Ids may be numbers or strings and are handed
    // back as given.
    const std::vector<ServiceClass> classes = {
        {Json(1), "Grade 10", "Division B", 20}, {Json(2), "grade 2", "A", 25},     {Json(3), "Std. 2", "Div. B", 22},
        {Json(4), "5", "A", 30},                 {Json("five"), "Class 5", "a", 31}, {Json(6), "5", "A", 31},
    };
    EXPECT_EQ(gradeChoices(classes, byteOrder), (std::vector<std::string>{"2", "5", "10"}));
    EXPECT_EQ(sectionChoices(classes, "2", byteOrder), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(sectionChoices(classes, "7", byteOrder).empty());
    auto picked = pickClass(classes, "5", "A");
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->id, Json("five"));  // 31 students, listed before the other 31
    EXPECT_FALSE(pickClass(classes, "5", "B"));
    // Runs of digits compare by value, so 9 comes before 10 although its byte is larger, and
    // leading zeros make no difference.
    EXPECT_LT(naturalCompare("Room 9", "Room 10", byteOrder), 0);
    EXPECT_EQ(naturalCompare("007", "7", byteOrder), 0);
}

TEST(ClassChoice, ReadsTheClassesOfAnAnswer) {
    // The bare 7 is skipped because it isn't an object, while {"id":2} is kept with an empty
    // grade, so two classes come out of three entries.
    auto info = parseJson(R"({"schoolName":"S","classes":[{"id":"c-1","grade":"1","section":"A","studentCount":3},7,{"id":2}]})");
    ASSERT_TRUE(info);
    const auto classes = readClasses(*info);
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].id, Json("c-1"));
    EXPECT_EQ(classes[0].studentCount, 3);
    EXPECT_EQ(classes[1].grade, "");
    // An answer with no classes field gives an empty list, not an error.
    EXPECT_TRUE(readClasses(Json::object({})).empty());
}

}  // namespace
}  // namespace quorvel
