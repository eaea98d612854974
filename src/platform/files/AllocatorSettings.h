// Starting the process with the C library's allocator tuned for this program's work.
#pragma once

#include <optional>
#include <string>

namespace quorvel {

/// The C library's tunables text `current` (null where the variable is not set) with the
/// allocator's settings added that it does not mention, or nothing where it mentions them all:
/// a choice made in the environment is kept, setting by setting.
[[nodiscard]] std::optional<std::string> allocatorTunables(const char* current);

/// Starts this program again, with the same arguments, with the settings added
/// (`allocatorTunables`), when any is missing; returns where all are there or the start failed.
/// To be called first thing in `main`, before any thread: the tunables are read only when a
/// process starts.
void restartWithAllocatorTunables(char** argv);

}  // namespace quorvel
