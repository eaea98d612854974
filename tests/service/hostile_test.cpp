// A class service that misbehaves, over real HTTPS: answers of endless size or endless time end bounded,
// the board goes on meanwhile, the sync says it will retry and uploads once the service behaves, and the
// board key is never sent in the clear.
#include "QtWait.h"
#include "ServiceFixture.h"
#include "TestSupport.h"
#include "core/model/DocumentController.h"
#include "core/model/DocumentStore.h"
#include "core/sync/BoardSync.h"
#include "core/sync/ServiceLimits.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

#include <fstream>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using test::ServiceFixture;
using test::waitUntil;

/// The process's peak resident memory so far, in MB.
double peakResidentMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

/// A timer on the UI thread, as the board's frames are: the longest it waited to run.
struct UiTicker {
    QTimer timer;
    QElapsedTimer since;
    qint64 longestGap = 0;
    UiTicker() {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longestGap = std::max(longestGap, since.restart());
        });
        since.start();
        timer.start();
    }
};

const std::string tooLarge = "the service's answer is larger than 16 MB";
const std::string tooLong = "the service did not finish answering within 1500 ms";

TEST_F(ServiceFixture, AnswersOfEndlessSizeOrTimeEndBoundedWhileTheBoardGoesOn) {
    transport.setRequestLimit(1500ms);
    struct Row {
        const char* key;
        const std::string& message;
    };
    const Row rows[] = {
        {"K-HUGE", tooLarge},     // announces and sends 1 GiB
        {"K-ENDLESS", tooLarge},  // no length, no end
        {"K-TRICKLE", tooLong},   // a byte every half second: never stalls
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const double before = peakResidentMb();
        UiTicker ticker;
        auto answer = request(row.key, "/v2/board/me");
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().kind, ErrorKind::transient);
        EXPECT_EQ(answer.error().message, row.message);
        // Bounds, far from what the service sent.
        EXPECT_LT(peakResidentMb() - before, 200.0);
        EXPECT_LT(std::max(ticker.longestGap, ticker.since.elapsed()), 1000) << "the UI thread was held";
    }
}

TEST_F(ServiceFixture, TheBoardInformationOfAVeryLargeSchoolIsRead) {
    UiTicker ticker;
    auto info = request("K-LARGE-SCHOOL", "/v2/board/me");
    ASSERT_TRUE(info) << info.error().message;
    EXPECT_EQ(info->find("classes")->asArray().size(), 100'000u);
    EXPECT_LT(ticker.longestGap, 1000) << "the UI thread was held";
}

TEST_F(ServiceFixture, ASyncTheServiceHoldsUpIsRetriedAndTheNextMinutesUploads) {
    transport.setRequestLimit(1500ms);
    test::ScriptedBridge bridge;
    test::FakeScheduler timers;
    test::InlineExecutor inlineWork;
    DocumentStore store{bridge, timers, inlineWork, inlineWork, [](std::string_view) {}};
    DocumentController docs{store};
    std::vector<std::string> console;
    BoardSync sync{docs, client, timers, [&](std::string_view line) { console.emplace_back(line); }};

    struct Row {
        const char* mode;
        const std::string& message;
    };
    const Row rows[] = {{"huge", tooLarge}, {"endless", tooLarge}, {"trickle", tooLong}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        const std::string key = std::string("K-SYNC-") + row.mode;
        auto doc = std::make_shared<BoardDocument>(*defaultDocument());
        auto note = std::make_shared<Page>(*doc->pages.at(0));
        InkLog log;
        for (int i = 0; i < 3; ++i) {
            auto ev = std::make_shared<InkLogEvent>();
            ev->t = 1000 + i;
            ev->del = {"x" + std::to_string(i)};
            log.push_back(ev);
        }
        note->log = std::move(log);
        doc->pages = {note};
        doc->board = BoardLink{.key = key, .classId = Json(70), .label = {}, .schoolName = {}, .extra = {}};
        docs.setLoadedDocument(doc);
        const auto logSize = [&] { return docs.document()->pages[0]->log ? docs.document()->pages[0]->log->size() : 0; };

        behave(row.mode);
        console.clear();
        sync.start();
        timers.advance(60s);
        ASSERT_TRUE(sync.isRunning());
        ASSERT_TRUE(waitUntil([&] { return !sync.isRunning(); }, 20000)) << "the run never ends";
        EXPECT_EQ(console, std::vector<std::string>{"board sync will retry: " + row.message});
        EXPECT_EQ(logSize(), 3u);

        behave("normal");
        timers.advance(60s);
        ASSERT_TRUE(waitUntil([&] { return !sync.isRunning(); }, 20000));
        EXPECT_EQ(logSize(), 0u) << "the next minute's run uploads";
        size_t uploads = 0;
        const Json seen = recorded();
        for (const Json& r : seen.asArray())
            if (r.find("path")->asString() == "/v2/board/ink" && r.find("headers")->find("X-Board-Key")->asString() == key) ++uploads;
        EXPECT_EQ(uploads, 2u);  // the one held up, and the one accepted
    }
}

TEST_F(ServiceFixture, TheBoardKeyIsNeverSentInTheClear) {
    transport.setStallLimit(500ms);
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
    const std::string address = "http://127.0.0.1:" + std::to_string(plain.serverPort());
    ClassServiceClient clear{transport, address, [] { return 0.0; }};

    std::optional<ServiceAnswer> fromClient;
    clear.getBoardInfo("K-1", [&](ServiceAnswer a) { fromClient = std::move(a); });
    std::optional<HttpResult> fromTransport;
    transport.send(address + "/v2/board/me", "K-1", std::nullopt, [&](HttpResult r) { fromTransport = std::move(r); });
    ASSERT_TRUE(waitUntil([&] { return fromClient && fromTransport; }, 5000));
    ASSERT_FALSE(*fromClient);
    EXPECT_EQ(fromClient->error().kind, ErrorKind::invalidInput);
    EXPECT_EQ(fromClient->error().message, "the class service's address is not https, so the board key is not sent: " + address + "/v2/board/me");
    ASSERT_FALSE(*fromTransport);
    EXPECT_NE(fromTransport->error().find("not https"), std::string::npos) << fromTransport->error();
    waitUntil([] { return false; }, 200);  // time for a connection that should not come
    EXPECT_FALSE(plain.hasPendingConnections()) << "a request went out in the clear";
}

}  // namespace
}  // namespace quorvel
