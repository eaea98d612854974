// The acceptance rule of a stored document on a parsed text, shared by the board and the host's copy of rejected files.
#pragma once

#include <simdjson.h>

namespace quorvel {

/// True when the value is an object whose `version` is the number 1 and whose `pages` is a
/// non-empty list.
[[nodiscard]] bool isAcceptableStoredElement(simdjson::dom::element root);

}  // namespace quorvel
