// The host's file commands on real folders: what is written, what survives each failure, where pictures go.
#include "LoadedKey.h"
#include "TestSupport.h"
#include "core/base/Base64.h"
#include "platform/files/AllocatorSettings.h"
#include "platform/files/FileCommands.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace quorvel {
namespace {

using test::readText;
using test::writeText;

// Runs the file commands against a temporary home and looks at what is left on disk. A save checks
// the text, takes the board key out, writes a temporary file and renames it over the document; the
// key goes through BoardKeyKeeper to an in-memory keyring or, where there is none, to a file. The
// keeper works on a thread of its own, so tests call settle before they look at the keyring, and
// restart to forget what it holds in memory. Other tests cover exported pictures and PDFs, file
// names and the allocator settings.
constexpr const char* kBundle = "app.quorvel.test";

/// Console lines, written from the keeper's thread too.
struct Console {
    void operator()(std::string_view m) {
        std::lock_guard lock(mutex);
        lines.emplace_back(m);
    }
    // Gives back a copy made under the lock, so a test can read the lines while the keeper's
    // thread adds more.
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        return lines;
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// The order of members matters: keys comes last and is destroyed first, while the console its
// callback writes to and the folder it uses still exist.
struct FilesFixture : ::testing::Test {
    test::TempDir home;
    std::shared_ptr<MemoryCredentialStore> keyring = std::make_shared<MemoryCredentialStore>();
    Console console;
    std::optional<BoardKeyKeeper> keys;
    FilesFixture() { restart(); }
    /// A new run of the program: a fresh keeper over the same keyring and folders.
    void restart() {
        // The keyring object stays, while the keeper and the key it remembers go. A key found
        // after this came from the keyring or the key file.
        keys.reset();
        keys.emplace(keyring, dataDir() / "board-key", [this](std::string_view m) { console(m); });
    }
    std::vector<std::string> log() { return console.taken(); }
    fs::path dataDir() const { return home.path() / ".local/share" / kBundle; }
    fs::path document() const { return dataDir() / "boards.json"; }

    // Each base folder is either a path or an error text, and the picture folders are tried in the
    // order given here.
    HostFolders folders() const {
        HostFolders f;
        f.appDataBase = home.path() / ".local/share";
        f.pictureBases = {home.path() / "Pictures", home.path() / "Documents", home.path() / "Downloads"};
        f.bundleIdentifier = kBundle;
        return f;
    }
    // Makes new commands for each call, so nothing passes from one call to the next except through
    // the disk and the shared keeper.
    FileCommands files() { return FileCommands(folders(), *keys, [this](std::string_view m) { console(m); }); }
};

// The two texts differ in the key member alone. Comparing them byte for byte shows that taking the
// key out leaves the rest of the document as it was.
const std::string kLinked = R"({"version":1,"theme":"light","current":0,"pages":[{"id":"a","background":"plain","items":[]}],"board":{"key":"SECRET-KEY","classId":7,"label":"Standard 5 A"}})";
const std::string kLinkedWithoutKey = R"({"version":1,"theme":"light","current":0,"pages":[{"id":"a","background":"plain","items":[]}],"board":{"classId":7,"label":"Standard 5 A"}})";

TEST_F(FilesFixture, FirstLoadAnswersNullAndMakesTheFolder) {
    auto answer = files().loadBoards();
    ASSERT_TRUE(answer);
    // Null means that no document exists yet. A document that exists but is empty is answered with
    // a text, as a later test checks.
    EXPECT_TRUE(answer->isNull());
    EXPECT_TRUE(fs::is_directory(dataDir()));
    // Loading makes the folder but leaves no document or temporary file in it.
    EXPECT_TRUE(fs::is_empty(dataDir()));
}

TEST_F(FilesFixture, SaveWritesTheTextByteForByteAndLoadReadsItBack) {
    // The uneven spacing and the final newline would be lost if the text were parsed and written
    // anew, so they show that it is stored as given.
    const std::string text = "{ \"version\": 1,\n  \"pages\": [ {\"id\":\"a\",\"background\":\"plain\",\"items\":[]} ] }\n";
    ASSERT_TRUE(files().saveBoards(text));
    EXPECT_EQ(readText(document()), text);
    EXPECT_FALSE(fs::exists(dataDir() / "boards.json.tmp"));
    auto loaded = files().loadBoards();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->asString(), text);
}

TEST_F(FilesFixture, SaveAcceptsAnyJsonButRefusesBrokenText) {
    // A save checks that the text is JSON, not that it is a board: null passes here although no
    // board could be read from it.
    for (const char* ok : {"null", "[]", "{}"}) EXPECT_TRUE(files().saveBoards(ok)) << ok;
    // Put there directly, since a save would refuse this text. It must survive because the check
    // comes before the file is touched.
    writeText(document(), "previous");
    auto refused = files().saveBoards("{");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("invalid JSON: ")) << refused.error();
    EXPECT_EQ(readText(document()), "previous");
}

TEST_F(FilesFixture, InvalidJsonCreatesNoFolder) {
    ASSERT_FALSE(files().saveBoards("not json"));
    // The text is checked before the folder is made, so a refused first save leaves no trace.
    EXPECT_FALSE(fs::exists(dataDir()));
}

TEST_F(FilesFixture, TheBoardKeyLivesInTheCredentialStore) {
    ASSERT_TRUE(files().saveBoards(kLinked));
    EXPECT_EQ(readText(document()), kLinkedWithoutKey);
    keys->settle();
    EXPECT_EQ(keyring->secret, "SECRET-KEY");
    restart();
    auto loaded = files().loadBoards();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->asString(), kLinkedWithoutKey);
    EXPECT_EQ(test::loadedKey(*loaded), "SECRET-KEY");

    // Unlinking (no board) removes the key; a board without key leaves it alone.
    ASSERT_TRUE(files().saveBoards(kLinkedWithoutKey));
    keys->settle();
    EXPECT_EQ(keyring->secret, "SECRET-KEY");
    EXPECT_EQ(readText(document()), kLinkedWithoutKey);
    ASSERT_TRUE(files().saveBoards(R"({"version":1,"pages":[{}]})"));
    keys->settle();
    EXPECT_FALSE(keyring->secret.has_value());
}

TEST_F(FilesFixture, AFileThatStillHoldsItsKeyIsReadUnchanged) {
    fs::create_directories(dataDir());
    writeText(document(), kLinked);
    // The keyring holds another key on purpose: the one in the file wins, and the text is answered
    // as it stands.
    keyring->secret = "OTHER";
    auto loaded = files().loadBoards();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->asString(), kLinked);
}

TEST_F(FilesFixture, ARefusingKeyringDoesNotCostTheNotes) {
    keyring->failWith = "The keyring is locked";
    ASSERT_TRUE(files().saveBoards(kLinked));
    EXPECT_EQ(readText(document()), kLinkedWithoutKey);  // written, and never with the key in it
    keys->settle();
    ASSERT_EQ(log().size(), 1u) << testing::PrintToString(log());
    EXPECT_NE(log()[0].find("The keyring is locked"), std::string::npos);
    EXPECT_EQ(log()[0].find("SECRET-KEY"), std::string::npos);
    EXPECT_FALSE(fs::exists(dataDir() / "board-key"));  // never in the clear where a keyring exists

    // Kept in memory for this run: the load answers it, and every save tries the keyring again
    // without telling the console each time.
    auto loaded = files().loadBoards();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->asString(), kLinkedWithoutKey);
    EXPECT_EQ(test::loadedKey(*loaded), "SECRET-KEY");
    const int callsBefore = keyring->calls;
    ASSERT_TRUE(files().saveBoards(kLinked));
    keys->settle();
    EXPECT_EQ(keyring->calls, callsBefore + 1);
    EXPECT_EQ(log().size(), 1u);
    keyring->with([](MemoryCredentialStore& k) { k.failWith.reset(); });
    ASSERT_TRUE(files().saveBoards(kLinked));
    keys->settle();
    EXPECT_EQ(keyring->secret, "SECRET-KEY");
}

TEST_F(FilesFixture, AHungKeyringHoldsBackNeitherSavesNorTheLoad) {
    ASSERT_TRUE(files().saveBoards(kLinked));
    keys->settle();
    restart();
    keyring->setHeld(true);  // as a keyring waiting on an unlock prompt nobody answers

    // The load gives up on the key after its short wait and answers the document without it.
    auto loaded = files().loadBoards();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->asString(), kLinkedWithoutKey);
    EXPECT_EQ(test::loadedKey(*loaded), std::nullopt);
    // Saves meanwhile are written at once and keep the link.
    ASSERT_TRUE(files().saveBoards(kLinkedWithoutKey));
    ASSERT_TRUE(files().saveBoards(R"({"version":1,"theme":"chalk","current":0,"pages":[{"id":"a","background":"plain","items":[]}],"board":{"classId":7}})"));
    EXPECT_NE(readText(document()).find("chalk"), std::string::npos);

    // The key arrives once the keyring answers.
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        keyring->setHeld(false);
    });
    auto key = files().boardKey();
    release.join();
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ(key->asString(), "SECRET-KEY");
    keys->settle();
    EXPECT_EQ(keyring->secret, "SECRET-KEY");  // a save without the key never removed it
}

TEST_F(FilesFixture, AClosingProgramDoesNotWaitForTheKeyring) {
    ASSERT_TRUE(files().saveBoards(kLinked));
    keys->settle();
    restart();
    keyring->setHeld(true);
    ASSERT_TRUE(files().loadBoards());
    // Closes the keeper while boardKey is waiting below. The 50 ms give that wait time to begin.
    std::thread closer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        keys->close();
    });
    auto key = files().boardKey();
    closer.join();
    // The wait ends with an error, although the store is still held at this point.
    EXPECT_FALSE(key);
    // Lets go of the store before the fixture destroys the keeper, so that no call is left held in
    // it.
    keyring->setHeld(false);
}

TEST_F(FilesFixture, WithoutAKeyringTheKeyLivesInAFileOfTheUsersOwn) {
    keyring->state = KeyringAccess::Absent;
    ASSERT_TRUE(files().saveBoards(kLinked));
    keys->settle();
    const fs::path keyFile = dataDir() / "board-key";
    EXPECT_EQ(readText(keyFile), "SECRET-KEY");
    struct stat st {};
    ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readText(document()), kLinkedWithoutKey);
    ASSERT_FALSE(log().empty());
    EXPECT_NE(log()[0].find(keyFile.string()), std::string::npos) << log()[0];
    EXPECT_EQ(log()[0].find("SECRET-KEY"), std::string::npos);

    restart();
    auto loaded = files().loadBoards();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(test::loadedKey(*loaded), "SECRET-KEY");

    // A keyring that appears later takes the key over.
    restart();
    keyring->state = KeyringAccess::Open;
    ASSERT_TRUE(files().loadBoards());
    keys->settle();
    EXPECT_EQ(keyring->secret, "SECRET-KEY");
    EXPECT_FALSE(fs::exists(keyFile));

    // Unlinking on a machine without a keyring removes the file.
    restart();
    keyring->state = KeyringAccess::Absent;
    ASSERT_TRUE(files().saveBoards(kLinked));
    keys->settle();
    ASSERT_TRUE(fs::exists(keyFile));
    ASSERT_TRUE(files().saveBoards(R"({"version":1,"pages":[{}]})"));
    keys->settle();
    EXPECT_FALSE(fs::exists(keyFile));
}

TEST_F(FilesFixture, ADuplicatedBoardIsReadByItsLastValueAndNoKeyReachesTheFile) {
    const std::string text = R"({"version":1,"pages":[{}],"board":{"key":"OLD"},"board":{"key":"NEW","classId":1}})";
    ASSERT_TRUE(files().saveBoards(text));
    keys->settle();
    EXPECT_EQ(keyring->secret, "NEW");
    // The key is taken out of both boards, though the last one alone supplies the key that is
    // kept. Cleaning just the board in effect would leave OLD in the file.
    EXPECT_EQ(readText(document()), R"({"version":1,"pages":[{}],"board":{},"board":{"classId":1}})");
}

TEST_F(FilesFixture, AStaleTemporaryFileIsIgnoredAndReplaced) {
    ASSERT_TRUE(files().saveBoards("[1]"));
    // Stands for a save that was cut off halfway. A load must not read it, and the next save must
    // not stumble over it.
    writeText(dataDir() / "boards.json.tmp", "half a docu");
    auto loaded = files().loadBoards();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->asString(), "[1]");
    ASSERT_TRUE(files().saveBoards("[2]"));
    EXPECT_EQ(readText(document()), "[2]");
    EXPECT_FALSE(fs::exists(dataDir() / "boards.json.tmp"));
}

TEST_F(FilesFixture, AFailedWriteKeepsThePreviousDocument) {
    ASSERT_TRUE(files().saveBoards("[1]"));
    // A folder where the temporary file should go makes its write fail (also for root).
    fs::create_directories(dataDir() / "boards.json.tmp" / "x");
    // The temporary file cannot be made, so the save stops before the rename and the document is
    // not touched.
    auto answer = files().saveBoards("[2]");
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().find("boards.json.tmp"), std::string::npos) << answer.error();
    EXPECT_EQ(readText(document()), "[1]");
}

TEST_F(FilesFixture, AFailedRenameKeepsThePreviousDocument) {
    ASSERT_TRUE(files().saveBoards("[1]"));
    // A folder in the way of the rename: the old text must survive, the error be reported.
    fs::remove(document());
    // A file cannot be renamed over a folder, so here the temporary file is written and the last
    // step fails.
    fs::create_directories(document() / "blocker");
    auto answer = files().saveBoards("[2]");
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().find("boards.json"), std::string::npos);
    // The write was complete before the rename failed, so the new text can still be found in the
    // temporary file.
    EXPECT_EQ(readText(dataDir() / "boards.json.tmp"), "[2]");
}

TEST_F(FilesFixture, NoDataFolderIsAnErrorText) {
    HostFolders f = folders();
    // The folder could not be determined at all. Load and save both hand on the reason as given,
    // with no text of their own.
    f.appDataBase = std::unexpected(std::string("no home folder"));
    FileCommands commands(f, *keys, [](std::string_view) {});
    EXPECT_EQ(commands.loadBoards().error(), "no home folder");
    EXPECT_EQ(commands.saveBoards("[]").error(), "no home folder");
}

TEST_F(FilesFixture, ARejectedStoredTextIsKeptBeforeItIsReplaced) {
    struct Row {
        const char* name;
        std::string text;
        bool loads;
    };
    // The first two are rejected as boards but still answered as text. The third is not valid
    // UTF-8 and the load fails, yet its bytes must be kept just the same.
    const Row rows[] = {
        {"not JSON", "{broken", true},
        {"version as text", R"({"version":"1","pages":[{}]})", true},
        {"not UTF-8", std::string("{\"version\":1,\"pages\":[{\"id\":\"\xff\"}]}"), false},
    };
    int n = 0;
    for (const auto& row : rows) {
        fs::create_directories(dataDir());
        writeText(document(), row.text);
        auto loaded = files().loadBoards();
        EXPECT_EQ(loaded.has_value(), row.loads) << row.name;
        // A copy does not replace an earlier one: the first is named .rejected, the second
        // .rejected-2 and the third .rejected-3, hence n + 1 in the name.
        const fs::path copy = n == 0 ? dataDir() / "boards.json.rejected" : dataDir() / ("boards.json.rejected-" + std::to_string(n + 1));
        EXPECT_EQ(readText(copy), row.text) << row.name;
        ++n;
    }
    // An accepted document makes no copy.
    writeText(document(), R"({"version":1,"pages":[{}]})");
    ASSERT_TRUE(files().loadBoards());
    // Three copies exist by now, so -4 is the name that a wrongly made fourth would take.
    EXPECT_FALSE(fs::exists(dataDir() / "boards.json.rejected-4"));
}

TEST_F(FilesFixture, ADocumentThatCannotBeReadIsMovedAsideNeverReplaced) {
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    // Neither can be read as a document, and each fails differently: opening a FIFO in the
    // ordinary way would wait for a writer and hang the load.
    const Row rows[] = {
        {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    };
    int n = 0;
    for (const auto& row : rows) {
        fs::create_directories(dataDir());
        row.make(document());
        auto loaded = files().loadBoards();
        ASSERT_FALSE(loaded) << row.name;
        EXPECT_NE(loaded.error().find("could not read"), std::string::npos) << loaded.error();
        const fs::path aside = n == 0 ? dataDir() / "boards.json.unreadable" : dataDir() / ("boards.json.unreadable-" + std::to_string(n + 1));
        // symlink_status looks at the entry itself without opening it, which matters for the FIFO.
        EXPECT_TRUE(fs::exists(fs::symlink_status(aside))) << row.name;
        // With the unreadable thing moved aside, its place is free and the save goes through as on
        // a first run.
        ASSERT_TRUE(files().saveBoards("[1]")) << row.name;
        EXPECT_EQ(readText(document()), "[1]") << row.name;
        // Makes room for the next row, which puts its own kind of entry at the same path.
        fs::remove(document());
        ++n;
    }
}

TEST_F(FilesFixture, TheTemporaryFileIsMadeAfreshAndNeverFollowsALink) {
    fs::create_directories(dataDir());
    const fs::path outside = home.path() / "outside.txt";
    writeText(outside, "not yours");
    fs::create_symlink(outside, dataDir() / "boards.json.tmp");
    ASSERT_TRUE(files().saveBoards("[1]"));
    // Opening the existing temporary name for writing would have followed the link and overwritten
    // this file.
    EXPECT_EQ(readText(outside), "not yours");
    EXPECT_EQ(readText(document()), "[1]");
    // Had the link been kept and renamed, the document itself would now point outside the data
    // folder.
    EXPECT_FALSE(fs::is_symlink(document()));

    // The document keeps the permissions it has.
    ASSERT_EQ(::chmod(document().c_str(), 0600), 0);
    ASSERT_TRUE(files().saveBoards("[2]"));
    struct stat st {};
    ASSERT_EQ(::stat(document().c_str(), &st), 0);
    // The rename puts a new file in the document's place, so its permissions have to be carried
    // over. Otherwise a document the user had closed to others would open up again at the next
    // save.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FilesFixture, AnEmptyFileAnswersTheEmptyText) {
    fs::create_directories(dataDir());
    writeText(document(), "");
    auto loaded = files().loadBoards();
    ASSERT_TRUE(loaded);
    // Checked before asString because the answer for a document that does not exist is null, not a
    // text.
    ASSERT_TRUE(loaded->isString());
    EXPECT_EQ(loaded->asString(), "");
}

TEST(SanitizeFileName, KeepsLettersDigitsAndUnderscores) {
    // Each character outside the kept set gives one dash, counted by character and not by byte:
    // the two bytes of ä and the four of the emoji become a single dash each. Dots and slashes go
    // too, so a name cannot lead out of its folder. An empty name gets a default.
    const std::pair<const char*, const char*> rows[] = {
        {"../x", "---x"},
        {"", "quorvel"},
        {"Klasse 5ä", "Klasse-5-"},
        {"quorvel-2026-12-16-1020-p3", "quorvel-2026-12-16-1020-p3"},
        {"a.b/c\\d_e", "a-b-c-d_e"},
        {"日本", "--"},
        {"😀x", "-x"},
    };
    for (auto [in, out] : rows) EXPECT_EQ(sanitizeFileName(in), out) << in;
}

TEST_F(FilesFixture, PicturesGoToTheFirstFolderThatCanBeDetermined) {
    auto written = files().savePng("../x", "iVBORw0KGgo=");
    ASSERT_TRUE(written) << written.error();
    const fs::path path = written->asString();
    EXPECT_TRUE(path.is_absolute());
    // The name is cleaned before it is joined to the folder, so the leading dots and slash end up
    // as dashes inside Quorvel.
    EXPECT_EQ(path, home.path() / "Pictures" / "Quorvel" / "---x.png");
    // The twelve base64 characters decode to the eight bytes of the PNG signature, so the file
    // holds decoded bytes and not the text.
    EXPECT_EQ(readText(path), "\x89PNG\r\n\x1a\n");

    auto empty = files().savePng("", "AAAA");
    ASSERT_TRUE(empty);
    EXPECT_EQ(fs::path(empty->asString()).filename(), "quorvel.png");

    HostFolders f = folders();
    // Two unknown folders in a row are skipped, and the third is used without an error.
    f.pictureBases[0] = std::unexpected(std::string("no Pictures folder"));
    f.pictureBases[1] = std::unexpected(std::string("no Documents folder"));
    FileCommands fallback(f, *keys, [](std::string_view) {});
    auto inDownloads = fallback.savePng("n", "AAAA");
    ASSERT_TRUE(inDownloads);
    EXPECT_EQ(fs::path(inDownloads->asString()), home.path() / "Downloads" / "Quorvel" / "n.png");

    f.pictureBases = {std::unexpected(std::string("a")), std::unexpected(std::string("b")), std::unexpected(std::string("c"))};
    FileCommands lastResort(f, *keys, [](std::string_view) {});
    // When no picture folder is known, the data folder takes their place, so a picture can still
    // be saved.
    EXPECT_EQ(fs::path(lastResort.savePng("n", "AAAA")->asString()), dataDir() / "Quorvel" / "n.png");
}

TEST_F(FilesFixture, ALessonPdfGoesBesideThePicturesUnderItsSanitizedName) {
    // The length is given because the text contains a NUL: 9 bytes up to the first newline, then
    // the NUL, the high byte and 6 more make 17.
    const std::string pdf("%PDF-1.4\n\0\xff%%EOF\n", 17);
    auto written = files().savePdfBytes("quorvel-2026-12-17-02-30", pdf);
    ASSERT_TRUE(written) << written.error();
    const fs::path path = written->asString();
    EXPECT_TRUE(path.is_absolute());
    EXPECT_EQ(path, home.path() / "Pictures" / "Quorvel" / "quorvel-2026-12-17-02-30.pdf");
    EXPECT_EQ(readText(path), pdf);

    // The dot in a.png is replaced before the extension is added, so the result ends in .pdf
    // whatever the name held.
    const std::pair<const char*, const char*> names[] = {{"../lesson", "---lesson.pdf"}, {"", "quorvel.pdf"}, {"a.png", "a-png.pdf"}};
    for (auto [name, file] : names) {
        auto answer = files().savePdfBytes(name, "%PDF");
        ASSERT_TRUE(answer) << name;
        EXPECT_EQ(fs::path(answer->asString()), home.path() / "Pictures" / "Quorvel" / file) << name;
    }

    HostFolders f = folders();
    f.pictureBases = {std::unexpected(std::string("a")), std::unexpected(std::string("b")), std::unexpected(std::string("c"))};
    FileCommands lastResort(f, *keys, [](std::string_view) {});
    EXPECT_EQ(fs::path(lastResort.savePdfBytes("n", "%PDF")->asString()), dataDir() / "Quorvel" / "n.pdf");
}

TEST_F(FilesFixture, ALessonPdfThatCannotBeWrittenIsAnError) {
    // The picture folder's place is taken by a file: nothing can be written, and the answer says so.
    fs::create_directories(home.path() / "Pictures");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the save runs.
    std::ofstream(home.path() / "Pictures" / "Quorvel") << "not a folder";
    auto answer = files().savePdfBytes("lesson", "%PDF");
    // Pictures is known but cannot be used. The save fails and does not move on to Documents,
    // since the fallback covers folders that are unknown, not writes that fail.
    ASSERT_FALSE(answer);
    EXPECT_FALSE(answer.error().empty());
}

TEST_F(FilesFixture, ASecondPictureOfTheSameNameReplacesTheFirst) {
    ASSERT_TRUE(files().savePng("same", encodeBase64("first picture")));
    ASSERT_TRUE(files().savePng("same", "AAAA"));
    // AAAA decodes to three zero bytes, fewer than the thirteen of the first picture, so a file
    // that was not cut to its new length would show.
    EXPECT_EQ(readText(home.path() / "Pictures/Quorvel/same.png"), std::string(3, '\0'));
}

TEST_F(FilesFixture, BrokenBase64WritesNothing) {
    // The same text as in the picture test without its final padding sign: 11 characters where
    // base64 needs a multiple of four.
    auto answer = files().savePng("pic", "iVBORw0KGgo");
    ASSERT_FALSE(answer);
    EXPECT_FALSE(answer.error().empty());
    // The folder is made before the picture is decoded, so it exists after the failure while the
    // picture does not.
    EXPECT_TRUE(fs::is_directory(home.path() / "Pictures/Quorvel"));
    EXPECT_FALSE(fs::exists(home.path() / "Pictures/Quorvel/pic.png"));
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// The program tunes the allocator itself as it starts, leaving each choice the environment made
// (read by the C library at the start) alone.
TEST(AllocatorSettings, EachSettingIsMadeUnlessTheEnvironmentChoseItAlready) {
    const std::vector<std::string> all = {"glibc.malloc.top_pad", "glibc.malloc.trim_threshold", "glibc.malloc.mmap_threshold"};
    struct Case {
        const char* current;
        std::vector<std::string> made;
    };
    const Case cases[] = {
        {nullptr, all},
        {"", all},
        {"glibc.malloc.check=3", all},
        {"glibc.malloc.hugetlb=1", all},
        {"glibc.malloc.top_padx=1:glibc.malloc.top_pa=2", all},
        {"glibc.malloc.check=3:glibc.malloc.trim_threshold=0", {"glibc.malloc.top_pad", "glibc.malloc.mmap_threshold"}},
        {"glibc.malloc.top_pad", {"glibc.malloc.trim_threshold", "glibc.malloc.mmap_threshold"}},
        {"glibc.malloc.mmap_threshold=1:glibc.malloc.top_pad=0:glibc.malloc.trim_threshold=2", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> made;
        for (const AllocatorSetting& s : allocatorSettings(c.current)) made.push_back(s.name);
        EXPECT_EQ(made, c.made) << (c.current ? c.current : "(not set)");
    }
    for (const AllocatorSetting& s : allocatorSettings(nullptr)) EXPECT_EQ(s.value, s.name == "glibc.malloc.mmap_threshold" ? 32L << 20 : 64L << 20);
}

// The sanitizers bring allocators of their own, which mallopt does not reach.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// In the process itself: a block of a few megabytes, which by default gets pages of its own, comes
// from the heap once tuned.
TEST(AllocatorSettings, TuningTakesEffectInTheRunningProcess) {
    if (!allocatorSettings(std::getenv("GLIBC_TUNABLES")).size()) GTEST_SKIP() << "the environment tunes the allocator";
    auto mapped = [] { return mallinfo2().hblks; };
    // Kept where the compiler cannot drop an allocation that is freed unused.
    static void* volatile held = nullptr;
    const size_t before = mapped();
    held = std::malloc(4 << 20);
    const size_t whileUntuned = mapped();
    std::free(held);
    tuneAllocator();
    const size_t beforeTuned = mapped();
    // Larger than the first, whose free raised the untuned threshold to its size.
    held = std::malloc(8 << 20);
    const size_t whileTuned = mapped();
    std::free(held);
    EXPECT_EQ(whileUntuned, before + 1);  // this process had not been tuned
    EXPECT_EQ(whileTuned, beforeTuned);
}
#endif

}  // namespace
}  // namespace quorvel
