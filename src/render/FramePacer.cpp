// Frame pacing.
#include "render/FramePacer.h"

namespace quorvel {

// Hands out one wait per frame: after `request` has answered, further requests get nothing until
// `drawn` clears the flag and restarts the interval.
std::optional<FramePacer::Nanoseconds> FramePacer::request(Nanoseconds now, double refreshHz) {
    if (waiting_) return std::nullopt;
    waiting_ = true;
    const double hz = refreshHz > 1 ? refreshHz : 60;
    const Nanoseconds interval(static_cast<long long>(1e9 / hz));
    if (!lastFrame_) return Nanoseconds(0);
    const Nanoseconds since = now - *lastFrame_;
    // At 60 Hz, 10 ms after the last frame, about 6.7 ms remain.
    return since >= interval ? Nanoseconds(0) : interval - since;
}

void FramePacer::drawn(Nanoseconds now) {
    waiting_ = false;
    lastFrame_ = now;
}

}  // namespace quorvel
