// The board UI's root: loads the document through the bridge, owns its controller and shows the main screen.
#pragma once

#include "common/CommandBridge.h"
#include "common/SerialQueue.h"
#include "ui/document/DocumentController.h"
#include "ui/document/DocumentStore.h"
#include "ui/shell/QtAsync.h"

namespace quorvel {

class MainScreen;

class BoardApp {
public:
    /// `screen` is the window's content widget; it must outlive this object.
    BoardApp(CommandBridge& bridge, MainScreen& screen);
    /// Hands any waiting autosave to the host before going (the host then finishes writing it).
    ~BoardApp();

    void start();
    /// Writes a waiting autosave now; called when the window closes.
    void flush();

    [[nodiscard]] DocumentController& controller() { return controller_; }

private:
    MainScreen& screen_;
    UiExecutor ui_;
    QtScheduler scheduler_;
    SerialQueue serialiser_{"quorvel-doc"};
    DocumentStore store_;
    DocumentController controller_;
};

}  // namespace quorvel
