// Keeps the process's memory, and the board key in it, out of core dumps and other processes' reach.
#pragma once

#include <expected>
#include <string>

namespace quorvel {

/// Marks the process not dumpable: no core file is written when it crashes, and processes of the
/// same user (without CAP_SYS_PTRACE) can neither attach to it nor read its memory. Lasts until
/// the next exec, so it is called after any restart of the process image. The error is the
/// system's text.
[[nodiscard]] std::expected<void, std::string> keepOutOfCoreDumps();

}  // namespace quorvel
