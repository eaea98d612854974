// Keeps the process's memory out of core dumps.
#include "platform/files/CoreDumps.h"

#include <cerrno>
#include <cstring>

#if defined(__linux__)
#include <sys/prctl.h>
#elif defined(__APPLE__)
#include <sys/resource.h>
#endif

namespace quorvel {

std::expected<void, std::string> keepOutOfCoreDumps() {
#if defined(__linux__)
    // The key sits in many heap copies (document texts, JSON, requests), so one marked buffer would
    // not cover it: the whole process stays out of dumps.
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) return std::unexpected(std::string(std::strerror(errno)));
#elif defined(__APPLE__)
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0) return std::unexpected(std::string(std::strerror(errno)));
#endif
    return {};
}

}  // namespace quorvel
