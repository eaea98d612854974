// The class service client and the board sync against a scripted transport: statuses, batches, pruning, unlinking.
#include "ServiceFakes.h"
#include "TestSupport.h"
#include "core/base/Expected.h"
#include "core/model/DocumentController.h"
#include "core/sync/BoardSync.h"
#include "core/sync/ClassChoice.h"
#include "core/sync/ClassService.h"
#include "core/sync/ServiceLimits.h"

#include <gtest/gtest.h>

#include <deque>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test::ScriptedTransport;

TEST(ServiceAnswer, IsReadAsTheClientReadsIt) {
    struct Row {
        const char* name;
        HttpResult raw;
        bool ok;
        ErrorKind kind;
        std::string text;  // the message, or the answer as JSON
    };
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
        {"no answer", unexpected(std::string("Connection refused")), false, ErrorKind::transient, "Connection refused"},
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

// The largest real answer, a school of 100,000 classes, is read; an answer past either limit is not,
// and fails as a failure the sync retries.
TEST(ServiceAnswer, IsReadWithinItsLimits) {
    std::string school = R"({"schoolName":"Large School","classes":[)";
    for (int i = 0; i < 100'000; ++i) {
        if (i) school += ',';
        school += R"({"id":"3f2b8c1e-5a7d-4c9e-8b1a-)" + std::to_string(100'000'000'000 + i) +
                  R"(","grade":"Grade 10","section":"Division B","studentCount":31})";
    }
    school += "]}";
    std::string dense = "[";
    while (dense.size() < 8 << 20) dense += "0,";
    dense += "0]";
    std::string bulky = R"({"schoolName":")" + std::string(maxAnswerBytes, 'a') + R"("})";
    struct Row {
        const char* name;
        const std::string& body;
        bool ok;
    };
    const Row rows[] = {
        {"100,000 classes", school, true},
        {"over the byte limit", bulky, false},
        {"within it but too many values", dense, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ServiceAnswer answer = readServiceAnswer(HttpAnswer{200, row.body});
        ASSERT_EQ(answer.has_value(), row.ok);
        if (row.ok) {
            EXPECT_EQ(answer->find("classes")->asArray().size(), 100'000u);
        } else {
            EXPECT_EQ(answer.error().kind, ErrorKind::transient);
            EXPECT_EQ(answer.error().message, "the service's answer is larger than 16 MB");
        }
    }
}

TEST(ServiceAnswer, ABodyIsRefusedAsSoonAsItPassesTheLimit) {
    struct Row {
        const char* name;
        std::optional<std::uint64_t> declared;
        std::vector<size_t> chunks;
        bool kept;
    };
    const Row rows[] = {
        {"exactly the limit, announced", 100, {60, 40}, true},
        {"exactly the limit, not announced", std::nullopt, {100}, true},
        {"announced over it: refused before any byte", 101, {}, false},
        {"announced as 1 GiB", std::uint64_t{1} << 30, {}, false},
        {"one byte over, not announced", std::nullopt, {99, 2}, false},
        {"announced small, sent more", 10, {50, 51}, false},
        {"a chunk that alone passes it", std::nullopt, {150}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AnswerBody body(100);
        bool going = body.declared(row.declared);
        size_t sent = 0;
        for (size_t chunk : row.chunks) {
            if (!going) break;
            going = body.append(std::string(chunk, 'x'));
            sent += chunk;
        }
        EXPECT_EQ(going, row.kept);
        EXPECT_EQ(body.refused(), !row.kept);
        EXPECT_EQ(body.take().size(), row.kept ? sent : 0u);
    }
}

TEST(ServiceAnswer, TheValueCountSeesOnlyWhatIsOutsideStrings) {
    const std::pair<const char*, size_t> rows[] = {
        {"{}", 2}, {"0", 1}, {"[0,0,0]", 4}, {R"({"a":[1,{"b":2}]})", 5}, {R"(["a,b[{","c\",d"])", 3}, {R"(["\\",0])", 3},
    };
    for (auto [text, count] : rows) EXPECT_EQ(jsonValueCount(text), count) << text;
    EXPECT_EQ(jsonValueCount("[0,0,0,0,0,0]", 3), 4u);  // stops counting past the cap
}

// The board key is a credential: it goes only over https, and nothing else is tried instead.
TEST(ServiceAnswer, TheKeyIsSentOnlyOverHttps) {
    const std::pair<const char*, bool> rows[] = {
        {"https://class.velko.app", true},   {"HTTPS://class.velko.app", true}, {"https://127.0.0.1:8443", true},
        {"http://class.velko.app", false},   {"http://127.0.0.1:8443", false},  {"HTTP://localhost", false},
        {"ftp://class.velko.app", false},    {"class.velko.app", false},        {"", false},
        {"https:/class.velko.app", false},   {"httpss://class.velko.app", false},
    };
    for (auto [base, sent] : rows) {
        SCOPED_TRACE(base);
        ScriptedTransport transport;
        ClassServiceClient client{transport, base, [] { return 0.0; }};
        std::optional<ServiceAnswer> answer;
        client.getBoardInfo("K-1", [&](ServiceAnswer a) { answer = std::move(a); });
        EXPECT_EQ(transport.requests.size(), sent ? 1u : 0u);
        if (sent) continue;
        ASSERT_TRUE(answer && !*answer);
        EXPECT_EQ(answer->error().kind, ErrorKind::invalidInput);
        EXPECT_NE(answer->error().message.find("not https"), std::string::npos) << answer->error().message;
    }
}

// The board information of a large school is read on the worker, and only its reading reaches the UI thread.
TEST(ServiceAnswer, IsReadOnTheWorkerAndAnsweredOnTheUiThread) {
    ScriptedTransport transport;
    ClassServiceClient client{transport, "https://svc.test", [] { return 0.0; }};
    test::HeldExecutor worker, ui;
    client.workOn(worker, ui);
    std::optional<ServiceAnswer> answer;
    client.getBoardInfo("K-1", [&](ServiceAnswer a) { answer = std::move(a); });
    transport.answer(HttpAnswer{200, R"({"schoolName":"S","classes":[]})"});
    EXPECT_TRUE(ui.held.empty());
    ASSERT_EQ(worker.held.size(), 1u);
    worker.runAll();
    EXPECT_FALSE(answer) << "the caller hears of it on the UI thread only";
    ui.runAll();
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ(answer->value().find("schoolName")->asString(), "S");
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
        test::HeldExecutor writer;
        test::InlineExecutor ui;
        if (onWorker) client.workOn(writer, ui);
        std::optional<Expected<std::optional<double>, Error>> result;
        client.uploadNoteLog("K", noteWithEvents("n1", 450), [&](auto r) { result = r; });
        for (size_t expected : {200u, 200u, 50u}) {
            if (onWorker) {
                EXPECT_TRUE(transport.pending.empty()) << "nothing is sent before the worker wrote it";
                writer.runAll();  // reads the last answer, then writes the next batch
                writer.runAll();
            }
            ASSERT_EQ(transport.pending.size(), 1u);  // strictly one at a time
            auto body = parseJson(*transport.requests.back().body);
            ASSERT_TRUE(body);
            EXPECT_EQ(body->find("pageId")->asString(), "n1");
            EXPECT_EQ(body->find("events")->asArray().size(), expected);
            transport.answer(HttpAnswer{200, "{}"});
        }
        writer.runAll();
        ASSERT_TRUE(result && *result);
        EXPECT_EQ(**result, 1449.0);
        // Each batch has its own sentAt.
        EXPECT_NE(parseJson(*transport.requests[0].body)->find("sentAt")->asNumber(),
                  parseJson(*transport.requests[1].body)->find("sentAt")->asNumber());
    }
}

TEST_F(ClientFixture, AFailingBatchEndsTheUploadAndAnEmptyLogSendsNothing) {
    std::optional<Expected<std::optional<double>, Error>> result;
    client.uploadNoteLog("K", noteWithEvents("n1", 450), [&](auto r) { result = r; });
    transport.answer(HttpAnswer{200, "{}"});
    transport.answer(HttpAnswer{503, "{}"});
    ASSERT_TRUE(result && !*result);
    EXPECT_EQ(result->error().message, "Something went wrong (503)");
    EXPECT_EQ(transport.requests.size(), 2u);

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

TEST_F(SyncFixture, AnIntervalSetBeforeTheStartTakesTheMinutesPlace) {
    load({noteWithEvents("a", 3)});
    sync.setInterval(5s);
    sync.start();
    timers.advance(4'999ms);
    EXPECT_TRUE(transport.requests.empty());
    timers.advance(1ms);
    ASSERT_EQ(transport.requests.size(), 1u);
    transport.answer(unexpected(std::string("Host not found")));
    timers.advance(5s);
    EXPECT_EQ(transport.requests.size(), 2u);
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
    transport.answer(unexpected(std::string("Host not found")));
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
    const std::vector<ServiceClass> classes = {
        {Json(1), "Grade 10", "Division B", 20}, {Json(2), "grade 2", "A", 25},     {Json(3), "Std. 2", "Div. B", 22},
        {Json(4), "5", "A", 30},                 {Json("five"), "Class 5", "a", 31}, {Json(6), "5", "A", 31},
    };
    const ClassChoices choices(classes, byteOrder);
    EXPECT_EQ(choices.grades(), (std::vector<std::string>{"2", "5", "10"}));
    EXPECT_EQ(choices.sections("2"), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(choices.sections("7").empty());
    auto picked = choices.picked("5", "A");
    ASSERT_TRUE(picked);
    EXPECT_EQ(classes[*picked].id, Json("five"));  // 31 students, listed before the other 31
    EXPECT_FALSE(choices.picked("5", "B"));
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
