// The board UI's root.
#include "app/shell/BoardApp.h"

#include "app/shell/MainScreen.h"

namespace quorvel {
namespace {

// update_fetch answers null or {version, notes}.
UpdateHooks::CheckAnswer offerFrom(const Json& answer) {
    if (answer.isNull()) return std::nullopt;
    const Json* version = answer.isObject() ? answer.find("version") : nullptr;
    if (!version || !version->isString()) return unexpected(std::string("the update answer has no version"));
    UpdateOffer offer{version->asString(), std::nullopt, std::nullopt};
    if (const Json* notes = answer.find("notes"); notes && notes->isString()) offer.notes = notes->asString();
    return offer;
}

}  // namespace

BoardApp::BoardApp(CommandBridge& bridge, std::string serviceBaseUrl, std::optional<WithoutHost> page)
    : store_(bridge, scheduler_, serialiser_, ui_), controller_(store_), exporter_(bridge, exportQueue_, ui_, !page),
      lessons_(bridge, exportQueue_, !page),
      importer_(importWorkers_, ui_), bridge_(bridge),
      service_(transport_, serviceBaseUrl, systemTimeMs), serviceBaseUrl_(serviceBaseUrl),
      updates_(scheduler_, systemUpdateClock(), updateHooks()),
      screen_(new MainScreen(ShellServices{controller_, bridge, scheduler_, images_, exporter_, service_, page ? nullptr : &updates_,
                                           &importer_, &setupQueue_, &ui_, page ? page->pickFiles : nullptr,
                                           &lessons_})),
      sync_(controller_, service_, scheduler_, writeToErrorConsole),
      syncs_(!serviceBaseUrl.empty()), hostPresent_(!page) {
    // A batch is written and an answer read beside the document saves, never on the UI thread.
    service_.workOn(serialiser_, ui_);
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
    // Comes first, while the store, the bridge and the screen all still exist.
    flush();
    // The window may have taken the screen as its child and deleted it already.
    delete screen_.data();
}

UpdateHooks BoardApp::updateHooks() {
    UpdateHooks hooks;
    hooks.check = [this](std::function<void(UpdateHooks::CheckAnswer)> answer) {
        // Without a class service there is no manifest to ask.
        if (serviceBaseUrl_.empty()) return answer(std::nullopt);
        bridge_.invoke("update_fetch", Json::object({{"endpoint", Json(manifestUrl(serviceBaseUrl_))}}),
                       [answer = std::move(answer)](const CommandResult& result) {
                           if (!result) return answer(unexpected(result.error()));
                           answer(offerFrom(*result));
                       });
    };
    hooks.save = [this](std::function<void(std::optional<std::string>)> done) {
        if (!controller_.isLoaded()) return done(std::string("the notes are not loaded yet"));
        store_.saveDocument(controller_.document(), std::move(done));
    };
    hooks.syncRun = [this](std::function<void()> done) {
        if (!syncs_) return done();
        sync_.runInkSync(std::move(done));
    };
    hooks.install = [this](std::function<void(std::string)> failed) {
        bridge_.invoke("update_install", Json::object({}), [failed = std::move(failed)](const CommandResult& result) {
            // A success restarts the program before any answer; one that comes anyway is no failure.
            if (!result) failed(result.error());
        });
    };
    hooks.openDownload = [](const std::string&) -> std::optional<std::string> {
        return std::string("downloads are opened only on Android");
    };
    hooks.toast = [this](std::string text) {
        if (screen_) screen_->showToast(std::move(text));
    };
    hooks.warn = [](std::string_view message) { writeToErrorConsole(message); };
    hooks.changed = [this] {
        if (screen_) screen_->updatesChanged();
    };
    hooks.closePrompt = [this] {
        if (screen_) screen_->closeUpdatePrompt();
    };
    return hooks;
}

void BoardApp::start() {
    if (syncs_) sync_.start();
    if (hostPresent_) updates_.start();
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

// Called when the window closes and again from the destructor, so it has to bear being called
// twice.
void BoardApp::flush() { store_.flushPendingSave(); }

}  // namespace quorvel
