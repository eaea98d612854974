// Smoothing an outline polygon into the path that is filled.
#include "core/geom/OutlinePath.h"

#include "core/geom/Vector.h"

namespace quorvel {

FillPath smoothOutlinePath(std::span<const Point> outline) {
    FillPath path;
    const size_t n = outline.size();
    if (n < 2) return path;
    path.start = outline[0];
    path.quads.reserve(n - 1);
    for (size_t i = 1; i < n; ++i) path.quads.push_back({outline[i], vec::mid(outline[i], outline[(i + 1) % n])});
    return path;
}

}  // namespace quorvel
