// The constraint applied to a shape's second corner while it is dragged out.
#pragma once

#include "core/model/Document.h"

#include <string_view>

namespace quorvel {

/// The corner b to store for the pointer at p when the drag began at a: a square box on the
/// pointer's side for the equal-sided kinds, a box half as high as wide for `semicircle`,
/// p itself otherwise. A zero extent counts as positive.
[[nodiscard]] Point constrainShapeEnd(ItemKind kind, Point a, Point p);

}  // namespace quorvel
