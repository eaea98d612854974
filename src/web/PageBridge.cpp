// The commands answered by the page's script (page/quorvel-page.js).
#include "web/PageBridge.h"

#include "core/model/LessonFile.h"
#include "platform/host/UrlPolicy.h"

#include <emscripten.h>

#include <cstdlib>

namespace quorvel {
namespace {

PageBridge* livePage = nullptr;

// Answers the stored document text (malloc'd) and forgets the page's copy, or null.
EM_JS(char*, pageStoredText, (), {
    const text = globalThis.quorvelPage ? globalThis.quorvelPage.takeStoredText() : null;
    if (typeof text !== "string" || text.length === 0) return 0;
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    if (!out) return 0;
    stringToUTF8(text, out, size);
    return out;
});

EM_JS(void, pageSave, (const char* text, int length, int token), {
    const page = globalThis.quorvelPage;
    const value = UTF8ToString(text, length);
    const done = function(code, message) {
        const size = lengthBytesUTF8(message) + 1;
        const out = _malloc(size);
        stringToUTF8(message, out, size);
        _quorvel_page_saved(token, code, out);
    };
    if (!page) return done(2, "the page has no store");
    page.save(value).then(function(failure) {
        if (failure === null) done(0, "");
        else if (failure === "quota") done(1, "");
        else done(2, String(failure));
    }, function(error) { done(2, String(error)); });
});

EM_JS(void, pageSaveNow, (const char* text, int length), {
    if (globalThis.quorvelPage) globalThis.quorvelPage.saveNow(UTF8ToString(text, length));
});

EM_JS(void, pageDownload, (const char* name, const char* bytes, int length, const char* type), {
    globalThis.quorvelPage.download(UTF8ToString(name), HEAPU8.slice(bytes, bytes + length), UTF8ToString(type));
});

EM_JS(int, pageIsFullscreen, (), { return document.fullscreenElement ? 1 : 0; });

EM_JS(void, pageSetFullscreen, (int on), {
    const failed = function(error) { console.warn("full screen: " + error); };
    if (on && !document.fullscreenElement) document.documentElement.requestFullscreen().catch(failed);
    if (!on && document.fullscreenElement) document.exitFullscreen().catch(failed);
});

EM_JS(void, pageOpen, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
});

const std::string* stringArg(const Json& args, const char* key) {
    const Json* value = args.isObject() ? args.find(key) : nullptr;
    return value && value->isString() ? &value->asString() : nullptr;
}

}  // namespace

PageBridge::PageBridge(Executor& ui, std::vector<std::string> serviceBaseUrls)
    : ui_(ui), serviceBaseUrls_(std::move(serviceBaseUrls)) {
    livePage = this;
}

PageBridge::~PageBridge() {
    if (livePage == this) livePage = nullptr;
}

void PageBridge::invoke(std::string_view name, Json args, CommandCallback done) {
    ui_.post([this, name = std::string(name), args = std::move(args), done = std::move(done)]() mutable {
        run(name, args, std::move(done));
    });
}

void PageBridge::run(const std::string& name, const Json& args, CommandCallback done) {
    if (name == "load_boards") {
        char* text = pageStoredText();
        std::string stored = text ? std::string(text) : std::string();
        std::free(text);
        return done(Json(std::move(stored)));
    }
    if (name == "save_boards") {
        const Json* data = args.isObject() ? args.find("data") : nullptr;
        if (!data || !data->isString()) return done(unexpected(std::string("save_boards needs the document text as data")));
        const int token = nextToken_++;
        auto text = data->sharedString();
        saves_.emplace(token, Save{text, std::move(done)});
        pageSave(text->data(), static_cast<int>(text->size()), token);
        return;
    }
    if (name == "save_png_bytes" || name == "save_pdf_bytes") {
        const bool png = name == "save_png_bytes";
        const std::string* fileName = stringArg(args, "fileName");
        const std::string* bytes = stringArg(args, png ? "png" : "pdf");
        if (!fileName || !bytes) return done(unexpected(name + " needs fileName and the file's bytes"));
        // The name comes without its extension, which the host adds on the desktop.
        const std::string extension = png ? ".png" : ".pdf";
        const std::string file = fileName->ends_with(extension) ? *fileName : *fileName + extension;
        pageDownload(file.c_str(), bytes->data(), static_cast<int>(bytes->size()), png ? "image/png" : "application/pdf");
        return done(Json(std::string("your Downloads folder")));
    }
    if (name == "save_lesson") {
        const std::string* path = stringArg(args, "path");
        const std::string* text = stringArg(args, "data");
        if (!path || !text) return done(unexpected(std::string("save_lesson needs path and data")));
        // Only the name counts here: the browser puts it into its Downloads folder.
        std::string file = path->substr(path->find_last_of('/') == std::string::npos ? 0 : path->find_last_of('/') + 1);
        if (!isLessonFileName(file)) file += lessonExtension;
        pageDownload(file.c_str(), text->data(), static_cast<int>(text->size()), "application/json");
        return done(Json(std::string("your Downloads folder")));
    }
    if (name == "window_is_fullscreen") return done(Json(pageIsFullscreen() != 0));
    if (name == "window_set_fullscreen") {
        const Json* on = args.isObject() ? args.find("fullscreen") : nullptr;
        if (!on || !on->isBool()) return done(unexpected(std::string("window_set_fullscreen needs fullscreen")));
        pageSetFullscreen(on->asBool() ? 1 : 0);
        return done(Json());
    }
    if (name == "open_url") {
        const std::string* url = stringArg(args, "url");
        if (!url || !isOpenableUrl(*url, serviceBaseUrls_)) return done(unexpected("not allowed to open " + (url ? *url : std::string())));
        pageOpen(url->c_str());
        return done(Json());
    }
    // The key never leaves the stored document here, and there is no keyring to ask.
    if (name == "board_key" || name == "keyring_ask") return done(Json(nullptr));
    done(unexpected("the browser page has no command " + name));
}

void PageBridge::saveBeforeLeaving(const std::string& text) { pageSaveNow(text.data(), static_cast<int>(text.size())); }

void PageBridge::saved(int token, int code, std::string message) {
    auto save = saves_.find(token);
    if (save == saves_.end()) return;
    CommandCallback done = std::move(save->second.done);
    saves_.erase(save);
    if (code == 0) return done(Json(nullptr));
    done(unexpected(code == 1 ? std::string(storageFull) : "the browser did not keep the notes: " + message));
}

}  // namespace quorvel

extern "C" EMSCRIPTEN_KEEPALIVE void quorvel_page_saved(int token, int code, char* message) {
    std::string text = message ? std::string(message) : std::string();
    std::free(message);
    if (quorvel::livePage) quorvel::livePage->saved(token, code, std::move(text));
}
