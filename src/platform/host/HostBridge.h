// The in-process command bridge: checks names and arguments, runs host commands off the UI thread, answers on it.
#pragma once

#include "core/base/CommandBridge.h"
#include "core/base/SerialQueue.h"

#include <QObject>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

/// Where a command runs.
enum class Lane {
    Files,    ///< the one serial queue of file work, so saves land in order
    Network,  ///< a worker of its own, for commands that wait on the network
    Keys,     ///< a worker of its own, for waiting on the credential store
    Ui,       ///< platform operations on the window, run from the event loop
};

/// What an ask does while the same command with equal arguments is still queued or running.
enum class Repeats {
    RunAgain,  ///< it runs once more after that one (a save must land)
    Join,      ///< it gets that one's answer (an update check asked twice is one check)
};

struct ArgumentSpec {
    std::string key;
    Json::Type type;
};

/// The bridge's own refusal of a request, or nothing when the arguments fit `spec`.
[[nodiscard]] std::optional<std::string> checkArguments(std::string_view command, const std::vector<ArgumentSpec>& spec, const Json& args);

///   HostBridge bridge;
///   bridge.addCommand("save_boards", {{"data", Json::Type::String}}, Lane::Files,
///                     [&](const Json& a) { return files.saveBoards(a.find("data")->asString()); });
///   bridge.invoke("save_boards", args, [](CommandResult r) { … });   // answered on the UI thread
///
/// Create and destroy on the UI thread. Destruction finishes all queued host work first.
class HostBridge final : public CommandBridge {
public:
    using Handler = std::function<CommandResult(const Json& args)>;

    HostBridge();
    ~HostBridge() override;

    /// Registers a command under its exact, case-sensitive name.
    void addCommand(std::string name, std::vector<ArgumentSpec> arguments, Lane lane, Handler handler, Repeats repeats = Repeats::RunAgain);

    void invoke(std::string_view name, Json args, CommandCallback done) override;

    /// Blocks until the file queue has done everything posted so far (for shutdown and tests).
    void drainFiles() { files_->drain(); }

private:
    struct Command {
        std::string name;
        std::vector<ArgumentSpec> arguments;
        Lane lane;
        Handler handler;
        Repeats repeats;
    };
    void answer(CommandCallback done, CommandResult result);

    std::vector<Command> commands_;  // fixed after start-up, read from any thread
    /// The asks of `Repeats::Join` commands queued or running, by command and arguments, each with
    /// everyone waiting for its answer.
    std::mutex joinLock_;
    std::map<std::string, std::vector<CommandCallback>> joined_;
    std::unique_ptr<QObject> uiContext_;
    std::unique_ptr<SerialQueue> files_;
    std::unique_ptr<SerialQueue> network_;
    std::unique_ptr<SerialQueue> keys_;
};

}  // namespace quorvel
