// The browser page's entry: the whole board UI without the host, its document in the browser's storage.
#include "app/shell/BoardApp.h"
#include "app/shell/MainScreen.h"
#include "core/model/Document.h"
#include "platform/host/AppSettings.h"
#include "web/PageBridge.h"
#include "web/PageFiles.h"

#include <emscripten.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct Page {
    explicit Page(std::string serviceBaseUrl)
        : bridge(ui, {quorvel::settings::classServiceBaseUrl, quorvel::settings::devClassServiceBaseUrl, serviceBaseUrl}),
          board(bridge, std::move(serviceBaseUrl), quorvel::WithoutHost{quorvel::pickPageFiles}) {}
    quorvel::UiExecutor ui;
    quorvel::PageBridge bridge;
    quorvel::BoardApp board;
};

Page* page = nullptr;

// The page names its class service beside the security policy that admits it: both are the page
// host's to set. Answers malloc'd text, or null.
EM_JS(char*, pageServiceUrl, (), {
    const meta = document.querySelector('meta[name="quorvel-service"]');
    if (!meta || !meta.content) return 0;
    const size = lengthBytesUTF8(meta.content) + 1;
    const out = _malloc(size);
    stringToUTF8(meta.content, out, size);
    return out;
});

std::string serviceBaseUrl() {
    char* fromPage = pageServiceUrl();
    std::string url = fromPage ? std::string(fromPage) : std::string();
    std::free(fromPage);
    return url.starts_with("https://") ? url : std::string(quorvel::settings::serviceBaseUrl);
}

}  // namespace

// The page is hidden (another tab, the panel's home screen): the waiting save goes now, while the
// page still runs to finish it.
extern "C" EMSCRIPTEN_KEEPALIVE void quorvel_page_hidden() {
    if (page) page->board.flush();
}

// The page is going away: whatever the board holds is written before the handler returns. A save
// handed to the serialiser would come back too late; the page was hidden just before, which
// already sent the waiting one there.
extern "C" EMSCRIPTEN_KEEPALIVE void quorvel_page_leaving() {
    if (!page || !page->board.controller().isLoaded()) return;
    page->bridge.saveBeforeLeaving(quorvel::writeDocument(*page->board.controller().document()));
}

int main(int argc, char** argv) {
    // Every pointer sample must reach the board: a stroke drawn from merged samples loses its shape.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QApplication app(argc, argv);
    QApplication::setApplicationName(quorvel::settings::productName);
    QApplication::setApplicationVersion(quorvel::settings::version);
    // exec() leaves main by unwinding while the page keeps running, so nothing lives on main's stack.
    page = new Page(serviceBaseUrl());
    quorvel::MainScreen& screen = page->board.screen();
    quorvel::onPageFilesHanded([&screen](const QStringList& files) { screen.importFiles(files); });
    screen.showFullScreen();
    page->board.start();
    EM_ASM({
        const page = globalThis.quorvelPage;
        if (!page) return;
        page.hidden = function() { _quorvel_page_hidden(); };
        page.leaving = function() { _quorvel_page_leaving(); };
        page.started();
    });
    return app.exec();
}
