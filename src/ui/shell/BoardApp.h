// The board UI's root: loads the document through the bridge, owns its controller and the main screen.
#pragma once

#include "common/CommandBridge.h"
#include "common/SerialQueue.h"
#include "ui/document/DocumentController.h"
#include "ui/document/DocumentStore.h"
#include "ui/service/BoardSync.h"
#include "ui/shell/NetworkTransport.h"
#include "ui/render/ImageCache.h"
#include "ui/shell/QtAsync.h"

#include <QPointer>

namespace quorvel {

class MainScreen;

///   BoardApp board(bridge, "https://class.velko.app");
///   window.setContent(&board.screen());
///   board.start();
class BoardApp {
public:
    /// `serviceBaseUrl`: the class service a linked board uploads to (empty: no uploads).
    explicit BoardApp(CommandBridge& bridge, std::string serviceBaseUrl = {});
    /// Hands any waiting autosave to the host before going (the host then finishes writing it),
    /// and takes the screen with it, since the screen works with what this object owns.
    ~BoardApp();
    BoardApp(const BoardApp&) = delete;
    BoardApp& operator=(const BoardApp&) = delete;

    /// Loads the document and starts the minute's sync.
    void start();
    /// Writes a waiting autosave now; called when the window closes.
    void flush();

    [[nodiscard]] DocumentController& controller() { return controller_; }
    /// The class service's transport: a test trusts its own service's certificate here.
    [[nodiscard]] NetworkTransport& transport() { return transport_; }
    /// The window's content; put it in a window (which may then own it as its child).
    [[nodiscard]] MainScreen& screen() { return *screen_; }

private:
    UiExecutor ui_;
    QtScheduler scheduler_;
    SerialQueue serialiser_{"quorvel-doc"};
    DocumentStore store_;
    DocumentController controller_;
    ImageCache images_;
    CommandBridge& bridge_;
    NetworkTransport transport_;
    ClassServiceClient service_;
    QPointer<MainScreen> screen_;
    BoardSync sync_;
    bool syncs_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quorvel
