// The class service client over real HTTPS against the local test service (run under with-service.sh).
#include "QtWait.h"
#include "core/sync/ClassService.h"
#include "platform/host/NetworkTransport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSslCertificate>

namespace quorvel {
namespace {

using test::waitUntil;

struct ServiceFixture : ::testing::Test {
    std::string base = qEnvironmentVariable("QUORVEL_TEST_SERVICE").toStdString();
    NetworkTransport transport;
    ClassServiceClient client{transport, base, [] { return 1765000000000.0; }};

    ServiceFixture() {
        // This test, and nothing else, trusts the service's own certificate.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(qEnvironmentVariable("QUORVEL_TEST_CA")));
        transport.setTlsConfiguration(tls);
    }
    ServiceAnswer request(const std::string& key, const std::string& path, std::optional<Json> body = {}) {
        std::optional<ServiceAnswer> answer;
        client.serviceRequest(key, path, std::move(body), [&](ServiceAnswer a) { answer = std::move(a); });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, 20000));
        return answer.value_or(std::unexpected(Error{ErrorKind::transient, "no answer"}));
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

TEST_F(ServiceFixture, SendsTheKeyAndJsonAndNothingElse) {
    ASSERT_FALSE(base.empty()) << "run under tests/service/with-service.sh";
    auto info = request("K-1", "/v2/board/me");
    ASSERT_TRUE(info) << info.error().message;
    EXPECT_EQ(info->find("schoolName")->asString(), "Test School");
    ASSERT_TRUE(request("K-1", "/v2/board/link", Json::object({{"classId", Json(11)}})));
    ASSERT_TRUE(request("K-1", "/v2/board/me"));  // after the service tried to set a cookie

    const Json seen = recorded();
    ASSERT_TRUE(seen.isArray());
    ASSERT_GE(seen.asArray().size(), 3u);
    const Json& get = seen.asArray()[0];
    EXPECT_EQ(get.find("method")->asString(), "GET");
    EXPECT_TRUE(get.find("body")->isNull());
    const Json& headers = *get.find("headers");
    EXPECT_EQ(headers.find("X-Board-Key")->asString(), "K-1");
    EXPECT_EQ(headers.find("Content-Type"), nullptr);
    const Json& post = seen.asArray()[1];
    EXPECT_EQ(post.find("method")->asString(), "POST");
    EXPECT_EQ(post.find("body")->asString(), R"({"classId":11})");
    EXPECT_EQ(post.find("headers")->find("Content-Type")->asString(), "application/json");
    EXPECT_EQ(post.find("path")->asString(), "/v2/board/link");
    for (const Json& r : seen.asArray()) EXPECT_EQ(r.find("headers")->find("Cookie"), nullptr) << toJsonText(r);
}

TEST_F(ServiceFixture, FailuresAreTheClientsOwn) {
    struct Row {
        const char* key;
        ErrorKind kind;
        std::string message;
    };
    const Row rows[] = {
        {"K-401", ErrorKind::authentication, invalidKeyMessage},
        {"K-500", ErrorKind::transient, "x"},
        {"K-500-BARE", ErrorKind::transient, "Something went wrong (500)"},
        {"K-HTML", ErrorKind::notFound, "Something went wrong (404)"},
    };
    for (const auto& row : rows) {
        auto answer = request(row.key, "/v2/board/me");
        ASSERT_FALSE(answer) << row.key;
        EXPECT_EQ(answer.error().kind, row.kind) << row.key;
        EXPECT_EQ(answer.error().message, row.message) << row.key;
    }
}

TEST_F(ServiceFixture, TheKeyNeverLeavesTheServicesOrigin) {
    auto away = request("K-AWAY", "/v2/board/me");
    ASSERT_FALSE(away);
    EXPECT_EQ(away.error().kind, ErrorKind::transient);
    auto home = request("K-HOME", "/v2/board/me");  // a redirect within the origin is followed
    EXPECT_TRUE(home) << home.error().message;
}

TEST_F(ServiceFixture, AStalledRequestFailsAndAnUntrustedServiceIsRefused) {
    transport.setStallLimit(std::chrono::milliseconds(500));
    auto slow = request("K-SLOW", "/v2/board/me");
    ASSERT_FALSE(slow);
    EXPECT_EQ(slow.error().kind, ErrorKind::transient);

    // Without the test's own CA the certificate is not trusted: the system store decides.
    NetworkTransport system;
    ClassServiceClient strict{system, base, [] { return 0.0; }};
    std::optional<ServiceAnswer> untrusted;
    strict.getBoardInfo("K-1", [&](ServiceAnswer a) { untrusted = std::move(a); });
    ASSERT_TRUE(waitUntil([&] { return untrusted.has_value(); }));
    ASSERT_FALSE(*untrusted);
    EXPECT_EQ(untrusted->error().kind, ErrorKind::transient);
}

}  // namespace
}  // namespace quorvel
