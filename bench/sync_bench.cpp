// Prints what one sync run costs for a note whose change log holds 10,000 events: the requests, the whole
// run's time, and how long the UI thread is held at a time.
//
//   sh tests/service/with-service.sh build/release/bench/sync_bench [events] [points]   (the local HTTPS service)
//   build/release/bench/sync_bench [events] [points]                                     (an instant stand-in)
#include "TestSupport.h"
#include "core/model/DocumentController.h"
#include "core/model/DocumentStore.h"
#include "core/sync/BoardSync.h"
#include "core/base/SerialQueue.h"
#include "platform/host/NetworkTransport.h"
#include "platform/host/QtAsync.h"

#include <QCoreApplication>
#include <QSslCertificate>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

using namespace quorvel;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

/// A service that accepts everything at once, answered from the event loop as the network would.
class InstantTransport final : public ServiceTransport {
public:
    void send(const std::string&, const std::string&, const std::optional<std::string>&, std::function<void(HttpResult)> done) override {
        QTimer::singleShot(0, [done = std::move(done)] { done(HttpAnswer{200, ""}); });
    }
};

/// Counts the requests and times the sync's own work on the UI thread: each answer's handling up to
/// the next request sent (or the run's end), which is one batch's share.
class MeasuredTransport final : public ServiceTransport {
public:
    explicit MeasuredTransport(ServiceTransport& inner) : inner_(inner) {}
    void send(const std::string& url, const std::string& key, const std::optional<std::string>& body,
              std::function<void(HttpResult)> done) override {
        ++requests;
        bytes += body ? body->size() : 0;
        inner_.send(url, key, body, [this, done = std::move(done)](HttpResult result) {
            const auto start = Clock::now();
            done(std::move(result));
            blocks.push_back(ms(Clock::now() - start));
        });
    }
    int requests = 0;
    size_t bytes = 0;
    std::vector<double> blocks;

private:
    ServiceTransport& inner_;
};

/// Times each piece of work posted to the UI thread: a batch written on the worker is sent from there.
class TimedUi final : public Executor {
public:
    explicit TimedUi(Executor& inner) : inner_(inner) {}
    void post(std::function<void()> work) override {
        inner_.post([this, work = std::move(work)] {
            const auto start = Clock::now();
            work();
            tasks.push_back(ms(Clock::now() - start));
        });
    }
    std::vector<double> tasks;

private:
    Executor& inner_;
};

DocumentPtr noteWithLog(int events, int points) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> pos(-2000, 2000), step(-5, 5), pressure(0.2, 1);
    auto page = std::make_shared<Page>(*newPage());
    InkLog log;
    log.reserve(static_cast<size_t>(events));
    for (int e = 0; e < events; ++e) {
        auto item = std::make_shared<Item>();
        item->id = newId();
        item->kind = ItemKind::pen;
        item->color = "ink";
        item->size = 6;
        std::vector<Sample> samples;
        double x = roundTenth(pos(rng)), y = roundTenth(pos(rng));
        for (int p = 0; p < points; ++p) {
            samples.push_back({x, y, std::round(pressure(rng) * 100) / 100});
            x = roundTenth(x + step(rng));
            y = roundTenth(y + step(rng));
        }
        item->points = std::move(samples);
        auto event = std::make_shared<InkLogEvent>();
        event->t = 1765000000000.0 + e;
        event->add.push_back(std::move(item));
        log.push_back(std::move(event));
    }
    page->log = std::move(log);
    auto doc = std::make_shared<BoardDocument>(*defaultDocument());
    doc->pages = PageList{page};
    BoardLink link;
    link.key = "K-BENCH";
    link.classId = Json(70);
    doc->board = std::move(link);
    return doc;
}

}  // namespace

int main(int argc, char** argv) {
    const int events = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int points = argc > 2 ? std::atoi(argv[2]) : 40;
    QCoreApplication app(argc, argv);

    const QString base = qEnvironmentVariable("QUORVEL_TEST_SERVICE");
    NetworkTransport network;
    InstantTransport instant;
    const bool real = !base.isEmpty();
    if (real) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(qEnvironmentVariable("QUORVEL_TEST_CA")));
        network.setTlsConfiguration(tls);
    }
    MeasuredTransport transport(real ? static_cast<ServiceTransport&>(network) : instant);

    // As in the program: the autosave's timer, serialiser thread and UI-thread answers are real; only
    // the host that would write the file is scripted.
    test::ScriptedBridge bridge;
    QtScheduler timers;
    SerialQueue serialiser("bench-doc");
    UiExecutor ui;
    DocumentStore store(bridge, timers, serialiser, ui);
    DocumentController documents(store);
    documents.setLoadedDocument(noteWithLog(events, points));
    ClassServiceClient client(transport, real ? base.toStdString() : "https://instant.test", systemTimeMs);
    // As in the program: batches are written on the document's worker and sent from the UI thread.
    TimedUi timedUi(ui);
    client.workOn(serialiser, timedUi);
    std::vector<std::string> console;
    BoardSync sync(documents, client, timers, [&](std::string_view line) { console.emplace_back(line); });

    bool finished = false;
    const auto start = Clock::now();
    sync.runInkSync([&] { finished = true; });
    const double firstBlock = ms(Clock::now() - start);
    while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double total = ms(Clock::now() - start);

    const auto& log = documents.document()->pages[0]->log;
    // The run's start builds the first batch; each answer builds the next; the last answer prunes the
    // note and lets the uploaded events go.
    const double last = transport.blocks.empty() ? 0 : transport.blocks.back();
    std::vector<double> blocks(transport.blocks.begin(), transport.blocks.end() - (transport.blocks.empty() ? 0 : 1));
    blocks.push_back(firstBlock);
    std::sort(blocks.begin(), blocks.end());
    std::printf("sync of one note with %d events (%d points a stroke), against %s\n", events, points,
                real ? qPrintable("the local HTTPS test service " + base) : "an instant stand-in transport (no service given)");
    std::printf("  requests:                     %d (%.1f MB of JSON)\n", transport.requests, static_cast<double>(transport.bytes) / 1e6);
    std::printf("  total time:                   %.0f ms\n", total);
    std::printf("  UI thread held a batch:       median %.2f ms, longest %.2f ms (an answer, up to asking for the next batch)\n",
                blocks[blocks.size() / 2], blocks.back());
    std::vector<double> sends = timedUi.tasks;
    std::sort(sends.begin(), sends.end());
    if (!sends.empty())
        std::printf("  UI thread held to send:       median %.2f ms, longest %.2f ms (handing a written batch to the network)\n",
                    sends[sends.size() / 2], sends.back());
    std::printf("  UI thread held at the end:    %.2f ms (the last answer: pruning the note, freeing what was sent)\n", last);
    std::printf("  events left in the log:       %zu%s\n", log ? log->size() : 0, console.empty() ? "" : (" — " + console.front()).c_str());
    return log && !log->empty() ? 1 : 0;
}
