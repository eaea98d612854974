// Where the board key goes while the keyring would answer only through a prompt, and the process kept out of core dumps.
#include "LoadedKey.h"
#include "TestSupport.h"
#include "platform/files/CoreDumps.h"
#include "platform/files/FileCommands.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace quorvel {
namespace {

TEST(KeyPlace, TheBoardBringsUpAPromptOnlyWhenTheTeacherAskedAndNoneWasDismissed) {
    using enum KeyringAccess;
    using enum KeyPlace;
    struct Case {
        KeyringAccess access;
        bool teacherAsked;
        bool dismissedThisRun;
        KeyPlace place;
    };
    const Case cases[] = {
        {Open, false, false, Keyring},          {Open, true, false, Keyring},       {Open, true, true, Keyring},
        {NoDefault, false, false, FileUntilOpen}, {NoDefault, true, false, AskFirst}, {NoDefault, true, true, FileUntilOpen},
        {Locked, false, false, FileUntilOpen},  {Locked, true, false, AskFirst},    {Locked, true, true, FileUntilOpen},
        {Absent, false, false, File},           {Absent, true, false, File},        {Absent, true, true, File},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeForKey(c.access, c.teacherAsked, c.dismissedThisRun), c.place)
            << static_cast<int>(c.access) << " asked " << c.teacherAsked << " dismissed " << c.dismissedThisRun;
}

struct Console {
    void operator()(std::string_view m) {
        std::lock_guard lock(mutex);
        lines.emplace_back(m);
    }
    std::string all() {
        std::lock_guard lock(mutex);
        std::string out;
        for (const auto& line : lines) out += line + "\n";
        return out;
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

const std::string kLinked = R"({"version":1,"pages":[{}],"board":{"key":"SECRET-KEY","classId":7}})";
const std::string kWithoutKey = R"({"version":1,"pages":[{}],"board":{"classId":7}})";
const std::string kUnlinked = R"({"version":1,"pages":[{}]})";

/// A keyring that could answer only through a prompt: without a default collection, or locked.
struct PromptingKeyring : ::testing::TestWithParam<KeyringAccess> {
    test::TempDir home;
    std::shared_ptr<MemoryCredentialStore> keyring = std::make_shared<MemoryCredentialStore>();
    Console console;
    std::optional<BoardKeyKeeper> keys;
    std::optional<FileCommands> files;
    PromptingKeyring() {
        keyring->state = GetParam();
        restart();
    }
    /// A new run of the program over the same keyring and folders.
    void restart() {
        files.reset();
        keys.reset();
        keys.emplace(keyring, dataDir() / "board-key", [this](std::string_view m) { console(m); });
        HostFolders f;
        f.appDataBase = home.path();
        f.bundleIdentifier = "app.quorvel.test";
        files.emplace(f, *keys, [this](std::string_view m) { console(m); });
    }
    fs::path dataDir() const { return home.path() / "app.quorvel.test"; }
    fs::path keyFile() const { return dataDir() / "board-key"; }
    void save(const std::string& text) {
        ASSERT_TRUE(files->saveBoards(text));
        keys->settle();
    }
    void open() {
        keyring->with([](MemoryCredentialStore& k) { k.state = KeyringAccess::Open; });
    }
    bool keyFilePrivate() const {
        struct stat st {};
        return ::stat(keyFile().c_str(), &st) == 0 && (st.st_mode & 0777) == 0600 && test::readText(keyFile()) == "SECRET-KEY";
    }
};

TEST_P(PromptingKeyring, SavesNeverPromptAndKeepTheKeyInTheFileUntilTheKeyringOpens) {
    for (int stroke = 0; stroke < 5; ++stroke) save(kLinked);
    EXPECT_EQ(keyring->asks, 0);
    EXPECT_EQ(keyring->calls, 0);  // neither a write nor a read, which would have prompted
    EXPECT_TRUE(keyFilePrivate());
    EXPECT_EQ(test::readText(dataDir() / "boards.json"), kWithoutKey);
    const std::string said = console.all();
    EXPECT_NE(said.find(GetParam() == KeyringAccess::Locked ? "the keyring is locked" : "no default collection"), std::string::npos) << said;
    EXPECT_NE(said.find(keyFile().string()), std::string::npos) << said;
    EXPECT_EQ(said.find("SECRET-KEY"), std::string::npos);

    // The next start finds the key in the file, and still asks nothing.
    restart();
    auto loaded = files->loadBoards();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(test::loadedKey(*loaded), "SECRET-KEY");
    keys->settle();
    EXPECT_EQ(keyring->asks + keyring->calls, 0);

    // Once the keyring opens, the next save moves the key there.
    open();
    save(kLinked);
    EXPECT_EQ(keyring->secret, "SECRET-KEY");
    EXPECT_FALSE(fs::exists(keyFile()));
    EXPECT_NE(console.all().find("moved from"), std::string::npos);
    // A key in the keyring costs the following saves no word with it.
    const int probes = keyring->probes;
    save(kLinked);
    EXPECT_EQ(keyring->probes, probes);
}

TEST_P(PromptingKeyring, AKeyInTheKeyringIsReadOnceItOpensWithoutAPrompt) {
    keyring->secret = "SECRET-KEY";
    fs::create_directories(dataDir());
    test::writeText(dataDir() / "boards.json", kWithoutKey);
    auto loaded = files->loadBoards();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->asString(), kWithoutKey);
    std::optional<std::expected<Json, std::string>> key;
    std::thread asking([&] { key = files->boardKey(); });
    save(kWithoutKey);  // a stroke while the keyring is still closed
    EXPECT_FALSE(key.has_value());
    EXPECT_EQ(keyring->asks + keyring->calls, 0);
    open();
    save(kWithoutKey);  // the next stroke finds it open
    asking.join();
    ASSERT_TRUE(key && *key) << (key ? key->error() : "");
    EXPECT_EQ((*key)->asString(), "SECRET-KEY");
    EXPECT_EQ(keyring->asks, 0);
}

TEST_P(PromptingKeyring, OnlyTheTeachersLinkBringsUpAPromptAndADismissedOneIsNotShownAgain) {
    keyring->askAnswer = false;  // the teacher cancels it
    save(kLinked);
    keys->askForKeyring();
    keys->settle();
    EXPECT_EQ(keyring->asks, 1);
    EXPECT_TRUE(keyFilePrivate());
    keys->askForKeyring();
    save(kLinked);
    EXPECT_EQ(keyring->asks, 1);
    EXPECT_NE(console.all().find("dismissed"), std::string::npos);

    // In a new run the teacher's link asks again; answered, the key moves from the file.
    restart();
    keyring->askAnswer = true;
    ASSERT_TRUE(files->loadBoards());
    ASSERT_TRUE(files->askForKeyring());
    keys->settle();
    EXPECT_EQ(keyring->asks, 2);
    EXPECT_EQ(keyring->secret, "SECRET-KEY");
    EXPECT_FALSE(fs::exists(keyFile()));
}

TEST_P(PromptingKeyring, UnlinkingRemovesTheFileAndTheKeyringsEntryOnceItOpens) {
    keyring->secret = "OLD-KEY";
    save(kLinked);
    save(kUnlinked);
    EXPECT_FALSE(fs::exists(keyFile()));
    EXPECT_EQ(keyring->calls, 0);
    open();
    save(kUnlinked);
    EXPECT_FALSE(keyring->secret.has_value());
}

INSTANTIATE_TEST_SUITE_P(NoDefaultOrLocked, PromptingKeyring, ::testing::Values(KeyringAccess::NoDefault, KeyringAccess::Locked),
                         [](const auto& param) { return param.param == KeyringAccess::Locked ? "Locked" : "NoDefault"; });

TEST(CoreDumps, TheProcessIsNoLongerDumpable) {
    // In a child: the test process itself stays as it was.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::prctl(PR_GET_DUMPABLE) != 1) ::_exit(2);
        ::_exit(keepOutOfCoreDumps() && ::prctl(PR_GET_DUMPABLE) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace quorvel
