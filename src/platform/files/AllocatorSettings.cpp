// The allocator tuned from inside the process: no start again with the tunables set.
#include "platform/files/AllocatorSettings.h"

#include <cstdlib>
#include <string_view>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quorvel {
namespace {

struct Setting {
    std::string_view name;
    int option;  // mallopt's
    long value;
};

#ifdef __GLIBC__
#define QUORVEL_MALLOPT(option) option
#else
#define QUORVEL_MALLOPT(option) 0
#endif

// Freed memory kept for the next allocations, up to 64 MB per arena, and a thread's new heap
// made writable whole rather than a few pages at a time as it grows. The tile workers build a
// full note's outlines, each stroke with a few short-lived buffers; by default each worker's heap
// grew page by page and gave its top back whenever it was free, to fault it in again, every such
// change of the address space stalling the other worker. The price is resident memory (README).
// Setting the two fixes the size from which allocations get pages of their own, at 128 KB, where
// it would otherwise rise as such blocks are freed: the item list of a large note, copied for
// every change, would then take fresh pages each time. Fixed at the most it would rise to.
// Huge pages are left to the buffers that ask for them (`largeImage`): for the allocator's heaps
// they are a start-up tunable only, and they slowed the workers' heaps (README).
constexpr Setting kSettings[] = {
    {"glibc.malloc.top_pad", QUORVEL_MALLOPT(M_TOP_PAD), 64L << 20},
    {"glibc.malloc.trim_threshold", QUORVEL_MALLOPT(M_TRIM_THRESHOLD), 64L << 20},
    {"glibc.malloc.mmap_threshold", QUORVEL_MALLOPT(M_MMAP_THRESHOLD), 32L << 20},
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

std::vector<AllocatorSetting> allocatorSettings(const char* current) {
    const std::string_view was = current ? current : "";
    std::vector<AllocatorSetting> out;
    for (const Setting& s : kSettings)
        if (!mentions(was, s.name)) out.push_back({std::string(s.name), s.value});
    return out;
}

void tuneAllocator() {
#ifdef __GLIBC__
    for (const AllocatorSetting& wanted : allocatorSettings(std::getenv("GLIBC_TUNABLES")))
        for (const Setting& s : kSettings)
            if (s.name == wanted.name) mallopt(s.option, static_cast<int>(wanted.value));
#endif
}

}  // namespace quorvel
