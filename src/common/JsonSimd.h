// Bridge from simdjson's DOM to our JSON values, for readers that walk the DOM themselves.
#pragma once

#include "common/Json.h"

#include <simdjson.h>

namespace quorvel {

[[nodiscard]] Json jsonFromElement(simdjson::dom::element e);

/// Appends the element as compact JSON, without building a value tree (large documents).
void writeElement(simdjson::dom::element e, std::string& out);

/// Parses one JSON text with `parser`. A whole number written out beyond 64 bits, which simdjson
/// refuses, is read as the nearest double, as other JSON readers read it.
[[nodiscard]] simdjson::error_code parseText(simdjson::dom::parser& parser, std::string_view text, simdjson::dom::element& root);

}  // namespace quorvel

namespace quorvel {

// Preconditions: the element has that type. (Going through get() keeps GCC's dangling-pointer
// analysis quiet about simdjson's result temporaries.)
[[nodiscard]] inline simdjson::dom::array arrayOf(simdjson::dom::element e) {
    simdjson::dom::array a;
    if (e.get(a)) return {};
    return a;
}
[[nodiscard]] inline simdjson::dom::object objectOf(simdjson::dom::element e) {
    simdjson::dom::object o;
    if (e.get(o)) return {};
    return o;
}

}  // namespace quorvel
