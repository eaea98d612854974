// The laser pointer's trails: where each pointer went lately, fading with age, and fading out
// after it lifts. Nothing here is an item; the board draws them over the frame.
//
//   LaserTrails trails;
//   const int t = trails.begin(world, now);
//   trails.extend(t, world, now);  trails.end(t, now);
//   for (const LaserTrail& shown : trails.shown(now)) …
#pragma once

#include "core/model/Document.h"

#include <cstddef>
#include <vector>

namespace quorvel {

/// How long a point of the trail shows behind the moving dot.
inline constexpr double laserTailSeconds = 0.35;
/// How long dot and trail take to fade out once the pointer lifted.
inline constexpr double laserFadeSeconds = 1.0;

/// One trail as a frame shows it: its points oldest first, each with its opacity (0 … 1), the
/// last one the dot.
struct LaserTrail {
    std::vector<Point> world;
    std::vector<double> alpha;
    double dotAlpha = 1;
};

class LaserTrails {
public:
    /// A pointer goes down at `world`; answers the trail's key.
    int begin(Point world, double time);
    void extend(int key, Point world, double time);
    /// The pointer lifted: the trail fades out from now.
    void end(int key, double time);

    /// The trails on show at `now`, in the order they began; drops those faded out.
    [[nodiscard]] std::vector<LaserTrail> shown(double now);
    /// Whether a frame later than `now` would show something else (a trail still fading).
    [[nodiscard]] bool fading(double now) const;
    [[nodiscard]] bool empty() const { return trails_.empty(); }
    [[nodiscard]] std::size_t size() const { return trails_.size(); }

private:
    struct Stamped {
        Point world;
        double time;
    };
    struct Trail {
        int key;
        std::vector<Stamped> points;
        double lifted = -1;  ///< when the pointer lifted, or negative while it is down
    };
    Trail* find(int key);
    static void prune(Trail& trail, double now);

    std::vector<Trail> trails_;
    int next_ = 0;
};

}  // namespace quorvel
