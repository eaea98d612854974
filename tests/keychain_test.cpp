// The board key in a real Secret Service keyring (run under tests/with-keyring.sh).
#include "QtWait.h"
#include "LoadedKey.h"
#include "TestSupport.h"
#include "core/base/SerialQueue.h"
#include "platform/files/FileCommands.h"
#include "platform/host/KeychainCredentialStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>

namespace quorvel {
namespace {

// The store is used from the host's file queue, never the UI thread: test it there.
template <class F>
auto onFileQueue(SerialQueue& queue, F f) {
    // The future carries the result, or an exception thrown by f, from the queue's thread back to
    // the caller.
    std::packaged_task<decltype(f())()> task(std::move(f));
    auto result = task.get_future();
    // A packaged_task cannot be copied, so the queue gets a reference to this local one. The wait
    // below keeps this frame in place until the result is there.
    queue.post([&task] { task(); });
    return result.get();
}

TEST(Keychain, KeepsReplacesAndRemovesTheBoardKey) {
    SerialQueue queue("test-files");
    KeychainCredentialStore store("app.quorvel.test.keychain");
    // An earlier run may have left a key behind, so the test clears it before it expects an empty
    // store.
    auto removed = onFileQueue(queue, [&] { return store.remove(); });
    ASSERT_TRUE(removed) << removed.error();
    auto empty = onFileQueue(queue, [&] { return store.read(); });
    ASSERT_TRUE(empty) << empty.error();
    // There are two layers: the outer result says whether the keyring answered, the inner optional
    // whether it holds a key.
    EXPECT_FALSE(empty->has_value());

    ASSERT_TRUE(onFileQueue(queue, [&] { return store.write("first"); }));
    ASSERT_TRUE(onFileQueue(queue, [&] { return store.write("K-ä-2"); }));
    auto read = onFileQueue(queue, [&] { return store.read(); });
    ASSERT_TRUE(read);
    EXPECT_EQ(read->value_or(""), "K-ä-2");

    ASSERT_TRUE(onFileQueue(queue, [&] { return store.remove(); }));
    EXPECT_FALSE(onFileQueue(queue, [&] { return store.read(); })->has_value());
    EXPECT_TRUE(onFileQueue(queue, [&] { return store.remove(); }));  // nothing to remove is fine
}

TEST(Keychain, ALinkedDocumentComesBackWithItsKey) {
    test::TempDir home;
    SerialQueue queue("test-files");
    auto store = std::make_shared<KeychainCredentialStore>("app.quorvel.test.link");
    EXPECT_EQ(store->access(), KeyringAccess::Open);
    HostFolders folders;
    folders.appDataBase = home.path();
    folders.bundleIdentifier = "app.quorvel.test.link";
    const std::string linked = R"({"version":1,"pages":[{}],"board":{"key":"REAL-KEY","classId":"c1"}})";
    {
        BoardKeyKeeper keys(store, home.path() / "board-key", {});
        FileCommands files(folders, keys, [](std::string_view) {});
        ASSERT_TRUE(onFileQueue(queue, [&] { return files.saveBoards(linked); }));
        keys.settle();
    }
    EXPECT_EQ(test::readText(home.path() / "app.quorvel.test.link/boards.json").find("REAL-KEY"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(home.path() / "board-key"));
    // The next run reads it back from the keyring.
    BoardKeyKeeper keys(store, home.path() / "board-key", {});
    FileCommands files(folders, keys, [](std::string_view) {});
    auto loaded = onFileQueue(queue, [&] { return files.loadBoards(); });
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->asString(), R"({"version":1,"pages":[{}],"board":{"classId":"c1"}})");
    EXPECT_EQ(test::loadedKey(*loaded), "REAL-KEY");
    ASSERT_TRUE(onFileQueue(queue, [&] { return files.saveBoards(R"({"version":1,"pages":[{}]})"); }));
    keys.settle();
    EXPECT_FALSE(onFileQueue(queue, [&] { return store->read(); })->has_value());
}

/// The session's keyring changed without a prompt (see keyring_secrets.py).
void keyring(const std::string& command) {
    ASSERT_EQ(std::system(("/usr/bin/python3 " QUORVEL_KEYRING_HELPER " " + command).c_str()), 0) << command;
}

TEST(Keychain, TellsAnOpenALockedAndAMissingDefaultCollectionApartWithoutAPrompt) {
    KeychainCredentialStore store("app.quorvel.test.access");
    EXPECT_EQ(store.access(), KeyringAccess::Open);
    keyring("lock");
    EXPECT_EQ(store.access(), KeyringAccess::Locked);
    keyring("unlock pw");
    EXPECT_EQ(store.access(), KeyringAccess::Open);
    keyring("forget-default");
    EXPECT_EQ(store.access(), KeyringAccess::NoDefault);
    keyring("set-default login");
    EXPECT_EQ(store.access(), KeyringAccess::Open);
}

/// Asks the store to open and answers the system's prompt with keys typed as a teacher would.
std::expected<bool, std::string> answerPrompt(KeychainCredentialStore& store, const char* keys) {
    auto opened = std::async(std::launch::async, [&] { return store.askToOpen(); });
    const std::string type = std::string("timeout 10 xdotool search --sync --onlyvisible --class gcr-prompter >/dev/null && sleep 0.3 && ") + keys;
    EXPECT_EQ(std::system(type.c_str()), 0) << type;
    return opened.get();
}

/// Under a display of its own (the prompter's).
TEST(KeychainPrompt, OpensTheKeyringWhenAnsweredAndReportsADismissal) {
    KeychainCredentialStore store("app.quorvel.test.prompt");
    auto answerWith = [&](const char* keys) { return answerPrompt(store, keys); };
    // A collection whose password the daemon does not hold from its start (it would unlock "login" by itself).
    keyring("create pw");
    keyring("lock");
    auto dismissed = answerWith("xdotool key Escape");
    ASSERT_TRUE(dismissed) << dismissed.error();
    EXPECT_FALSE(*dismissed);
    EXPECT_EQ(store.access(), KeyringAccess::Locked);

    auto unlocked = answerWith("xdotool type --delay 30 pw && xdotool key Return");
    ASSERT_TRUE(unlocked) << unlocked.error();
    EXPECT_TRUE(*unlocked);
    EXPECT_EQ(store.access(), KeyringAccess::Open);
}

/// In a keyring that never made a collection (KEYRING_FRESH), with a display for the prompter.
TEST(KeychainPromptFresh, MakesTheDefaultCollectionWhenAnswered) {
    KeychainCredentialStore store("app.quorvel.test.fresh");
    ASSERT_EQ(store.access(), KeyringAccess::NoDefault);
    // The new keyring's password, twice.
    auto created = answerPrompt(store, "xdotool type --delay 30 pw && xdotool key Tab && xdotool type --delay 30 pw && xdotool key Return");
    ASSERT_TRUE(created) << created.error();
    EXPECT_TRUE(*created);
    EXPECT_EQ(store.access(), KeyringAccess::Open);
    ASSERT_TRUE(store.write("K-after-prompt"));
    EXPECT_EQ(store.read()->value_or(""), "K-after-prompt");
}

}  // namespace
}  // namespace quorvel
