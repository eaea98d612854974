// Starting the process with the allocator tuned.
#include "platform/files/AllocatorSettings.h"

#include <cstdlib>
#include <string_view>

#include <unistd.h>

namespace quorvel {
namespace {

constexpr const char* kVariable = "GLIBC_TUNABLES";

struct Setting {
    std::string_view name;
    std::string_view value;
};

constexpr Setting kSettings[] = {
    // Allocations in huge pages. A document load touches hundreds of megabytes the parser has just
    // allocated; in 4 KB pages each first touch faults, and a 42 MB document took 1.7–2.2 s to
    // load here, in 2 MB pages 0.4 s.
    {"glibc.malloc.hugetlb", "1"},
    // Freed memory kept for the next allocations, up to 64 MB per arena, and a thread's new heap
    // made writable whole rather than a few pages at a time as it grows. The tile workers build a
    // full note's outlines, each stroke with a few short-lived buffers; by default each worker's
    // heap grew page by page and gave its top back whenever it was free, to fault it in again,
    // every such change of the address space stalling the other worker. A 10,000-stroke note was
    // sharp after 0.65–0.74 s at the program's start, 0.42–0.58 s with these; the price is about
    // 90 MB more resident memory.
    {"glibc.malloc.top_pad", "67108864"},
    {"glibc.malloc.trim_threshold", "67108864"},
    // Setting the two above fixes the size from which allocations get pages of their own, at
    // 128 KB, where it would otherwise rise as such blocks are freed: the item list of a large
    // note, copied for every change, would then take fresh pages each time. Fixed at the most it
    // would rise to.
    {"glibc.malloc.mmap_threshold", "33554432"},
};

bool mentions(std::string_view tunables, std::string_view name) {
    while (!tunables.empty()) {
        const size_t end = tunables.find(':');
        const std::string_view entry = tunables.substr(0, end);
        if (entry.substr(0, entry.find('=')) == name) return true;
        if (end == std::string_view::npos) break;
        tunables.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

std::optional<std::string> allocatorTunables(const char* current) {
    const std::string_view was = current ? current : "";
    std::string out(was);
    for (const Setting& s : kSettings) {
        if (mentions(was, s.name)) continue;
        if (!out.empty()) out += ':';
        out.append(s.name).append("=").append(s.value);
    }
    if (out.size() == was.size()) return std::nullopt;
    return out;
}

void restartWithAllocatorTunables(char** argv) {
#ifdef __linux__
    const auto tunables = allocatorTunables(std::getenv(kVariable));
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
