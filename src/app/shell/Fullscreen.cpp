// Full screen on and off through the host window.
#include "app/shell/Fullscreen.h"

#include <memory>
#include <string>

namespace quorvel {

// Chains two bridge commands, sending the second from the reply to the first, so `bridge` has to
// outlive that reply.
void toggleFullscreen(CommandBridge& bridge, std::function<void(std::string_view)> onError) {
    // Shared by both callbacks, so the handler lives on after this function returns; an empty one
    // is allowed and drops the errors.
    auto report = std::make_shared<std::function<void(std::string_view)>>(std::move(onError));
    bridge.invoke("window_is_fullscreen", Json::object({}), [&bridge, report](CommandResult state) {
        if (!state || !state->isBool()) {
            if (*report) (*report)(state ? std::string("the window did not say whether it is full screen") : state.error());
            return;
        }
        bridge.invoke("window_set_fullscreen", Json::object({{"fullscreen", Json(!state->asBool())}}), [report](CommandResult done) {
            if (!done && *report) (*report)(done.error());
        });
    });
}

}  // namespace quorvel
