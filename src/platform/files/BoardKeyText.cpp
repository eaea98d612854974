// Walks the whole text with simdjson's on-demand parser: every value is read, so that what is
// refused is what a DOM parse refuses, and the index it keeps is a fraction of a DOM's.
#include "platform/files/BoardKeyText.h"

#include "core/base/Json.h"
#include "core/base/JsonSimd.h"

#include <string_view>

namespace quorvel {
namespace {

namespace od = simdjson::ondemand;
using simdjson::error_code;
using simdjson::SUCCESS;

error_code walkValue(od::value& v, std::string* out, size_t depth);

std::string_view tokenOf(od::value& v) { return v.raw_json_token(); }
std::string_view tokenOf(od::document& d) {
    std::string_view token;
    return d.raw_json_token().get(token) ? std::string_view() : token;
}

struct Number {
    od::number_type type = od::number_type::signed_integer;
    int64_t whole = 0;
    uint64_t large = 0;
    double value = 0;
};

/// A whole number beyond 64 bits is refused, as the DOM parser refuses it.
template <class V>
error_code readNumber(V& v, Number& n) {
    const std::string_view token = tokenOf(v);
    size_t digits = 0, wholeDigits = 0, end = 0;
    bool whole = true;
    for (; end < token.size(); ++end) {
        const char c = token[end];
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.' || c == 'e' || c == 'E') whole = false;
        else if (c != '-' && c != '+') break;
        if (whole && c != '-') wholeDigits = digits;
    }
    // What ends a number is white space or punctuation (the text's padding lies behind its last byte).
    switch (token.data()[end]) {
    case ' ': case '\t': case '\n': case '\r': case ',': case ':': case '[': case ']': case '{': case '}': break;
    default: return simdjson::NUMBER_ERROR;
    }
    if (digits > 19) {
        // Past 19 digits simdjson's on-demand reader takes a slower way that reads some numbers
        // wrong: such a number (rare, the board writes the shortest spelling) is read as a DOM.
        od::number unused;
        if (v.get_number().get(unused)) {}  // steps over it; the DOM judges
        simdjson::dom::parser dom;
        simdjson::dom::element element;
        if (auto refused = dom.parse(token.data(), end, true).get(element)) return refused;
        if (element.is_int64()) n = {.type = od::number_type::signed_integer, .whole = element.get_int64().value_unsafe()};
        else if (element.is_uint64()) n = {.type = od::number_type::unsigned_integer, .large = element.get_uint64().value_unsafe()};
        else n = {.type = od::number_type::floating_point_number, .value = element.get_double().value_unsafe()};
        return SUCCESS;
    }
    // By the getter of its type: get_number reads some numbers of 19 digits wrong.
    if (auto e = v.get_number_type().get(n.type)) return e;
    error_code e = SUCCESS;
    switch (n.type) {
    case od::number_type::signed_integer: e = v.get_int64().get(n.whole); break;
    case od::number_type::unsigned_integer: e = v.get_uint64().get(n.large); break;
    case od::number_type::floating_point_number: e = v.get_double().get(n.value); break;
    }
    // 19 digits may not fit 64 bits either, which the DOM refuses as a number.
    if (!whole || wholeDigits < 19) return e;
    if (e) return simdjson::NUMBER_ERROR;
    const std::string_view spelled = token.substr(0, end);
    switch (n.type) {
    case od::number_type::signed_integer: return std::to_string(n.whole) == spelled ? SUCCESS : simdjson::NUMBER_ERROR;
    case od::number_type::unsigned_integer: return std::to_string(n.large) == spelled ? SUCCESS : simdjson::NUMBER_ERROR;
    case od::number_type::floating_point_number: break;
    }
    return simdjson::NUMBER_ERROR;
}

/// Written as a DOM element of it is written (`writeElement`).
void writeNumber(const Number& n, std::string& out) {
    switch (n.type) {
    case od::number_type::signed_integer: out += std::to_string(n.whole); return;
    case od::number_type::unsigned_integer: out += std::to_string(n.large); return;
    case od::number_type::floating_point_number: writeJsonNumber(n.value, out); return;
    }
}

/// An object's fields in order, each key written; `walkField(key, value)` walks the value.
template <class F>
error_code walkFields(od::object o, std::string* out, F&& walkField) {
    if (out) *out += '{';
    bool first = true;
    for (auto f : o) {
        od::field field;
        std::string_view key;
        if (auto e = std::move(f).get(field)) return e;
        if (auto e = field.unescaped_key().get(key)) return e;
        if (out) writeJsonKey(key, *out, first);
        od::value value = field.value();
        if (auto e = walkField(key, value)) return e;
    }
    if (out) *out += '}';
    return SUCCESS;
}

error_code walkObject(od::object o, std::string* out, size_t depth) {
    return walkFields(o, out, [&](std::string_view, od::value& value) { return walkValue(value, out, depth); });
}

error_code walkArray(od::array a, std::string* out, size_t depth) {
    if (out) *out += '[';
    bool first = true;
    for (auto child : a) {
        od::value value;
        if (auto e = std::move(child).get(value)) return e;
        if (out && !first) *out += ',';
        first = false;
        if (auto e = walkValue(value, out, depth)) return e;
    }
    if (out) *out += ']';
    return SUCCESS;
}

/// Every scalar is read to its end: a number, escape or literal that is wrong refuses the text.
template <class V>
error_code walkAny(V& v, std::string* out, size_t depth) {
    od::json_type type;
    if (auto e = v.type().get(type)) return e;
    switch (type) {
    case od::json_type::object: {
        od::object o;
        if (++depth > simdjson::DEFAULT_MAX_DEPTH) return simdjson::DEPTH_ERROR;
        if (auto e = v.get_object().get(o)) return e;
        return walkObject(o, out, depth);
    }
    case od::json_type::array: {
        od::array a;
        if (++depth > simdjson::DEFAULT_MAX_DEPTH) return simdjson::DEPTH_ERROR;
        if (auto e = v.get_array().get(a)) return e;
        return walkArray(a, out, depth);
    }
    case od::json_type::string: {
        std::string_view s;
        if (auto e = v.get_string().get(s)) return e;
        if (out) writeJsonString(s, *out);
        return SUCCESS;
    }
    case od::json_type::number: {
        Number n;
        if (auto e = readNumber(v, n)) return e;
        if (out) writeNumber(n, *out);
        return SUCCESS;
    }
    case od::json_type::boolean: {
        bool b = false;
        if (auto e = v.get_bool().get(b)) return e;
        if (out) *out += b ? "true" : "false";
        return SUCCESS;
    }
    case od::json_type::null: {
        bool isNull = false;
        if (auto e = v.is_null().get(isNull)) return e;
        if (!isNull) return simdjson::N_ATOM_ERROR;
        if (out) *out += "null";
        return SUCCESS;
    }
    }
    return simdjson::TAPE_ERROR;
}

error_code walkValue(od::value& v, std::string* out, size_t depth) { return walkAny(v, out, depth); }

/// One `board` of the root. `key` becomes its last `key` when that is a string, and is cleared
/// by a later one that is not.
error_code walkBoard(od::value& v, std::string* out, std::optional<std::string>& key) {
    constexpr size_t depth = 1;  // in the root object
    od::json_type type;
    if (auto e = v.type().get(type)) return e;
    key.reset();
    if (type != od::json_type::object) return walkValue(v, out, depth);
    if (out) {
        // Filed as the document's reader has it, without its keys: its own text, written by the
        // walk, read back (a board is a handful of fields).
        std::string text;
        if (auto e = walkValue(v, &text, depth)) return e;
        auto read = parseJson(text);
        if (!read) return simdjson::TAPE_ERROR;  // the walk writes only what it read
        const Json& board = *read;
        for (const auto& [name, value] : board.asObject())
            if (name == "key") key = value.isString() ? std::optional(value.asString()) : std::nullopt;
        writeJson(withoutKey(board, "key"), *out);
        return SUCCESS;
    }
    od::object o;
    if (depth + 1 > simdjson::DEFAULT_MAX_DEPTH) return simdjson::DEPTH_ERROR;
    if (auto e = v.get_object().get(o)) return e;
    return walkFields(o, nullptr, [&](std::string_view name, od::value& value) -> error_code {
        if (name != "key") return walkValue(value, nullptr, depth + 1);
        od::json_type keyType;
        if (auto e = value.type().get(keyType)) return e;
        key.reset();
        if (keyType != od::json_type::string) return walkValue(value, nullptr, depth + 1);
        std::string_view s;
        if (auto e = value.get_string().get(s)) return e;
        key = std::string(s);
        return SUCCESS;
    });
}

struct Walk {
    bool board = false;
    bool anyKey = false;
    std::optional<std::string> key;
};

error_code walkText(simdjson::padded_string_view text, std::string* out, Walk& walk) {
    od::parser parser;
    // The walk keeps to the DOM's depth itself; the parser's own checks (in a debug build) allow it.
    if (auto e = parser.allocate(text.size(), simdjson::DEFAULT_MAX_DEPTH + 2)) return e;
    od::document doc;
    if (auto e = parser.iterate(text).get(doc)) return e;
    od::json_type type;
    if (auto e = doc.type().get(type)) return e;
    if (type != od::json_type::object && type != od::json_type::array) {
        // A lone scalar: the on-demand getters of a root value read a literal's start only.
        simdjson::dom::parser dom;
        simdjson::dom::element root;
        return parseText(dom, std::string_view(text.data(), text.size()), root);
    }
    if (type == od::json_type::array) {
        if (auto e = walkAny(doc, out, 0)) return e;
    } else {
        od::object root;
        if (auto e = doc.get_object().get(root)) return e;
        auto field = [&](std::string_view name, od::value& value) -> error_code {
            if (name != "board") return walkValue(value, out, 1);
            if (auto e = walkBoard(value, out, walk.key)) return e;
            walk.board = true;
            walk.anyKey = walk.anyKey || walk.key.has_value();
            return SUCCESS;
        };
        if (auto e = walkFields(root, out, field)) return e;
    }
    // Nothing may follow the root value.
    const char* after = nullptr;
    if (!doc.current_location().get(after)) return simdjson::TRAILING_CONTENT;
    return SUCCESS;
}

simdjson::padded_string_view paddedView(const std::string& text, std::optional<simdjson::padded_string>& copy) {
    if (text.capacity() - text.size() >= jsonPadding) return simdjson::padded_string_view(text.data(), text.size(), text.capacity());
    copy.emplace(text);
    return *copy;
}

BoardKeyText refused(error_code e) {
    BoardKeyText answer;
    answer.error = e;
    return answer;
}

}  // namespace

BoardKeyText splitBoardKey(const std::string& text) {
    BoardKeyText answer;
    Walk walk;
    std::optional<simdjson::padded_string> copy;
    simdjson::padded_string_view source = paddedView(text, copy);
    // A text that names a key is most likely a linked board's: it is written out as it is read,
    // in one walk instead of two.
    std::string filed;
    bool written = text.find("\"key\"") != std::string::npos;
    if (written) filed.reserve(text.size());
    std::string widened;
    if (auto e = walkText(source, written ? &filed : nullptr, walk)) {
        // A whole number beyond 64 bits reads as the nearest double, as in every other reader here.
        if (e != simdjson::NUMBER_ERROR) return refused(e);
        widened = widenBigIntegers(text);
        if (widened.size() == text.size()) return refused(e);
        copy.reset();
        source = paddedView(widened, copy);
        walk = {};
        written = false;
        if (walkText(source, nullptr, walk)) return refused(e);
    }
    answer.board = walk.board;
    answer.key = std::move(walk.key);
    if (!walk.anyKey) return answer;
    if (!written) {
        filed.clear();
        filed.reserve(source.size());
        Walk again;
        if (auto e = walkText(source, &filed, again)) return refused(e);
    }
    answer.filed = std::move(filed);
    return answer;
}

}  // namespace quorvel
