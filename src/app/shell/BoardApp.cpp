// The board UI's root.
#include "app/shell/BoardApp.h"

#include "app/shell/MainScreen.h"

namespace quorvel {

BoardApp::BoardApp(CommandBridge& bridge, std::string serviceBaseUrl)
    : store_(bridge, scheduler_, serialiser_, ui_), controller_(store_), exporter_(bridge, exportQueue_, ui_), bridge_(bridge),
      service_(transport_, serviceBaseUrl, systemTimeMs),
      screen_(new MainScreen(ShellServices{controller_, bridge, scheduler_, images_, exporter_, service_})),
      sync_(controller_, service_, scheduler_, writeToErrorConsole),
      syncs_(!serviceBaseUrl.empty()) {
    // A batch is written beside the document saves, never on the UI thread.
    service_.writeBatchesOn(serialiser_, ui_);
    store_.setNews([screen = screen_](StoreNews news, const std::string& error) {
        if (!screen) return;
        switch (news) {
        case StoreNews::LoadFailed: screen->showToast("Couldn't open your notes: " + error); break;
        case StoreNews::SaveFailed: screen->showToast("Couldn't save your notes: " + error); break;
        case StoreNews::SavedAgain: screen->showToast("Notes saved"); break;
        }
    });
}

BoardApp::~BoardApp() {
    flush();
    // The window may have taken the screen as its child and deleted it already.
    delete screen_.data();
}

void BoardApp::start() {
    if (syncs_) sync_.start();
    store_.loadDocument([this](DocumentPtr doc) {
        const bool keyMissing = doc->board && !doc->board->key;
        controller_.setLoadedDocument(std::move(doc));
        // The keyring did not answer in time for the load: the key joins the link when it does.
        if (keyMissing)
            bridge_.invoke("board_key", Json::object({}), [this, alive = std::weak_ptr<bool>(alive_)](CommandResult key) {
                if (alive.expired()) return;
                if (!key) writeToErrorConsole("board key: " + key.error());
                else if (key->isString()) controller_.restoreBoardKey(key->asString());
            });
    });
}

void BoardApp::flush() { store_.flushPendingSave(); }

}  // namespace quorvel
