// The C library's allocator tuned for this program's work, from inside the process.
#pragma once

#include <string>
#include <vector>

namespace quorvel {

/// One allocator setting: its name among the C library's tunables, and the value it is set to.
struct AllocatorSetting {
    std::string name;
    long value = 0;
};

/// The settings `tuneAllocator` makes, less those the tunables text `current` (null where
/// `GLIBC_TUNABLES` is not set) mentions: a choice made in the environment is kept, setting by setting.
[[nodiscard]] std::vector<AllocatorSetting> allocatorSettings(const char* current);

/// Sets them with `mallopt`. To be called first thing in `main`, before any thread has made a heap.
void tuneAllocator();

}  // namespace quorvel
