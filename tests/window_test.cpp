// The window and its content offscreen: settings, the loading page, the board colour, and a whole start with real files.
#include "QtWait.h"
#include "TestItems.h"
#include "TestSupport.h"
#include "platform/files/FileCommands.h"
#include "platform/host/HostBridge.h"
#include "app/MainWindow.h"
#include "platform/host/UrlPolicy.h"
#include "app/board/BoardView.h"
#include "app/shell/BoardApp.h"
#include "app/shell/MainScreen.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QExposeEvent>
#include <QImage>
#include <QResizeEvent>

#include <atomic>
#include <mutex>

namespace quorvel {
namespace {

using test::waitUntil;

TEST(MainWindow, HasTheTitleAndSizesOfItsSettings) {
    MainWindow window{WindowSettings{}};
    EXPECT_EQ(window.windowTitle(), "Quorvel");
    EXPECT_EQ(window.minimumSize(), QSize(900, 600));
    EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_FALSE(window.windowIcon().isNull());
    window.showAtStart();
    // Its buffer is made at the size it shows at before its first paint, and it comes soon after.
    ASSERT_NE(window.backingStore(), nullptr);
    EXPECT_EQ(window.backingStore()->size(), QSize(1440, 900));
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }, 2000));
    EXPECT_TRUE(window.isMaximized());
    EXPECT_FALSE(window.isFullScreen());
    window.setFullScreen(true);
    EXPECT_TRUE(window.isFullScreen());
    window.setFullScreen(false);
    EXPECT_TRUE(window.isMaximized());  // as it was before

    // Un-maximized (before the offscreen platform's events move its restored size).
    MainWindow restored{WindowSettings{}};
    restored.showMaximized();
    restored.showNormal();
    restored.setFullScreen(true);
    restored.setFullScreen(false);
    EXPECT_FALSE(restored.isMaximized());
    EXPECT_FALSE(restored.isFullScreen());
    EXPECT_EQ(restored.size(), QSize(1440, 900));
    restored.resize(300, 200);
    EXPECT_EQ(restored.size(), QSize(900, 600));
}

TEST(MainWindow, ItsFirstNewSizeOnceShownHasItsBufferBeforeTheContentLaysOut) {
    // A window manager maximising the window: the buffer at the new size is made (and its pages
    // put in beside) at once, not by the next paint on the UI thread.
    MainWindow window{WindowSettings{}};
    struct Content : QWidget {
        MainWindow* window = nullptr;
        QSize bufferAtResize;
        void resizeEvent(QResizeEvent*) override { bufferAtResize = window->backingStore() ? window->backingStore()->size() : QSize(); }
    };
    auto* content = new Content;
    content->window = &window;
    window.setContent(content);
    window.showAtStart();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible() && window.size() != QSize(1440, 900); }, 2000)) << "maximised";
    EXPECT_EQ(content->size(), window.size());
    EXPECT_EQ(content->bufferAtResize, window.size());
}

TEST(DisplayFrames, APaintWaitsUntilTheServerHasTakenTheLastFrameWithoutHoldingTheLoop) {
    // A window paced by a server that answers when told to; its paints are counted.
    struct Window : QWidget {
        DisplayFrames* frames = nullptr;
        int paints = 0;
        bool event(QEvent* e) override {
            if (frames && frames->putOff(e)) return true;
            if (e->type() == QEvent::UpdateRequest) ++paints;
            const bool handled = QWidget::event(e);
            if (frames) frames->handled(e);
            return handled;
        }
    } window;
    int asked = 0, forgotten = 0;
    bool answer = false;
    DisplayFrames frames(&window, DisplayFrames::Server{[&] { ++asked, answer = false; }, [&] { return answer; }, [&] { ++forgotten; }});
    window.frames = &frames;
    auto request = [&] { QCoreApplication::postEvent(&window, new QEvent(QEvent::UpdateRequest)); };

    request();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.paints, 1) << "nothing sent yet: the first paint goes at once";
    EXPECT_EQ(asked, 1) << "and the server is asked about its frame";

    request();
    test::runEventsFor(30);
    EXPECT_EQ(window.paints, 1) << "put off while the server has not answered";
    answer = true;
    ASSERT_TRUE(waitUntil([&] { return window.paints == 2; }, 1000)) << "and painted once it has";
    EXPECT_EQ(forgotten, 0);

    // A server that never answers holds a paint back only so long.
    request();
    ASSERT_TRUE(waitUntil([&] { return window.paints == 3; }, 2000));
    EXPECT_EQ(forgotten, 1);

    // Without a server (another platform) nothing is put off.
    DisplayFrames none(&window, std::nullopt);
    window.frames = &none;
    request();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.paints, 4);
}

TEST(DisplayFrames, AWindowWhoseBufferIsComingHoldsItsPaintsAndExposesUntilItIsReady) {
    struct Window : QWidget {
        DisplayFrames* frames = nullptr;
        int painted = 0;
        bool event(QEvent* e) override { return (frames && frames->putOff(e)) || QWidget::event(e); }
        void paintEvent(QPaintEvent*) override { ++painted; }
    } window;
    DisplayFrames frames(&window, std::nullopt);
    window.frames = &frames;
    window.resize(200, 100);
    window.show();
    // The exposes that get past the pacing to the window (a filter installed later sees them first).
    struct Exposes : QObject {
        int passed = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            passed += e->type() == QEvent::Expose;
            return false;
        }
    } exposes;
    window.windowHandle()->installEventFilter(&exposes);
    frames.watchExposes();
    ASSERT_TRUE(waitUntil([&] { return window.painted > 0; }));
    test::runEventsFor(20);

    int before = window.painted;
    const int exposed = exposes.passed;
    auto ready = std::make_shared<std::atomic<bool>>(false);
    frames.awaitBuffer(ready);
    QExposeEvent expose(QRegion(0, 0, 200, 100));
    QCoreApplication::sendEvent(window.windowHandle(), &expose);
    window.update();
    test::runEventsFor(30);
    EXPECT_EQ(exposes.passed, exposed) << "the expose waits for the buffer still coming";
    EXPECT_EQ(window.painted, before) << "and so does the update";
    ready->store(true);
    ASSERT_TRUE(waitUntil([&] { return window.painted > before && exposes.passed == exposed + 1; }, 1000)) << "both go once it has come";

    // A buffer that never comes holds them only so long; then the window paints as before.
    test::runEventsFor(20);
    before = window.painted;
    frames.awaitBuffer(std::make_shared<std::atomic<bool>>(false));
    window.update();
    ASSERT_TRUE(waitUntil([&] { return window.painted > before; }, 2000));
    before = window.painted;
    window.update();
    ASSERT_TRUE(waitUntil([&] { return window.painted > before; }, 1000));
}

// Renders the widget with its children into an image, which works without a visible window. The
// point lies near the top left corner, and the widget must be at least 6 by 6 pixels to contain
// it.
QRgb pixelOf(QWidget& widget) {
    return widget.grab().toImage().pixel(5, 5);
}

TEST(MainScreen, ShowsTheEmptyPageUntilTheDocumentArrives) {
    test::ScriptedBridge bridge;
    BoardApp app(bridge);
    MainScreen& screen = app.screen();
    screen.resize(400, 300);
    EXPECT_TRUE(screen.isLoading());
    EXPECT_EQ(QColor(pixelOf(screen)), QColor("#fbfbf9"));

    // The default document is copied before it is changed, so the shared original keeps its theme
    // for other users.
    auto chalk = std::make_shared<BoardDocument>(*defaultDocument());
    chalk->theme = Theme::chalk;
    chalk->setupSkipped = true;
    // Loading ends within this call: the checks below follow at once, without waiting for events.
    app.controller().setLoadedDocument(chalk);
    EXPECT_FALSE(screen.isLoading());
    EXPECT_EQ(screen.board()->geometry(), screen.rect());
    EXPECT_EQ(QColor(pixelOf(screen)), QColor("#1d2a25"));
}

TEST(BoardApp, ALessonPdfAskedForJustBeforeTheBoardGoesStillReachesTheHost) {
    std::atomic<int> saved = 0;
    {
        // Before the board, which goes first: its last export is written on the bridge's file lane.
        HostBridge bridge;
        bridge.addCommand("save_pdf_bytes", {{"fileName", Json::Type::String}, {"pdf", Json::Type::String}}, Lane::Files,
                          [&](const Json& args) -> CommandResult {
                              if (args.find("pdf")->asString().starts_with("%PDF")) ++saved;
                              return Json("/tmp/lesson.pdf");
                          });
        BoardApp app(bridge);
        auto doc = std::make_shared<BoardDocument>(*defaultDocument());
        doc->setupSkipped = true;
        auto page = std::make_shared<Page>(*doc->pages[0]);
        ItemList items;
        for (int i = 0; i < 400; ++i) items.push_back(test::strokeItem({{0, i * 3.0}, {200, i * 3.0 + 40}, {400, i * 3.0}}));
        page->items = std::make_shared<const ItemList>(std::move(items));
        doc->pages[0] = page;
        app.controller().setLoadedDocument(doc);
        QAbstractButton* save = nullptr;
        for (auto* button : app.screen().findChildren<QAbstractButton*>())
            if (button->accessibleName() == "Save lesson as PDF") save = button;
        ASSERT_NE(save, nullptr);
        save->click();
    }
    EXPECT_EQ(saved.load(), 1);
}

TEST(BoardUpdates, AskTheHostBesideTheServiceSaveFirstAndShowTheHostsRefusal) {
    // Before the bridge, which goes last: the board's last save, sent as it goes, is recorded
    // on the bridge's file lane while the bridge finishes its queues.
    std::mutex lock;
    std::vector<std::string> calls;
    std::string endpoint;
    auto record = [&](std::string name) {
        std::lock_guard hold(lock);
        calls.push_back(std::move(name));
    };
    HostBridge bridge;
    bridge.addCommand("save_boards", {{"data", Json::Type::String}}, Lane::Files, [&](const Json&) -> CommandResult {
        record("save_boards");
        return Json();
    });
    bridge.addCommand("update_fetch", {{"endpoint", Json::Type::String}}, Lane::Network, [&](const Json& a) -> CommandResult {
        record("update_fetch");
        std::lock_guard hold(lock);
        endpoint = a.find("endpoint")->asString();
        return Json::object({{"version", Json("0.4.1")}, {"notes", Json("Faster ink")}});
    });
    bridge.addCommand("update_install", {}, Lane::Files, [&](const Json&) -> CommandResult {
        record("update_install");
        return std::unexpected(std::string("signature does not verify"));
    });
    BoardApp app(bridge, "https://dev-api.velko.app");
    auto doc = std::make_shared<BoardDocument>(*defaultDocument());
    doc->setupSkipped = true;
    app.controller().setLoadedDocument(doc);

    app.updates().checkForUpdate();
    ASSERT_TRUE(waitUntil([&] { return app.updates().offer().has_value(); }));
    EXPECT_EQ(endpoint, "https://dev-api.velko.app/downloads/dev/quorvel.json");
    EXPECT_EQ(app.updates().offer()->notes, "Faster ink");

    app.updates().installUpdate();
    EXPECT_EQ(app.screen().toastText(), "Updating to 0.4.1\u2026");
    ASSERT_TRUE(waitUntil([&] { return !app.updates().isUpdating(); }));
    // The notes reach the disk before the program may restart; an unlinked board has nothing to sync.
    EXPECT_EQ(calls, (std::vector<std::string>{"update_fetch", "save_boards", "update_install"}));
    EXPECT_EQ(app.screen().toastText(), "Update failed: signature does not verify");
    EXPECT_FALSE(app.updates().offer());
}

TEST(UrlPolicy, OpensOnlyTheServicesDownloadPages) {
    // One base ends in a slash and the other doesn't; both must match.
    const std::vector<std::string> bases = {"https://class.velko.app", "https://class-dev.velko.app/"};
    const std::pair<const char*, bool> rows[] = {
        {"https://class.velko.app/downloads/quorvel-0.5.0.dmg", true},
        {"https://CLASS-DEV.velko.app/downloads/x", true},
        {"http://class.velko.app/downloads/x", false},
        {"https://class.velko.app/download/x", false},
        {"https://class.velko.app/downloads/../admin", false},
        {"https://class.velko.app/downloads/%2e%2e/admin", false},
        {"https://evil.example/downloads/x", false},
        {"https://class.velko.app.evil.example/downloads/x", false},
        {"https://user@class.velko.app/downloads/x", false},
        {"https://class.velko.app:8443/downloads/x", false},
        {"file:///downloads/x", false},
        {"not a url", false},
    };
    // The scheme and host must equal those of a base, with the host compared regardless of case,
    // and a user name or other port is refused. Dot segments count in their escaped form too:
    // "%2e%2e" decodes to "..", which would climb out of the downloads folder.
    for (auto [url, ok] : rows) EXPECT_EQ(isOpenableUrl(url, bases), ok) << url;
}

TEST(BoardStart, AFirstStartWritesTheDefaultDocumentAfter600ms) {
    test::TempDir home;
    HostFolders folders;
    folders.appDataBase = home.path();
    folders.bundleIdentifier = "app.quorvel.test";
    BoardKeyKeeper keys(std::make_shared<MemoryCredentialStore>(), home.path() / "board-key", {});
    // The handlers below hold references to files, which in turn was given keys, so both are
    // declared before the bridge and outlive it on the way out.
    FileCommands files(folders, keys, [](std::string_view) {});
    HostBridge bridge;
    bridge.addCommand("load_boards", {}, Lane::Files, [&](const Json&) { return files.loadBoards(); });
    bridge.addCommand("save_boards", {{"data", Json::Type::String}}, Lane::Files,
                      [&](const Json& a) { return files.saveBoards(a.find("data")->asString()); });
    const auto document = home.path() / "app.quorvel.test" / "boards.json";
    {
        // The inner scope destroys the board while the bridge still exists, so the save made on
        // closing has somewhere to go.
        BoardApp board(bridge);
        MainScreen& screen = board.screen();
        QElapsedTimer clock;
        // Started before the board, so loading time is included and the measured span can't come
        // out shorter than the save delay itself. The limit of 590 leaves 10 ms for timer
        // rounding.
        clock.start();
        board.start();
        ASSERT_TRUE(waitUntil([&] { return !screen.isLoading(); }));
        EXPECT_FALSE(std::filesystem::exists(document));
        ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(document); }));
        EXPECT_GE(clock.elapsed(), 590);
        DocumentPtr saved = acceptStoredDocument(test::readText(document));
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->pages.size(), 1u);
        // The same page id shows that the document on screen was written, not a second default
        // made for saving.
        EXPECT_EQ(saved->pages[0]->id, board.controller().document()->pages[0]->id);

        // A change right before closing is not lost.
        board.controller().updateDocument([](const DocumentPtr& d) {
            auto next = std::make_shared<BoardDocument>(*d);
            next->theme = Theme::chalk;
            return next;
        });
    }
    // The closing save may still be queued; reading the file before the queue is empty could find
    // the older theme.
    bridge.drainFiles();
    EXPECT_EQ(acceptStoredDocument(test::readText(document))->theme, Theme::chalk);
}

TEST(BoardStart, AKeyringThatAnswersLateNeitherHoldsTheBoardBackNorLosesTheKey) {
    test::TempDir home;
    HostFolders folders;
    folders.appDataBase = home.path();
    folders.bundleIdentifier = "app.quorvel.test";
    auto keyring = std::make_shared<MemoryCredentialStore>();
    keyring->secret = "LATE-KEY";
    keyring->hold = true;  // an unlock prompt nobody answers yet
    std::filesystem::create_directories(home.path() / "app.quorvel.test");
    const auto document = home.path() / "app.quorvel.test" / "boards.json";
    // The stored link names a class but holds no key, so the key has to come from the keyring.
    test::writeText(document, R"({"version":1,"theme":"light","current":0,"pages":[{"id":"a","background":"plain","items":[]}],"board":{"classId":3}})");
    BoardKeyKeeper keys(keyring, home.path() / "board-key", {});
    FileCommands files(folders, keys, [](std::string_view) {});
    HostBridge bridge;
    bridge.addCommand("load_boards", {}, Lane::Files, [&](const Json&) { return files.loadBoards(); });
    bridge.addCommand("save_boards", {{"data", Json::Type::String}}, Lane::Files,
                      [&](const Json& a) { return files.saveBoards(a.find("data")->asString()); });
    // Key lookups get a lane of their own. On the Files lane, the held keyring would block the
    // loading and saving that this test expects to go on.
    bridge.addCommand("board_key", {}, Lane::Keys, [&](const Json&) { return files.boardKey(); });
    {
        BoardApp board(bridge);
        QElapsedTimer clock;
        clock.start();
        board.start();
        // The wait allows more than the 2000 ms limit below, so a slow start fails with its
        // measured time instead of a bare timeout.
        ASSERT_TRUE(waitUntil([&] { return !board.screen().isLoading(); }, 5000));
        EXPECT_LT(clock.elapsed(), 2000);
        ASSERT_TRUE(board.controller().document()->board.has_value());
        EXPECT_FALSE(board.controller().document()->board->key.has_value());
        // A stroke drawn meanwhile is saved with the link in place.
        board.controller().commitItems([](const ItemListPtr& items) {
            auto next = std::make_shared<ItemList>(*items);
            auto dot = std::make_shared<Item>();
            dot->id = "dot";
            dot->kind = ItemKind::pen;
            dot->points = std::vector<Sample>{{1, 2, 0.5}};
            next->push_back(dot);
            return ItemListPtr(std::move(next));
        });
        // The file existed before the stroke, so its content is polled for the new item, not its
        // presence. The link must then read exactly as it was loaded: still there, and without a
        // key.
        ASSERT_TRUE(waitUntil([&] { return test::readText(document).find("\"dot\"") != std::string::npos; }, 5000));
        EXPECT_NE(test::readText(document).find(R"("board":{"classId":3})"), std::string::npos);

        // Lets the pending lookup answer. The key then joins the document in memory without a
        // restart.
        keyring->setHeld(false);
        ASSERT_TRUE(waitUntil([&] { return board.controller().document()->board->key.has_value(); }, 5000));
        EXPECT_EQ(*board.controller().document()->board->key, "LATE-KEY");
    }
    // File saves are drained first and key work is settled after, so nothing is pending when the
    // results are read. The key must stay out of the document on disk, and the saves made without
    // it must not have erased it from the keyring.
    bridge.drainFiles();
    keys.settle();
    EXPECT_EQ(test::readText(document).find("LATE-KEY"), std::string::npos);
    EXPECT_EQ(keyring->secret, "LATE-KEY");
}

}  // namespace
}  // namespace quorvel
