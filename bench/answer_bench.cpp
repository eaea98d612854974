// Prints what one hostile answer of the class service costs the board: the outcome, how long until the
// request ended, the growth of the process's peak resident memory, and the longest the UI thread went
// without running a timer meanwhile.
//
// The client reads answers as the program does, on a worker (the limits: core/sync/ServiceLimits.h).
//
//   sh tests/service/with-service.sh build/release/bench/answer_bench [KEY] [REQUEST-LIMIT-MS]
//
// KEY: K-HUGE (1 GiB announced and sent), K-ENDLESS (no length, no end), K-TRICKLE (a byte every half
// second), K-LARGE-SCHOOL (the board information of 100,000 classes), K-1 (a small school).
#include "core/base/SerialQueue.h"
#include "core/sync/ClassService.h"
#include "platform/host/NetworkTransport.h"
#include "platform/host/QtAsync.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSslCertificate>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace quorvel;

namespace {

/// The process's peak resident memory so far, in MB.
double peakResidentMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string key = argc > 1 ? argv[1] : "K-HUGE";
    const QString base = qEnvironmentVariable("QUORVEL_TEST_SERVICE");
    if (base.isEmpty()) {
        std::fprintf(stderr, "run under tests/service/with-service.sh\n");
        return 2;
    }
    NetworkTransport network;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(qEnvironmentVariable("QUORVEL_TEST_CA")));
    network.setTlsConfiguration(tls);
    if (argc > 2) network.setRequestLimit(std::chrono::milliseconds(std::atoll(argv[2])));
    ClassServiceClient client(network, base.toStdString(), [] { return 0.0; });
    SerialQueue worker("bench-answers");
    UiExecutor ui;
    client.workOn(worker, ui);

    // A timer on the UI thread, as the board's frames are: the longest gap between its runs.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    const double before = peakResidentMb();
    std::optional<ServiceAnswer> answer;
    QElapsedTimer took;
    took.start();
    sinceTick.start();
    ticker.start();
    client.getBoardInfo(key, [&](ServiceAnswer a) { answer = std::move(a); });
    while (!answer) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    longestGap = std::max(longestGap, sinceTick.elapsed());
    std::printf("board information asked with %s from %s\n", key.c_str(), qPrintable(base));
    const Json* classes = *answer ? (*answer)->find("classes") : nullptr;
    const std::string got = classes && classes->isArray() ? "an answer of " + std::to_string(classes->asArray().size()) + " classes" : "an answer";
    std::printf("  outcome:                      %s\n", *answer ? got.c_str() : ("failed: " + answer->error().message).c_str());
    std::printf("  until the request ended:      %lld ms\n", static_cast<long long>(took.elapsed()));
    std::printf("  peak resident memory growth:  %.0f MB\n", peakResidentMb() - before);
    std::printf("  longest UI-thread gap:        %lld ms (a 10 ms timer)\n", static_cast<long long>(longestGap));
    return 0;
}
