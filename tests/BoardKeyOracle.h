// What a save made of a text before it stopped building a DOM of it: the judge for splitBoardKey.
#pragma once

#include "core/base/JsonSimd.h"
#include "platform/files/BoardKeyText.h"

namespace quorvel::test {

inline BoardKeyText boardKeyByDom(const std::string& text) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    BoardKeyText answer;
    if (auto error = parseText(parser, text, root)) {
        answer.error = error;
        return answer;
    }
    const auto board = root.is_object() ? lastField(objectOf(root), "board") : std::nullopt;
    if (!board) return answer;
    answer.board = true;
    bool anyKey = false;
    for (auto field : objectOf(root))
        if (field.key == "board" && field.value.is_object())
            if (auto key = lastField(objectOf(field.value), "key"); key && key->is_string()) anyKey = true;
    const auto key = board->is_object() ? lastField(objectOf(*board), "key") : std::nullopt;
    if (key && key->is_string()) answer.key = std::string(key->get_string().value_unsafe());
    if (!anyKey) return answer;
    std::string out = "{";
    bool first = true;
    for (auto field : objectOf(root)) {
        writeJsonKey(field.key, out, first);
        if (field.key != "board" || !field.value.is_object()) writeElement(field.value, out);
        else writeJson(withoutKey(jsonFromElement(field.value), "key"), out);
    }
    out += '}';
    answer.filed = std::move(out);
    return answer;
}

}  // namespace quorvel::test
