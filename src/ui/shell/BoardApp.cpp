// The board UI's root.
#include "ui/shell/BoardApp.h"

#include "ui/shell/MainScreen.h"

namespace quorvel {

BoardApp::BoardApp(CommandBridge& bridge, MainScreen& screen)
    : screen_(screen), store_(bridge, scheduler_, serialiser_, ui_), controller_(store_) {
    controller_.addListener([this](const DocumentPtr& doc) { screen_.showDocument(doc); });
}

BoardApp::~BoardApp() { flush(); }

void BoardApp::start() {
    store_.loadDocument([this](DocumentPtr doc) { controller_.setLoadedDocument(std::move(doc)); });
}

void BoardApp::flush() { store_.flushPendingSave(); }

}  // namespace quorvel
