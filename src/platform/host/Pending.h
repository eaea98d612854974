// The one value shared between host commands: the update downloaded by the last successful check.
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace quorvel {

struct PendingUpdate {
    std::string version;
    std::optional<std::string> notes;
    std::string package;  // the downloaded bytes, held until installed
    std::string signature;
};

/// Held only for short, non-waiting steps: never across a download or an installation.
struct Pending {
    std::mutex lock;
    std::optional<PendingUpdate> update;
};

}  // namespace quorvel
