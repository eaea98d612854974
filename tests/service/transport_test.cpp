// The class service client over real HTTPS against the local test service (run under with-service.sh).
#include "QtWait.h"
#include "ServiceFixture.h"
#include "app/shell/BoardSetup.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

namespace quorvel {
namespace {

using test::ServiceFixture;
using test::waitUntil;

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
    // Indexing starts at zero, so the server's log must hold nothing from before this test's first
    // request.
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
    // A message comes from the service's error text when there is one, as with "x", and otherwise
    // from the status, as in "Something went wrong (404)". A 401 has its own fixed message.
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
        // ASSERT leaves the whole test, so the rows after a failing one are not tried; error()
        // below would have no value to read on a success.
        ASSERT_FALSE(answer) << row.key;
        EXPECT_EQ(answer.error().kind, row.kind) << row.key;
        EXPECT_EQ(answer.error().message, row.message) << row.key;
    }
}

TEST_F(ServiceFixture, TheKeyNeverLeavesTheServicesOrigin) {
    auto away = request("K-AWAY", "/v2/board/me");
    ASSERT_FALSE(away);
    // Classed as transient, like a lost connection, and so kept apart from a rejected key, after
    // which the board sync unlinks the board.
    EXPECT_EQ(away.error().kind, ErrorKind::transient);
    auto home = request("K-HOME", "/v2/board/me");  // a redirect within the origin is followed
    EXPECT_TRUE(home) << home.error().message;
}

TEST_F(ServiceFixture, AStalledRequestFailsAndAnUntrustedServiceIsRefused) {
    // Must stay well under the 20 seconds request() waits. Its fallback error is transient too, so
    // the kind checked below can't tell a stall from no answer; only the EXPECT inside request()
    // can.
    transport.setStallLimit(std::chrono::milliseconds(500));
    auto slow = request("K-SLOW", "/v2/board/me");
    ASSERT_FALSE(slow);
    EXPECT_EQ(slow.error().kind, ErrorKind::transient);

    // Without the test's own CA the certificate is not trusted: the system store decides.
    NetworkTransport system;
    ClassServiceClient strict{system, base, [] { return 0.0; }};
    std::optional<ServiceAnswer> untrusted;
    // Called directly because request() is tied to the fixture's client, whose transport has the
    // test CA installed.
    strict.getBoardInfo("K-1", [&](ServiceAnswer a) { untrusted = std::move(a); });
    ASSERT_TRUE(waitUntil([&] { return untrusted.has_value(); }));
    ASSERT_FALSE(*untrusted);
    EXPECT_EQ(untrusted->error().kind, ErrorKind::transient);
}

// The setup screen over real HTTPS: what it sends, and what it makes of each kind of answer.
TEST_F(ServiceFixture, TheSetupScreenLinksTheBoardThroughTheService) {
    struct Row {
        const char* name;
        QString typed;
        QString grade, section;  ///< chosen when the class stage shows
        std::optional<Json> linked;  ///< the class linked, nothing when the screen stays
        QString label;  ///< of the link, or the last text shown
        std::vector<std::string> paths;  ///< the requests the service received, in order
    };
    const Row rows[] = {
        {"a school with classes", "  K-1  ", "5", "A", Json(12), "Standard 5 A", {"/v2/board/me", "/v2/board/link"}},
        {"the service names the class", " K-LINKED\t", "", "", Json(70), "Standard 7 B", {"/v2/board/me"}},
        {"a school without classes", "K-NOCLASSES", "", "", std::nullopt, "Test School has no classes yet. Add one first, then come back.",
         {"/v2/board/me"}},
        {"a rejected key", "K-401", "", "", std::nullopt, "That key isn't valid. Check it and try again.", {"/v2/board/me"}},
        {"a failing service", "K-500", "", "", std::nullopt, "Couldn't reach Velko. Check this board's internet and try again.", {"/v2/board/me"}},
        {"an answer past the limit", "K-HUGE", "", "", std::nullopt, "Couldn't reach Velko. Check this board's internet and try again.",
         {"/v2/board/me"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t before = recorded().asArray().size();
        BoardSetup setup(client);
        setup.resize(1280, 900);
        setup.show();
        std::optional<BoardLink> link;
        setup.setOnDone([&](BoardLink l) { link = std::move(l); });
        setup.begin();
        auto button = [&](const QString& text) -> QAbstractButton* {
            for (auto* b : setup.findChildren<QAbstractButton*>())
                if (b->text() == text && b->isVisibleTo(&setup)) return b;
            return nullptr;
        };
        auto* key = setup.findChild<QLineEdit*>();
        ASSERT_NE(key, nullptr);
        key->insert(row.typed);
        button("Next")->click();
        ASSERT_TRUE(waitUntil([&] { return !setup.flow().view().busy; }, 20000));
        if (!row.grade.isEmpty()) {
            for (auto [name, value] : {std::pair{"Standard", row.grade}, std::pair{"Division", row.section}}) {
                QComboBox* box = nullptr;
                for (auto* b : setup.findChildren<QComboBox*>())
                    if (b->accessibleName() == name) box = b;
                ASSERT_NE(box, nullptr);
                const int index = box->findText(value);
                ASSERT_GE(index, 0);
                box->setCurrentIndex(index);
                emit box->activated(index);
            }
            button("Finish")->click();
            ASSERT_TRUE(waitUntil([&] { return link.has_value() || !setup.flow().view().busy; }, 20000));
        }
        if (row.linked) {
            ASSERT_TRUE(link);
            EXPECT_EQ(link->key, row.typed.trimmed().toStdString());
            EXPECT_EQ(link->classId, *row.linked);
            EXPECT_EQ(link->label, row.label.toStdString());
            EXPECT_EQ(link->schoolName, "Test School");
        } else {
            EXPECT_FALSE(link);
            QStringList shown;
            for (auto* l : setup.findChildren<QLabel*>())
                if (l->isVisibleTo(&setup)) shown << l->text();
            EXPECT_TRUE(shown.contains(row.label)) << shown.join(" | ").toStdString();
        }
        const Json seen = recorded();
        std::vector<std::string> paths;
        for (size_t i = before; i < seen.asArray().size(); ++i) {
            const Json& r = seen.asArray()[i];
            paths.push_back(r.find("path")->asString());
            EXPECT_EQ(r.find("headers")->find("X-Board-Key")->asString(), row.typed.trimmed().toStdString());
            if (paths.back() == "/v2/board/link") {
                EXPECT_EQ(r.find("body")->asString(), toJsonText(Json::object({{"classId", *row.linked}})));
            }
        }
        EXPECT_EQ(paths, row.paths);
    }
}

}  // namespace
}  // namespace quorvel
