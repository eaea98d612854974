// Seams between deciding logic and the event loop: a way to run work elsewhere, and timers with an injectable clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace quorvel {

using Millis = std::chrono::milliseconds;

/// "60 s", "5 min", "1500 ms": how a time limit reads in an error.
[[nodiscard]] inline std::string spokenDuration(Millis limit) {
    const auto ms = limit.count();
    if (ms >= 60'000 && ms % 60'000 == 0) return std::to_string(ms / 60'000) + " min";
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
    return std::to_string(ms) + " ms";
}

/// Starts submitted work in submission order, on a thread of its own choosing (a `SerialQueue` also
/// finishes each job before the next starts).
class Executor {
public:
    virtual ~Executor() = default;
    virtual void post(std::function<void()> work) = 0;
};

/// One-shot timers on the UI thread.
class Scheduler {
public:
    using TimerId = std::uint64_t;
    virtual ~Scheduler() = default;
    /// Runs `fn` once after `delay`; the id cancels it.
    virtual TimerId schedule(Millis delay, std::function<void()> fn) = 0;
    /// Cancelling a timer that already ran or was cancelled does nothing.
    virtual void cancel(TimerId id) = 0;
};

}  // namespace quorvel
