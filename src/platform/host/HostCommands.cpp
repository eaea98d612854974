// The host commands and the window's platform operations, installed on the bridge.
#include "platform/host/HostCommands.h"

#include "platform/files/FileCommands.h"
#include "platform/files/LessonFiles.h"
#include "platform/host/HostBridge.h"
#include "platform/host/Updater.h"

namespace quorvel {

void installHostCommands(HostBridge& bridge, FileCommands& files, Updater& updater, PlatformOperations platform) {
    auto text = [](const Json& args, const char* key) -> const std::string& { return args.find(key)->asString(); };
    bridge.addCommand("load_boards", {}, Lane::Files, [&files](const Json&) { return files.loadBoards(); });
    bridge.addCommand("save_boards", {{"data", Json::Type::String}}, Lane::Files,
                      [&files, text](const Json& a) { return files.saveBoards(text(a, "data")); });
    bridge.addCommand("board_key", {}, Lane::Keys, [&files](const Json&) { return files.boardKey(); });
    // Only hands a wish to the key keeper: never waits, so the UI thread may run it.
    bridge.addCommand("keyring_ask", {}, Lane::Ui, [&files](const Json&) { return files.askForKeyring(); });
    bridge.addCommand("save_png", {{"fileName", Json::Type::String}, {"dataBase64", Json::Type::String}}, Lane::Files,
                      [&files, text](const Json& a) { return files.savePng(text(a, "fileName"), text(a, "dataBase64")); });
    // The board's own export, in this process: the picture's bytes travel as they are in a JSON
    // text (never written out as JSON), which spares encoding and decoding a large picture.
    bridge.addCommand("save_png_bytes", {{"fileName", Json::Type::String}, {"png", Json::Type::String}}, Lane::Files,
                      [&files, text](const Json& a) { return files.savePngBytes(text(a, "fileName"), text(a, "png")); });
    bridge.addCommand("save_pdf_bytes", {{"fileName", Json::Type::String}, {"pdf", Json::Type::String}}, Lane::Files,
                      [&files, text](const Json& a) { return files.savePdfBytes(text(a, "fileName"), text(a, "pdf")); });
    bridge.addCommand("save_lesson", {{"path", Json::Type::String}, {"data", Json::Type::String}}, Lane::Files,
                      [text](const Json& a) { return saveLessonFile(text(a, "path"), text(a, "data")); });
    bridge.addCommand("update_fetch", {{"endpoint", Json::Type::String}}, Lane::Network,
                      [&updater, text](const Json& a) { return updater.fetch(text(a, "endpoint")); }, Repeats::Join);
    bridge.addCommand("update_install", {}, Lane::Files, [&updater](const Json&) { return updater.install(); });

    bridge.addCommand("window_is_fullscreen", {}, Lane::Ui,
                      [platform](const Json&) -> CommandResult { return Json(platform.isFullScreen && platform.isFullScreen()); });
    bridge.addCommand("window_set_fullscreen", {{"fullscreen", Json::Type::Bool}}, Lane::Ui, [platform](const Json& a) -> CommandResult {
        if (!platform.setFullScreen) return std::unexpected(std::string("there is no window"));
        platform.setFullScreen(a.find("fullscreen")->asBool());
        return Json();
    });
    bridge.addCommand("app_version", {}, Lane::Ui, [platform](const Json&) -> CommandResult { return Json(platform.version); });
    bridge.addCommand("open_url", {{"url", Json::Type::String}}, Lane::Ui,
                      [platform, text](const Json& a) { return platform.openUrl(text(a, "url")); });
}

}  // namespace quorvel
