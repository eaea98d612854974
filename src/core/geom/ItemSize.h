// The line width an item is drawn and measured with.
#pragma once

#include "core/model/Document.h"

namespace quorvel {

/// Width used when a stored item lacks its `size`: the smallest brush, so the item still shows.
inline constexpr double kFallbackItemSize = 3;

[[nodiscard]] inline double itemSize(const Item& item) { return item.size.value_or(kFallbackItemSize); }

}  // namespace quorvel
