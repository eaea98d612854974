// A note's change log: which items appeared and which went away at each committed change.
#pragma once

#include "core/model/Document.h"

#include <cstdint>

namespace quorvel {

/// Events this old or older are dropped when a log is next updated (7 days).
inline constexpr double logRetentionMs = 604'800'000;

/// The note's new log for a change of its items from `before` to `after` at `nowMs`.
/// Items are compared by value identity (an edited item is a new value, so a move is one
/// removal and one addition); images never enter the log. Linear in the list sizes.
[[nodiscard]] InkLog logUpdate(const std::optional<InkLog>& log, const ItemList& before, const ItemList& after, double nowMs);

}  // namespace quorvel
