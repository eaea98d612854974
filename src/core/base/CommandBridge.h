// The one door between the board UI and the host: named commands with JSON arguments, answered later.
#pragma once

#include "core/base/Expected.h"
#include "core/base/Json.h"

#include <functional>
#include <string>
#include <string_view>

namespace quorvel {

/// A command's JSON result, or the one error text the board UI shows or logs unchanged.
using CommandResult = Expected<Json, std::string>;
using CommandCallback = std::function<void(CommandResult)>;

class CommandBridge {
public:
    virtual ~CommandBridge() = default;
    /// Sends a command. `done` runs later on the UI thread, never inside this call.
    /// Safe to call from any thread.
    virtual void invoke(std::string_view name, Json args, CommandCallback done) = 0;
};

}  // namespace quorvel
