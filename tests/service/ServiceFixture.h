// The class service over real HTTPS: a client and transport that trust the local test service (run under with-service.sh).
#pragma once

#include "QtWait.h"
#include "core/base/SerialQueue.h"
#include "core/sync/ClassService.h"
#include "platform/host/NetworkTransport.h"
#include "platform/host/QtAsync.h"

#include <gtest/gtest.h>

#include <QSslCertificate>

namespace quorvel::test {

struct ServiceFixture : ::testing::Test {
    std::string base = qEnvironmentVariable("QUORVEL_TEST_SERVICE").toStdString();
    // As in the program: answers are read on a worker and handed back on the UI thread (which
    // outlives the worker's last hand-over).
    UiExecutor ui;
    SerialQueue worker{"test-answers"};
    NetworkTransport transport;
    ClassServiceClient client{transport, base, [] { return 1765000000000.0; }};

    ServiceFixture() {
        // This test, and nothing else, trusts the service's own certificate.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(qEnvironmentVariable("QUORVEL_TEST_CA")));
        transport.setTlsConfiguration(tls);
        client.workOn(worker, ui);
    }
    ServiceAnswer request(const std::string& key, const std::string& path, std::optional<Json> body = {}) {
        std::optional<ServiceAnswer> answer;
        client.serviceRequest(key, path, std::move(body), [&](ServiceAnswer a) { answer = std::move(a); });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, 20000));
        return answer.value_or(std::unexpected(Error{ErrorKind::transient, "no answer"}));
    }
    /// Every board request from now on answers as `mode` says ("huge", "endless", "trickle", "normal").
    void behave(const std::string& mode) {
        std::optional<HttpResult> done;
        transport.send(base + "/control/behave", "", toJsonText(Json::object({{"mode", Json(mode)}})), [&](HttpResult r) { done = r; });
        EXPECT_TRUE(waitUntil([&] { return done.has_value(); }));
        EXPECT_TRUE(done && *done && (*done)->status == 200) << mode;
    }
    Json recorded() {
        std::optional<Json> seen;
        transport.send(base + "/recorded", "", std::nullopt, [&](HttpResult r) {
            auto parsed = r ? parseJson(r->body) : std::expected<Json, std::string>(std::unexpected(std::string()));
            seen = parsed ? *parsed : Json();
        });
        EXPECT_TRUE(waitUntil([&] { return seen.has_value(); }));
        return seen.value_or(Json());
    }
};

}  // namespace quorvel::test
