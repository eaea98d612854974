// Bridge from simdjson's DOM to our JSON values, for readers that walk the DOM themselves.
#pragma once

#include "core/base/Json.h"

#include <simdjson.h>

#include <functional>
#include <optional>
#include <string_view>

namespace quorvel {

[[nodiscard]] Json jsonFromElement(simdjson::dom::element e);

/// Appends the element as compact JSON, without building a value tree (large documents).
void writeElement(simdjson::dom::element e, std::string& out);

/// Parses one JSON text with `parser`. A whole number written out beyond 64 bits, which simdjson
/// refuses, is read as the nearest double, as other JSON readers read it.
[[nodiscard]] simdjson::error_code parseText(simdjson::dom::parser& parser, std::string_view text, simdjson::dom::element& root);
/// The same, without copying a text that has the parser's padding room behind it (`paddedCapacity`).
[[nodiscard]] simdjson::error_code parseText(simdjson::dom::parser& parser, const std::string& text, simdjson::dom::element& root);
/// `copy`: whether the text must go into a padded buffer first.
[[nodiscard]] simdjson::error_code parseText(simdjson::dom::parser& parser, std::string_view text, simdjson::dom::element& root, bool copy);

/// The text with every whole number of 19 digits or more outside strings written as a double,
/// which is how `parseText` reads a text whose whole numbers go beyond 64 bits.
[[nodiscard]] std::string widenBigIntegers(std::string_view text);

/// Room a text needs behind it to be parsed where it is.
inline constexpr size_t jsonPadding = simdjson::SIMDJSON_PADDING;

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

/// The value of the last `key` of `obj`: a key written twice counts with its last value, as
/// JSON readers elsewhere take it. Nothing when absent.
[[nodiscard]] std::optional<simdjson::dom::element> lastField(simdjson::dom::object obj, std::string_view key);

/// Calls `visit(key, value)` for every key of `obj` once, with its last value, in the order of
/// those last occurrences. Every reader of stored objects walks them this way, so that no
/// earlier duplicate of a key is read in a shape the checks never looked at.
void forEachLastField(simdjson::dom::object obj, const std::function<void(std::string_view, simdjson::dom::element)>& visit);

}  // namespace quorvel
