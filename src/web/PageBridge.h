// The browser page's answers to the board's commands, in place of the host's.
#pragma once

#include "core/base/Async.h"
#include "core/base/CommandBridge.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

///   PageBridge bridge(ui);
///   BoardApp board(bridge, serviceUrl, WithoutHost{pagePickFiles});
///
/// Answers from the page: the document from the browser's storage (local storage under
/// "quorvel.doc", or IndexedDB once it no longer fits there), exports as downloads, the page's
/// full screen. No updates, no keyring: the board's key stays in the stored document, which only
/// this origin can read. Commands may come from any thread; the page is touched on the UI thread.
class PageBridge final : public CommandBridge {
public:
    /// What a save the browser refuses for want of room reads like, after "Couldn't save your notes: ".
    static constexpr const char* storageFull = "the browser's storage is full";

    /// `serviceBaseUrls`: the class services whose pages the board may open.
    PageBridge(Executor& ui, std::vector<std::string> serviceBaseUrls);
    ~PageBridge() override;
    PageBridge(const PageBridge&) = delete;
    PageBridge& operator=(const PageBridge&) = delete;

    void invoke(std::string_view name, Json args, CommandCallback done) override;

    /// The page is going away: writes `text` before this returns where the browser allows it
    /// (local storage), or starts the write (IndexedDB).
    void saveBeforeLeaving(const std::string& text);

    /// Called from the page's script when a save ends; `code` 0 is success.
    void saved(int token, int code, std::string message);

private:
    void run(const std::string& name, const Json& args, CommandCallback done);
    Executor& ui_;
    std::vector<std::string> serviceBaseUrls_;
    struct Save {
        std::shared_ptr<const std::string> text;  // alive until the page has read it
        CommandCallback done;
    };
    std::map<int, Save> saves_;  // UI thread only
    int nextToken_ = 1;
};

}  // namespace quorvel
