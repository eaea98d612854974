// The real program against the local test service (run under with-service.sh), which it trusts and nothing else.
// QUORVEL_TEST_REQUEST_LIMIT_MS, when set, is how long a request may take instead of the program's own limit;
// QUORVEL_TEST_SYNC_INTERVAL_MS, the time between syncs instead of the program's minute.
#include "app/HostApp.h"

#include <QApplication>
#include <QSslCertificate>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    const QString base = qEnvironmentVariable("QUORVEL_TEST_SERVICE"), ca = qEnvironmentVariable("QUORVEL_TEST_CA");
    if (base.isEmpty() || ca.isEmpty()) {
        std::fprintf(stderr, "run under tests/service/with-service.sh, which sets QUORVEL_TEST_SERVICE and QUORVEL_TEST_CA\n");
        return 2;
    }
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
    try {
        QApplication app(argc, argv);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(ca));
        quorvel::ServiceEndpoint service{base.toStdString(), tls, std::nullopt, std::nullopt};
        bool given = false;
        const int limit = qEnvironmentVariableIntValue("QUORVEL_TEST_REQUEST_LIMIT_MS", &given);
        if (given && limit > 0) service.requestLimit = std::chrono::milliseconds(limit);
        const int interval = qEnvironmentVariableIntValue("QUORVEL_TEST_SYNC_INTERVAL_MS", &given);
        if (given && interval > 0) service.syncInterval = std::chrono::milliseconds(interval);
        return quorvel::runHost(app, service);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error while running quorvel: %s\n", e.what());
    }
    return 1;
}
