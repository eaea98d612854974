// Seams between deciding logic and the event loop: a way to run work elsewhere, and timers with an injectable clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace quorvel {

using Millis = std::chrono::milliseconds;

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
