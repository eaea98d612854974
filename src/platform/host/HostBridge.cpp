// The in-process command bridge.
#include "platform/host/HostBridge.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <exception>

namespace quorvel {
namespace {

// Finds a command by name, checks its arguments against the registered spec and runs its handler
// on the lane chosen at registration. Results and refusals alike go back through answer, which
// queues the callback on the UI context, so a callback never runs inside invoke itself. Handlers
// can rely on the keys in their spec being present and of the right type. Commands must be
// registered before the first invoke, because queued jobs keep pointers into the command list.
const char* typeName(Json::Type t) {
    switch (t) {
    case Json::Type::Null: return "null";
    case Json::Type::Bool: return "a boolean";
    case Json::Type::Number: return "a number";
    case Json::Type::String: return "a string";
    case Json::Type::Array: return "an array";
    case Json::Type::Object: return "an object";
    }
    return "a value";
}

}  // namespace

// Stops at the first misfit in spec order; keys in args that the spec does not name pass
// unnoticed. For save_boards with the number 5 under data, the refusal ends in "argument `data`
// must be a string, not a number".
std::optional<std::string> checkArguments(std::string_view command, const std::vector<ArgumentSpec>& spec, const Json& args) {
    const std::string prefix = "command " + std::string(command) + ": ";
    if (!args.isObject()) return prefix + "arguments must be a JSON object";
    for (const auto& arg : spec) {
        const Json* value = args.find(arg.key);
        if (!value) return prefix + "missing argument `" + arg.key + "`";
        if (value->type() != arg.type)
            return prefix + "argument `" + arg.key + "` must be " + typeName(arg.type) + ", not " + typeName(value->type());
    }
    return std::nullopt;
}

HostBridge::HostBridge()
    : uiContext_(std::make_unique<QObject>()),
      files_(std::make_unique<SerialQueue>("quorvel-files")),
      network_(std::make_unique<SerialQueue>("quorvel-network")),
      keys_(std::make_unique<SerialQueue>("quorvel-keys")) {}

HostBridge::~HostBridge() {
    // Finish queued saves before anything they answer to goes away; answers still queued for
    // the UI are dropped with the context.
    keys_.reset();
    network_.reset();
    files_.reset();
    uiContext_.reset();
}

void HostBridge::addCommand(std::string name, std::vector<ArgumentSpec> arguments, Lane lane, Handler handler, Repeats repeats) {
    commands_.push_back({std::move(name), std::move(arguments), lane, std::move(handler), repeats});
}

void HostBridge::answer(CommandCallback done, CommandResult result) {
    QMetaObject::invokeMethod(
        uiContext_.get(), [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); },
        Qt::QueuedConnection);
}

void HostBridge::invoke(std::string_view name, Json args, CommandCallback done) {
    const Command* command = nullptr;
    for (const auto& c : commands_)
        if (c.name == name) command = &c;
    if (!command) {
        answer(std::move(done), std::unexpected("unknown command: " + std::string(name)));
        return;
    }
    if (auto refused = checkArguments(name, command->arguments, args)) {
        answer(std::move(done), std::unexpected(*refused));
        return;
    }
    std::string joinKey;
    if (command->repeats == Repeats::Join) {
        joinKey = command->name + "\n" + toJsonText(args);
        std::lock_guard lock(joinLock_);
        auto [at, first] = joined_.try_emplace(joinKey);
        at->second.push_back(std::move(done));
        if (!first) return;
    }
    auto run = [this, command, args = std::move(args), done = std::move(done), joinKey = std::move(joinKey)]() mutable {
        // A command that throws fails alone; the host and its other commands go on.
        CommandResult result = std::unexpected(std::string("internal error"));
        try {
            result = command->handler(args);
        } catch (const std::exception& e) {
            result = std::unexpected(std::string(e.what()));
        } catch (...) {
        }
        if (joinKey.empty()) return answer(std::move(done), std::move(result));
        std::vector<CommandCallback> waiting;
        {
            std::lock_guard lock(joinLock_);
            auto at = joined_.find(joinKey);
            waiting = std::move(at->second);
            joined_.erase(at);
        }
        for (auto& each : waiting) answer(std::move(each), result);
    };
    switch (command->lane) {
    case Lane::Files: files_->post(std::move(run)); break;
    case Lane::Network: network_->post(std::move(run)); break;
    case Lane::Keys: keys_->post(std::move(run)); break;
    case Lane::Ui: QMetaObject::invokeMethod(uiContext_.get(), std::move(run), Qt::QueuedConnection); break;
    }
}

}  // namespace quorvel
