// The board UI's root: loads the document through the bridge, owns its controller and the main screen.
#pragma once

#include "core/base/CommandBridge.h"
#include "core/base/SerialQueue.h"
#include "core/base/WorkerPool.h"
#include "core/model/DocumentController.h"
#include "core/model/DocumentStore.h"
#include "core/sync/BoardSync.h"
#include "core/update/UpdateScheduler.h"
#include "platform/host/NetworkTransport.h"
#include "render/ImageCache.h"
#include "platform/host/QtAsync.h"
#include "app/shell/Importer.h"
#include "app/shell/LessonSave.h"
#include "app/shell/NoteExport.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvel {

class MainScreen;

/// What a browser page brings in place of the host.
struct WithoutHost {
    /// The page's own file picker (see ShellServices::pickFiles).
    std::function<void(std::function<void(const QStringList&)>)> pickFiles;
};

///   BoardApp board(bridge, "https://class.velko.app");
///   window.setContent(&board.screen());
///   board.start();
class BoardApp {
public:
    /// `serviceBaseUrl`: the class service a linked board uploads to (empty: no uploads).
    /// With `page` the board runs without the host (`hostPresent` false), in a plain browser page
    /// whose own bridge keeps the document and downloads the exports; no update is ever looked for.
    explicit BoardApp(CommandBridge& bridge, std::string serviceBaseUrl = {}, std::optional<WithoutHost> page = std::nullopt);
    /// Hands any waiting autosave to the host before going (the host then finishes writing it),
    /// and takes the screen with it, since the screen works with what this object owns.
    ~BoardApp();
    BoardApp(const BoardApp&) = delete;
    BoardApp& operator=(const BoardApp&) = delete;

    /// Loads the document and starts the minute's sync and the update checks.
    void start();
    /// Writes a waiting autosave now; called when the window closes.
    void flush();

    [[nodiscard]] DocumentController& controller() { return controller_; }
    /// The class service's transport: a test trusts its own service's certificate here.
    [[nodiscard]] NetworkTransport& transport() { return transport_; }
    /// The window's content; put it in a window (which may then own it as its child).
    [[nodiscard]] MainScreen& screen() { return *screen_; }
    [[nodiscard]] UpdateScheduler& updates() { return updates_; }
    /// The change logs' uploads: a test shortens their minute here, before start().
    [[nodiscard]] BoardSync& sync() { return sync_; }

private:
    UpdateHooks updateHooks();

    UiExecutor ui_;
    QtScheduler scheduler_;
    SerialQueue serialiser_{"quorvel-doc"};
    DocumentStore store_;
    DocumentController controller_;
    ImageCache images_;
    // Before the screen, which uses them. Their queue is declared after them so that it goes
    // first, finishing an export under way while the exporter its job calls is still there.
    NoteExporter exporter_;
    LessonSaver lessons_;
    SerialQueue exportQueue_{"quorvel-export"};
    // Three at once: an import still drawing a slow page, or still stopping, leaves a thread for the
    // next one on a two-core panel, and the pages in memory stay bounded. The importer goes first,
    // stopping its imports, then the workers, which wait for none that is stuck.
    WorkerPool importWorkers_{"quorvel-import", 3};
    Importer importer_;
    // A school's classes sorted into the setup's choices.
    SerialQueue setupQueue_{"quorvel-setup"};
    CommandBridge& bridge_;
    NetworkTransport transport_;
    ClassServiceClient service_;
    std::string serviceBaseUrl_;
    // Before the screen, which shows its offer.
    UpdateScheduler updates_;
    QPointer<MainScreen> screen_;
    BoardSync sync_;
    bool syncs_;
    bool hostPresent_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quorvel
