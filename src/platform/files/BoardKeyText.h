// The board key of a document text: found, and cut out of what goes into the file.
#pragma once

#include <simdjson.h>

#include <optional>
#include <string>

namespace quorvel {

struct BoardKeyText {
    /// Not SUCCESS: the text is no JSON (what a DOM parse of it would answer), and nothing else holds.
    simdjson::error_code error = simdjson::SUCCESS;
    /// The root is an object with a `board`.
    bool board = false;
    /// The last `board`'s last `key`, when that board is an object and that key a string.
    std::optional<std::string> key;
    /// What the file gets instead of the text, when some `board` object's last `key` is a string:
    /// the text as compact JSON, every `board` object without `key`.
    std::optional<std::string> filed;
};

/// Reads the text without a DOM of it: a save of a large document must not hold its tree.
/// Accepts exactly the texts a DOM parse accepts.
[[nodiscard]] BoardKeyText splitBoardKey(const std::string& text);

}  // namespace quorvel
