// The board key in a real Secret Service keyring (run under tests/with-keyring.sh).
#include "QtWait.h"
#include "TestSupport.h"
#include "core/base/SerialQueue.h"
#include "platform/files/FileCommands.h"
#include "platform/host/KeychainCredentialStore.h"

#include <gtest/gtest.h>

#include <future>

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
    EXPECT_TRUE(store->available());
    HostFolders folders;
    folders.appDataBase = home.path();
    folders.bundleIdentifier = "app.quorvel.test.link";
    const std::string linked = R"({"version":1,"pages":[{}],"board":{"key":"REAL-KEY","classId":"c1"}})";
    {
        // The scope ends this keeper and its FileCommands, so the pair made further down has only
        // the disk and the keyring to load from.
        BoardKeyKeeper keys(store, home.path() / "board-key", {});
        FileCommands files(folders, keys, [](std::string_view) {});
        ASSERT_TRUE(onFileQueue(queue, [&] { return files.saveBoards(linked); }));
        keys.settle();
    }
    // The key must be in neither the saved document nor the key file beside it.
    EXPECT_EQ(test::readText(home.path() / "app.quorvel.test.link/boards.json").find("REAL-KEY"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(home.path() / "board-key"));
    // The next run reads it back from the keyring.
    BoardKeyKeeper keys(store, home.path() / "board-key", {});
    FileCommands files(folders, keys, [](std::string_view) {});
    auto loaded = onFileQueue(queue, [&] { return files.loadBoards(); });
    ASSERT_TRUE(loaded);
    // The key is put back as the last member of the board, so it now follows classId, unlike in
    // the saved text.
    EXPECT_EQ(loaded->asString(), R"({"version":1,"pages":[{}],"board":{"classId":"c1","key":"REAL-KEY"}})");
    // Saving a document without a board must also take the key out of the keyring.
    ASSERT_TRUE(onFileQueue(queue, [&] { return files.saveBoards(R"({"version":1,"pages":[{}]})"); }));
    keys.settle();
    EXPECT_FALSE(onFileQueue(queue, [&] { return store->read(); })->has_value());
}

}  // namespace
}  // namespace quorvel
