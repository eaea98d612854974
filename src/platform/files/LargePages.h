// Starting the process with the C library's allocations in large pages.
#pragma once

#include <optional>
#include <string>

namespace quorvel {

/// The C library's tunables text with its allocations offered to the kernel for huge pages added
/// to `current` (null where the variable is not set), or nothing where `current` already says
/// anything about that tunable: a choice made in the environment is kept.
[[nodiscard]] std::optional<std::string> largePagesTunables(const char* current);

/// Starts this program again, with the same arguments, with the tunable added (`largePagesTunables`),
/// when it is missing; returns where it is there or the start failed. To be called first thing in
/// `main`, before any thread. The tunable is read only when a process starts. A document load
/// touches hundreds of megabytes the parser has just allocated; in 4 KB pages each first touch
/// faults, and a 42 MB document took 1.7–2.2 s to load here, in 2 MB pages 0.4 s.
void restartWithLargePages(char** argv);

}  // namespace quorvel
