// Starting the process with large pages for its allocations.
#include "platform/files/LargePages.h"

#include <cstdlib>
#include <string_view>

#include <unistd.h>

namespace quorvel {
namespace {

constexpr const char* kVariable = "GLIBC_TUNABLES";
constexpr std::string_view kTunable = "glibc.malloc.hugetlb";

}  // namespace

std::optional<std::string> largePagesTunables(const char* current) {
    const std::string setting = std::string(kTunable) + "=1";
    if (!current || !*current) return setting;
    std::string_view rest = current;
    while (!rest.empty()) {
        const size_t end = rest.find(':');
        const std::string_view entry = rest.substr(0, end);
        if (entry.substr(0, entry.find('=')) == kTunable) return std::nullopt;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return std::string(current) + ":" + setting;
}

void restartWithLargePages(char** argv) {
#ifdef __linux__
    const auto tunables = largePagesTunables(std::getenv(kVariable));
    if (!tunables || !argv || !argv[0]) return;
    if (::setenv(kVariable, tunables->c_str(), 1) != 0) return;
    ::execv("/proc/self/exe", argv);
    // Not started again (the program file replaced meanwhile, say): go on as it is; the variable
    // set above then stops any later start of this process from trying again.
#else
    (void)argv;
#endif
}

}  // namespace quorvel
