// When the board draws its next frame: at most one per display frame.
#pragma once

#include <chrono>
#include <optional>

namespace quorvel {

/// Paces the board's frames. A pen delivers samples far more often than the display shows them,
/// each in its own turn of the event loop; one frame per display frame shows them all. Times are
/// any steady clock's, given by the caller, so the pacing is tested without a display.
class FramePacer {
public:
    using Nanoseconds = std::chrono::nanoseconds;

    /// A frame is wanted at `now` on a display of `refreshHz` (60 where the display tells none):
    /// how long to wait before drawing it, or nothing when a frame is already waiting.
    [[nodiscard]] std::optional<Nanoseconds> request(Nanoseconds now, double refreshHz);

    /// Whether a requested frame is still waiting to be drawn.
    [[nodiscard]] bool waiting() const { return waiting_; }

    /// A frame was drawn at `now`, asked for or not: nothing waits any more.
    void drawn(Nanoseconds now);

private:
    bool waiting_ = false;
    std::optional<Nanoseconds> lastFrame_;
};

}  // namespace quorvel
