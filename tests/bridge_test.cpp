// The command bridge: refusals before any command code runs, answers on the UI thread, file work in order off it.
#include "QtWait.h"
#include "TestSupport.h"
#include "platform/files/FileCommands.h"
#include "platform/host/HostBridge.h"
#include "platform/host/HostCommands.h"
#include "platform/host/Pending.h"
#include "platform/host/Updater.h"

#include <fstream>
#include <tuple>
#include <gtest/gtest.h>

#include <QThread>

#include <atomic>

namespace quorvel {
namespace {

using test::waitUntil;

// Drives named commands through HostBridge and checks what is refused, on which thread things
// happen and in what order. The fixture registers two commands on the file lane and one on the
// network lane; their handlers record thread and count through note. Its call turns the
// asynchronous invoke into a blocking one: it passes a callback, lets waitUntil run until the
// answer lands and returns it. The last test installs the host commands over a temporary home and
// drives them in the same way, with lambdas in place of the window and the browser.
struct BridgeFixture : ::testing::Test {
    HostBridge bridge;
    std::atomic<int> ran{0};
    std::vector<Qt::HANDLE> threads;
    std::mutex mutex;

    BridgeFixture() {
        // The bridge checks a request against this argument list first, which is why the handler
        // can dereference find("fileName") without a null test.
        bridge.addCommand("save_png", {{"fileName", Json::Type::String}, {"dataBase64", Json::Type::String}}, Lane::Files,
                          [this](const Json& a) -> CommandResult {
                              note();
                              return Json(a.find("fileName")->asString());
                          });
        bridge.addCommand("load_boards", {}, Lane::Files, [this](const Json&) -> CommandResult {
            note();
            return std::unexpected(std::string("disk gone"));
        });
        bridge.addCommand("update_fetch", {{"endpoint", Json::Type::String}}, Lane::Network, [this](const Json&) -> CommandResult {
            note();
            return Json();
        });
    }
    // Handlers call this from lane threads, and two lanes may run at once, hence the lock around
    // the vector.
    void note() {
        std::lock_guard lock(mutex);
        threads.push_back(QThread::currentThreadId());
        ++ran;
    }
    // The callback runs on the thread that waits here, so answer and inside are shared without a
    // lock.
    CommandResult call(std::string_view name, Json args) {
        std::optional<CommandResult> answer;
        // True while invoke is still on the stack. An answer given directly from invoke, even a
        // refusal, would trip the check in the callback.
        bool inside = true;
        bridge.invoke(name, std::move(args), [&](CommandResult r) {
            EXPECT_FALSE(inside) << "answered inside invoke";
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            answer = std::move(r);
        });
        inside = false;
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        // If the wait ran out, the test gets an error text instead of reading an empty optional.
        return answer.value_or(std::unexpected(std::string("no answer")));
    }
};

TEST_F(BridgeFixture, RefusesBadRequestsBeforeAnyCommandCodeRuns) {
    struct Row {
        const char* name;
        const char* command;
        Json args;
        const char* error;
    };
    // The name is checked before the arguments: Save_PNG comes with an empty object and still gets
    // the unknown-command text. A type error names the argument and the type found, so 3 and null
    // read differently.
    const Row rows[] = {
        {"unknown name", "delete_everything", Json::object({}), "unknown command: delete_everything"},
        {"other letter case", "Save_PNG", Json::object({}), "unknown command: Save_PNG"},
        {"missing argument", "save_png", Json::object({{"fileName", Json("a")}}), "command save_png: missing argument `dataBase64`"},
        {"wrong type", "save_png", Json::object({{"fileName", Json(3)}, {"dataBase64", Json("")}}),
         "command save_png: argument `fileName` must be a string, not a number"},
        {"null is not a string", "update_fetch", Json::object({{"endpoint", Json()}}), "command update_fetch: argument `endpoint` must be a string, not null"},
        {"arguments not an object", "load_boards", Json::array({}), "command load_boards: arguments must be a JSON object"},
    };
    for (const auto& row : rows) {
        CommandResult answer = call(row.command, row.args);
        ASSERT_FALSE(answer) << row.name;
        EXPECT_EQ(answer.error(), row.error) << row.name;
    }
    // Each call returned after its answer, so a handler that ran for one of the rows would already
    // be counted.
    EXPECT_EQ(ran, 0);
}

TEST_F(BridgeFixture, IgnoresExtraKeysAndPassesErrorsThroughUnchanged) {
    // The handler answers with its fileName, so getting n back shows that it ran and that the
    // extra key did no harm.
    CommandResult answer = call("save_png", Json::object({{"fileName", Json("n")}, {"dataBase64", Json("")}, {"extra", Json(true)}}));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->asString(), "n");
    CommandResult failed = call("load_boards", Json::object({}));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "disk gone");
}

TEST_F(BridgeFixture, ACommandThatThrowsFailsAloneAndTheQueueGoesOn) {
    // The exception's what() has to arrive as the error text, just as a returned error would.
    bridge.addCommand("documentPath", {}, Lane::Files, [](const Json&) -> CommandResult { throw std::length_error("basic_string::_M_create"); });
    CommandResult failed = call("documentPath", Json::object({}));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "basic_string::_M_create");
    // This command shares the file lane with the one that threw, so its success shows that the
    // lane still takes work.
    EXPECT_TRUE(call("save_png", Json::object({{"fileName", Json("n")}, {"dataBase64", Json("")}})));
}

TEST_F(BridgeFixture, RunsCommandsOffTheUiThreadAndFileWorkInOrder) {
    // Declared before the bridge so that it outlives it: the handler writes here by reference from
    // the lane's thread.
    std::vector<std::string> order;
    HostBridge ordered;
    ordered.addCommand("save_boards", {{"data", Json::Type::String}}, Lane::Files, [&](const Json& a) -> CommandResult {
        EXPECT_NE(QThread::currentThread(), QCoreApplication::instance()->thread());
        QThread::usleep(a.find("data")->asString() == "0" ? 20000 : 0);  // a slow first save must still land first
        std::lock_guard lock(mutex);
        order.push_back(a.find("data")->asString());
        return Json();
    });
    // The callbacks run on the UI thread, so a plain int is enough.
    int answered = 0;
    // All twenty are handed over before the wait begins. Save 0 sleeps 20 ms, so if the lane ran
    // its work side by side, 1 would be recorded before 0.
    for (int i = 0; i < 20; ++i)
        ordered.invoke("save_boards", Json::object({{"data", Json(std::to_string(i))}}), [&](CommandResult) { ++answered; });
    ASSERT_TRUE(waitUntil([&] { return answered == 20; }));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], std::to_string(i));

    ASSERT_TRUE(call("update_fetch", Json::object({{"endpoint", Json("https://x")}})));
    // Handlers on the other bridge do not call note, so the list holds the network command's
    // thread and this covers the second lane.
    for (Qt::HANDLE t : threads) EXPECT_NE(t, QThread::currentThreadId());
}

TEST(HostCommands, AreInstalledWithTheirLanesAndTexts) {
    test::TempDir home;
    HostFolders folders;
    // Data, pictures and key file all lie under the temporary folder, which keeps the test away
    // from the user's own files.
    folders.appDataBase = home.path();
    folders.pictureBases = {home.path() / "Pictures"};
    folders.bundleIdentifier = "app.quorvel.test";
    BoardKeyKeeper keys(std::make_shared<MemoryCredentialStore>(), home.path() / "board-key", {});
    FileCommands files(folders, keys, [](std::string_view) {});
    Pending pending;
    // A build without the updater key: checks answer that there is nothing to offer.
    std::vector<std::string> logged;
    Updater updater(pending, {"0.4.0", "linux-x86_64", ".velko.app", "", std::nullopt, {}},
                    [&](std::string_view line) { logged.emplace_back(line); });
    HostBridge bridge;
    bool fullScreen = false;
    std::vector<std::string> opened;
    installHostCommands(bridge, files, updater,
                        {[&] { return fullScreen; }, [&](bool on) { fullScreen = on; }, "0.4.0", [&](const std::string& url) -> CommandResult {
                             opened.push_back(url);
                             return Json();
                         }});
    auto call = [&](std::string_view name, Json args) {
        std::optional<CommandResult> answer;
        bridge.invoke(name, std::move(args), [&](CommandResult r) { answer = std::move(r); });
        EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
        return answer.value_or(std::unexpected(std::string("no answer")));
    };
    EXPECT_EQ(call("update_fetch", Json::object({{"endpoint", Json("https://x/downloads/quorvel.json")}})).error(),
              "not an update server: https://x/downloads/quorvel.json");
    // Asked twice on purpose: both answers are null, while the log checked next holds one line, so
    // the notice is given once per updater and not per check.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(call("update_fetch", Json::object({{"endpoint", Json("https://class.velko.app/downloads/quorvel.json")}}))->isNull());
    EXPECT_EQ(logged, std::vector<std::string>{"updates are off: this build has no updater key"});
    EXPECT_EQ(call("update_install", Json::object({})).error(), "no update downloaded");
    // Nothing has been saved yet, and that is answered with null, not with an error.
    EXPECT_TRUE(call("load_boards", Json::object({}))->isNull());
    EXPECT_TRUE(call("save_boards", Json::object({{"data", Json("[1]")}}))->isNull());
    EXPECT_EQ(call("load_boards", Json::object({}))->asString(), "[1]");
    // The stored text [1] has no board, so there is no key until the next save brings one.
    EXPECT_TRUE(call("board_key", Json::object({}))->isNull());
    EXPECT_TRUE(call("save_boards", Json::object({{"data", Json(R"({"board":{"key":"K"}})")}}))->isNull());
    EXPECT_EQ(call("board_key", Json::object({}))->asString(), "K");
    EXPECT_TRUE(call("save_png", Json::object({{"fileName", Json("a b")}, {"dataBase64", Json("AAAA")}}))->asString().ends_with("Quorvel/a-b.png"));
    // The board's own exports hand the bytes as they are: NUL and high bytes arrive unchanged.
    const std::string raw("\x89PNG\r\n\x1a\n\0\xff", 10);
    // The two commands take their bytes under different argument names, png and pdf, and each adds
    // its own extension.
    for (auto [command, key, file] : {std::tuple{"save_png_bytes", "png", "Quorvel/raw.png"}, {"save_pdf_bytes", "pdf", "Quorvel/raw.pdf"}}) {
        auto rawPath = call(command, Json::object({{"fileName", Json("raw")}, {key, Json(raw)}}));
        ASSERT_TRUE(rawPath) << command << ": " << rawPath.error();
        EXPECT_TRUE(rawPath->asString().ends_with(file)) << rawPath->asString();
        std::ifstream rawFile(rawPath->asString(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(rawFile), {}), raw) << command;
    }
    EXPECT_EQ(call("app_version", Json::object({}))->asString(), "0.4.0");
    EXPECT_FALSE(call("window_is_fullscreen", Json::object({}))->asBool());
    EXPECT_TRUE(call("window_set_fullscreen", Json::object({{"fullscreen", Json(true)}})));
    // The getter reads the flag that the setter's lambda wrote, so true here shows that the
    // argument got through.
    EXPECT_TRUE(call("window_is_fullscreen", Json::object({}))->asBool());
    EXPECT_TRUE(call("open_url", Json::object({{"url", Json("https://class.velko.app/downloads/x")}})));
    EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
}  // namespace quorvel
