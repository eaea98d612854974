// Full screen on and off through the host window: ask whether it is full screen, then ask for the opposite.
#pragma once

#include "core/base/CommandBridge.h"

#include <functional>
#include <string_view>

namespace quorvel {

/// `toggleFullscreen`: window_is_fullscreen, then window_set_fullscreen with the opposite.
/// A failing command ends the toggle; its error goes to `onError`.
void toggleFullscreen(CommandBridge& bridge, std::function<void(std::string_view)> onError);

}  // namespace quorvel
