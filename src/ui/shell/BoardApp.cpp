// The board UI's root.
#include "ui/shell/BoardApp.h"

#include "ui/shell/MainScreen.h"

namespace quorvel {

BoardApp::BoardApp(CommandBridge& bridge)
    : store_(bridge, scheduler_, serialiser_, ui_), controller_(store_),
      screen_(new MainScreen(ShellServices{controller_, bridge, scheduler_, images_})) {}

BoardApp::~BoardApp() {
    flush();
    // The window may have taken the screen as its child and deleted it already.
    delete screen_.data();
}

void BoardApp::start() {
    store_.loadDocument([this](DocumentPtr doc) { controller_.setLoadedDocument(std::move(doc)); });
}

void BoardApp::flush() { store_.flushPendingSave(); }

}  // namespace quorvel
