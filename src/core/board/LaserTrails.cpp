// The laser pointer's trails.
#include "core/board/LaserTrails.h"

#include <algorithm>

namespace quorvel {

int LaserTrails::begin(Point world, double time) {
    trails_.push_back({next_, {{world, time}}, -1});
    return next_++;
}

LaserTrails::Trail* LaserTrails::find(int key) {
    for (Trail& t : trails_)
        if (t.key == key) return &t;
    return nullptr;
}

void LaserTrails::prune(Trail& trail, double now) {
    // The dot stays however long the pointer rests; only the tail behind it goes.
    auto& pts = trail.points;
    const auto kept = std::find_if(pts.begin(), pts.end() - 1, [&](const Stamped& s) { return now - s.time < laserTailSeconds; });
    pts.erase(pts.begin(), kept);
}

void LaserTrails::extend(int key, Point world, double time) {
    Trail* t = find(key);
    if (!t || t->lifted >= 0) return;
    t->points.push_back({world, time});
    prune(*t, time);
}

void LaserTrails::end(int key, double time) {
    if (Trail* t = find(key); t && t->lifted < 0) t->lifted = time;
}

std::vector<LaserTrail> LaserTrails::shown(double now) {
    std::erase_if(trails_, [&](const Trail& t) { return t.lifted >= 0 && now - t.lifted >= laserFadeSeconds; });
    std::vector<LaserTrail> out;
    out.reserve(trails_.size());
    for (Trail& t : trails_) {
        prune(t, now);
        const double fade = t.lifted < 0 ? 1 : std::clamp(1 - (now - t.lifted) / laserFadeSeconds, 0.0, 1.0);
        LaserTrail shown;
        for (const Stamped& s : t.points) {
            shown.world.push_back(s.world);
            shown.alpha.push_back(fade * std::clamp(1 - (now - s.time) / laserTailSeconds, 0.0, 1.0));
        }
        shown.alpha.back() = fade;
        shown.dotAlpha = fade;
        out.push_back(std::move(shown));
    }
    return out;
}

bool LaserTrails::fading(double now) const {
    return std::any_of(trails_.begin(), trails_.end(), [&](const Trail& t) {
        // A lifted trail goes at the first frame after its fade; a tail shortens until only the dot is left.
        return t.lifted >= 0 || (t.points.size() > 1 && now - t.points.front().time < laserTailSeconds);
    });
}

}  // namespace quorvel
