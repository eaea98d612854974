// Fuzz target: the bridge lets a command through only with arguments its handler can read without failing.
#include "FuzzCheck.h"
#include "core/base/Json.h"
#include "platform/host/HostBridge.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quorvel;

struct HostCommand {
    const char* name;
    std::vector<ArgumentSpec> arguments;
};

// The argument lists installHostCommands registers.
const std::vector<HostCommand>& hostCommands() {
    static const std::vector<HostCommand> commands = {
        {"load_boards", {}},
        {"save_boards", {{"data", Json::Type::String}}},
        {"board_key", {}},
        {"save_png", {{"fileName", Json::Type::String}, {"dataBase64", Json::Type::String}}},
        {"update_fetch", {{"endpoint", Json::Type::String}}},
        {"update_install", {}},
        {"window_is_fullscreen", {}},
        {"window_set_fullscreen", {{"fullscreen", Json::Type::Bool}}},
        {"app_version", {}},
        {"open_url", {{"url", Json::Type::String}}},
    };
    return commands;
}

// What the check should decide, worked out apart from it: an object whose first entry of each key has the type.
bool fits(const std::vector<ArgumentSpec>& wanted, const Json& args) {
    if (!args.isObject()) return false;
    for (const auto& arg : wanted) {
        const Json* first = nullptr;
        for (const auto& [k, v] : args.asObject())
            if (k == arg.key) { first = &v; break; }
        if (!first || first->type() != arg.type) return false;
    }
    return true;
}

void check(const HostCommand& command, const Json& args, std::string_view input) {
    const auto refused = checkArguments(command.name, command.arguments, args);
    if (refused.has_value() == fits(command.arguments, args)) fuzz::fail(refused ? "fitting arguments refused" : "unfit arguments let through", input, refused.value_or(""));
    if (refused) {
        if (!refused->starts_with("command " + std::string(command.name) + ": ")) fuzz::fail("a refusal that does not name its command", *refused);
        return;
    }
    // Read as the handlers read: a wrong type here throws and aborts the run.
    for (const auto& arg : command.arguments) {
        const Json* value = args.find(arg.key);
        if (arg.type == Json::Type::String) (void)value->asString().size();
        else if (arg.type == Json::Type::Bool) (void)value->asBool();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    auto args = parseJson(input);
    if (!args) return 0;
    for (const auto& command : hostCommands()) check(command, *args, input);
    return 0;
}
