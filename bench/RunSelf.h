// Benchmarks measure some cases in a process of their own, nothing earlier counting: they run
// themselves again with other arguments.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <unistd.h>

namespace quorvel::bench {

/// The command that runs this program again with `arguments`, or nothing where its file is unknown.
inline std::optional<std::string> selfCommand(const std::string& arguments) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return std::nullopt;
    self[n] = 0;
    return std::string(self) + " " + arguments;
}

/// Runs this program again with `arguments`, after what is printed so far; whether it succeeded.
inline bool runSelf(const std::string& arguments) {
    std::fflush(stdout);
    const auto command = selfCommand(arguments);
    return command && std::system(command->c_str()) == 0;
}

}  // namespace quorvel::bench
