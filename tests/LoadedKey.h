// The board key of the document a `load_boards` answer carries: the text itself stays as the file holds it.
#pragma once

#include "core/base/Json.h"
#include "core/model/StoredReading.h"

#include <optional>
#include <string>

namespace quorvel::test {

inline std::optional<std::string> loadedKey(const Json& loaded) {
    if (!loaded.isString()) return std::nullopt;
    const StoredReading* reading = readingOf(loaded.sharedString());
    if (!reading || !reading->document || !reading->document->board) return std::nullopt;
    return reading->document->board->key;
}

}  // namespace quorvel::test
