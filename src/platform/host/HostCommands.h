// The host commands and the window's platform operations, installed on the bridge.
#pragma once

#include "core/base/CommandBridge.h"

#include <functional>
#include <string>

namespace quorvel {

class FileCommands;
class HostBridge;
class Updater;

/// What the window and the system offer besides the host's own commands.
struct PlatformOperations {
    std::function<bool()> isFullScreen;
    std::function<void(bool)> setFullScreen;
    std::string version;
    /// Opens an address the caller has already found allowed.
    std::function<CommandResult(const std::string& url)> openUrl;
};

/// load_boards, save_boards, save_png, save_png_bytes and save_pdf_bytes on the file queue;
/// board_key (the stored board key, once the credential store answered) on a queue of its own; update_fetch on the network worker;
/// update_install after every save already queued; keyring_ask (the teacher linked the board: the
/// keyring may prompt once), window_is_fullscreen, window_set_fullscreen, app_version and open_url
/// on the UI thread.
void installHostCommands(HostBridge& bridge, FileCommands& files, Updater& updater, PlatformOperations platform);

}  // namespace quorvel
