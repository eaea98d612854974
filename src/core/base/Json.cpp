// JSON reading through simdjson and compact writing of our own.
#include "core/base/JsonSimd.h"
#include "core/base/NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace quorvel {

// Moves JSON between text, simdjson's DOM and immutable Json values. Reading goes through
// parseText, which retries with oversized integers rewritten as doubles, and then jsonFromElement
// copies the DOM into values that no longer need the parser. Writing appends to a string the
// caller owns, and both the value writer and the direct DOM writer share the same string and
// number formatting. Objects are plain lists of pairs, so lookups and edits scan them in stored
// order, and a repeated key stays in the list until a helper here resolves it.
const Json* Json::find(std::string_view key) const {
    if (!isObject()) return nullptr;
    for (const auto& [k, v] : asObject())
        if (k == key) return &v;
    return nullptr;
}

// Arrays and objects compare by contents, recursing through this operator, even when two values do
// not share storage. Because objects are ordered lists, {"a":1,"b":2} differs from {"b":2,"a":1}.
// A NaN number is unequal even to itself.
bool Json::operator==(const Json& other) const {
    if (type() != other.type()) return false;
    switch (type()) {
    case Type::Null: return true;
    case Type::Bool: return asBool() == other.asBool();
    case Type::Number: return asNumber() == other.asNumber();
    case Type::String: return asString() == other.asString();
    case Type::Array: return asArray() == other.asArray();
    case Type::Object: return asObject() == other.asObject();
    }
    return false;
}

// Recurses once per nesting level and copies strings and keys, so the result outlives the parser
// that owns the element.
Json jsonFromElement(simdjson::dom::element e) {
    using simdjson::dom::element_type;
    switch (e.type()) {
    case element_type::ARRAY: {
        JsonArray out;
        simdjson::dom::array a = arrayOf(e);
        out.reserve(a.size());
        for (simdjson::dom::element child : a) out.push_back(jsonFromElement(child));
        return Json::array(std::move(out));
    }
    case element_type::OBJECT: {
        JsonObject out;
        simdjson::dom::object o = objectOf(e);
        out.reserve(o.size());
        // Repeated keys are all kept in order, so find on the result gives the first one, whereas
        // lastField on the DOM gives the last.
        for (auto field : o) out.emplace_back(std::string(field.key), jsonFromElement(field.value));
        return Json::object(std::move(out));
    }
    // A Json number is a double, so integers beyond 2^53 may be rounded: 9007199254740993 becomes
    // 9007199254740992. writeElement avoids this by printing the integer itself.
    case element_type::INT64: return Json(static_cast<double>(e.get_int64().value_unsafe()));
    case element_type::UINT64: return Json(static_cast<double>(e.get_uint64().value_unsafe()));
    case element_type::DOUBLE: return Json(e.get_double().value_unsafe());
    case element_type::STRING: return Json(std::string(e.get_string().value_unsafe()));
    case element_type::BOOL: return Json(e.get_bool().value_unsafe());
    case element_type::NULL_VALUE: return Json();
    }
    return Json();
}

void writeElement(simdjson::dom::element e, std::string& out) {
    using simdjson::dom::element_type;
    switch (e.type()) {
    case element_type::ARRAY: {
        out += '[';
        bool first = true;
        for (simdjson::dom::element child : arrayOf(e)) {
            if (!first) out += ',';
            first = false;
            writeElement(child, out);
        }
        out += ']';
        return;
    }
    case element_type::OBJECT: {
        out += '{';
        bool first = true;
        for (auto field : objectOf(e)) {
            if (!first) out += ',';
            first = false;
            // simdjson hands out keys and strings with their escapes already resolved, so they
            // must be escaped again here.
            writeJsonString(field.key, out);
            out += ':';
            writeElement(field.value, out);
        }
        out += '}';
        return;
    }
    case element_type::INT64: out += std::to_string(e.get_int64().value_unsafe()); return;
    case element_type::UINT64: out += std::to_string(e.get_uint64().value_unsafe()); return;
    case element_type::DOUBLE: writeJsonNumber(e.get_double().value_unsafe(), out); return;
    case element_type::STRING: writeJsonString(e.get_string().value_unsafe(), out); return;
    case element_type::BOOL: out += e.get_bool().value_unsafe() ? "true" : "false"; return;
    case element_type::NULL_VALUE: out += "null"; return;
    }
}

// Scans to the end rather than stopping at a match, because a later match has to overwrite an
// earlier one.
std::optional<simdjson::dom::element> lastField(simdjson::dom::object obj, std::string_view key) {
    std::optional<simdjson::dom::element> found;
    for (auto field : obj)
        if (field.key == key) found = field.value;
    return found;
}

// Needs two passes, since whether an entry is the last of its key is known only after the later
// keys have been seen. For {"a":1,"b":2,"a":3} it visits b with 2, then a with 3.
void forEachLastField(simdjson::dom::object obj, const std::function<void(std::string_view, simdjson::dom::element)>& visit) {
    const size_t count = obj.size();
    // Stored objects have a handful of keys; a hostile one with thousands must not cost n².
    if (count <= 16) {
        // The count check above guarantees that 16 slots are enough. The views point at the
        // parser's strings, so nothing is copied.
        std::array<std::string_view, 16> keys{};
        size_t n = 0;
        for (auto field : obj) keys[n++] = field.key;
        size_t i = 0;
        for (auto field : obj) {
            bool later = false;
            for (size_t j = i + 1; j < n && !later; ++j) later = keys[j] == field.key;
            ++i;
            if (!later) visit(field.key, field.value);
        }
        return;
    }
    std::unordered_map<std::string_view, size_t> last;
    last.reserve(count);
    size_t i = 0;
    // Later entries overwrite earlier ones, leaving the index of the last occurrence under each
    // key; the second loop counts in the same order and visits only where the indices match.
    for (auto field : obj) last[field.key] = i++;
    i = 0;
    for (auto field : obj)
        if (last[field.key] == i++) visit(field.key, field.value);
}

/// The text with ".0" after every whole number of 19 digits or more outside strings, so that it
/// reads as a double (19 digits: a negative one below −2^63 does not fit 64 bits either).
std::string widenBigIntegers(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 64);
    bool inString = false;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (inString) {
            out += c;
            // Copies the escaped character along with its backslash, so that \" does not end the
            // string and digits inside strings stay untouched.
            if (c == '\\' && i + 1 < text.size()) out += text[++i];
            else if (c == '"') inString = false;
            ++i;
        } else if (c == '"') {
            inString = true;
            out += c;
            ++i;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // Takes the whole run of number characters at once, so a fraction or exponent is seen
            // before deciding. 12345678901234567890 gains ".0", while 1234567890123456789.5 stays
            // as it is.
            const size_t end = text.find_first_not_of("0123456789+-.eE", i);
            const std::string_view token = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
            out += token;
            const size_t digits = static_cast<size_t>(std::count_if(token.begin(), token.end(), [](char d) { return d >= '0' && d <= '9'; }));
            // The test goes by length, not value, so once a text needs widening, 19-digit integers
            // that would have fitted 64 bits become doubles too.
            if (token.find_first_of(".eE") == std::string_view::npos && digits >= 19) out += ".0";
            i += token.size();
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// A view tells nothing about the memory behind it, so the text is copied into a padded buffer.
simdjson::error_code parseText(simdjson::dom::parser& parser, std::string_view text, simdjson::dom::element& root) {
    return parseText(parser, text, root, true);
}

// Spare capacity counts as padding: the parser may read past the end of the text, so it works in
// place only if at least jsonPadding bytes are allocated there.
simdjson::error_code parseText(simdjson::dom::parser& parser, const std::string& text, simdjson::dom::element& root) {
    return parseText(parser, text, root, text.capacity() - text.size() < jsonPadding);
}

// Parses the text as given first, so the cost of rewriting falls only on texts that fail with a
// number error.
simdjson::error_code parseText(simdjson::dom::parser& parser, std::string_view text, simdjson::dom::element& root, bool copy) {
    const auto error = parser.parse(text.data(), text.size(), copy).get(root);
    if (error != simdjson::NUMBER_ERROR) return error;
    const std::string widened = widenBigIntegers(text);
    // Widening only ever adds characters, so an equal size means no integer was long enough to be
    // the cause.
    if (widened.size() == text.size()) return error;  // a number wrong in another way
    // The copy is required because the widened text is local. If the second attempt fails too, the
    // caller gets the first error, which concerns the text it passed in.
    return parser.parse(widened.data(), widened.size(), true).get(root) ? error : simdjson::SUCCESS;
}

Expected<Json, std::string> parseJson(std::string_view text) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (auto error = parseText(parser, text, root)) return unexpected(std::string(simdjson::error_message(error)));
    return jsonFromElement(root);
}

void writeJsonNumber(double value, std::string& out) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (value == 0) {  // also -0, which JavaScript writes as 0
        out += '0';
        return;
    }
    std::array<char, 64> buf{};
    if (std::abs(value) < 1e15 && value == std::trunc(value)) {
        auto r = std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<long long>(value));
        out.append(buf.data(), r.ptr);
        return;
    }
    // Coordinates rounded to 0.1 and pressures to 0.01 are most of a document: when value is
    // exactly the double nearest to n / 10 or n / 100, those digits are its shortest text.
    if (std::abs(value) < 1e13) {
        // A value with one decimal is caught at 10, so at 100 the last digit is never 0.
        for (const long long unit : {10LL, 100LL}) {
            const double scale = static_cast<double>(unit);
            const double n = std::round(value * scale);
            if (n / scale != value) continue;
            auto whole = static_cast<long long>(std::abs(n));
            if (value < 0) out += '-';
            auto r = std::to_chars(buf.data(), buf.data() + buf.size(), whole / unit);
            out.append(buf.data(), r.ptr);
            out += '.';
            const long long fraction = whole % unit;
            if (unit == 100 && fraction < 10) out += '0';
            r = std::to_chars(buf.data(), buf.data() + buf.size(), fraction);
            out.append(buf.data(), r.ptr);
            return;
        }
    }
    if (std::abs(value) < 1e15 && std::abs(value) >= 1e-6) {
        // The common case (12.3) is already what JavaScript writes; only exponent forms differ.
        auto r = writeShortest(buf.data(), buf.data() + buf.size(), value);
        std::string_view text(buf.data(), static_cast<size_t>(r.ptr - buf.data()));
        if (text.find('e') == std::string_view::npos) {
            out += text;
            return;
        }
    }
    // Shortest round-trip digits, then laid out by JavaScript's Number-to-text rule.
    auto res = writeShortestScientific(buf.data(), buf.data() + buf.size(), value);
    std::string_view sci(buf.data(), static_cast<size_t>(res.ptr - buf.data()));
    bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.') digits += c;
    int exponent = 0;
    std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;  // position of the decimal point relative to the digits
    if (negative) out += '-';
    // Integers past 2^64 are written with an exponent: simdjson refuses them in plain digits.
    if (k <= n && n <= 19) {
        out += digits;
        out.append(static_cast<size_t>(n - k), '0');
    } else if (0 < n && n < k && n <= 21) {
        out.append(digits, 0, static_cast<size_t>(n));
        out += '.';
        out.append(digits, static_cast<size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += (n - 1 >= 0) ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
}

// Start `first` as true for a new object and pass the same flag for its later keys; the caller
// must append the value before the next call.
void writeJsonKey(std::string_view key, std::string& out, bool& first) {
    if (!first) out += ',';
    first = false;
    writeJsonString(key, out);
    out += ':';
}

void writeJsonString(std::string_view text, std::string& out) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    size_t runStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // The unsigned type matters: as a negative char, a UTF-8 byte from 0x80 up would pass for
        // a control character. These bytes are copied unchanged.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // Flushes the plain run before this character in one append, then starts the next run
        // after it. The append after the loop writes the tail.
        out.append(text.data() + runStart, i - runStart);
        runStart = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
    }
    out.append(text.data() + runStart, text.size() - runStart);
    out += '"';
}

void writeJson(const Json& value, std::string& out) {
    switch (value.type()) {
    case Json::Type::Null: out += "null"; break;
    case Json::Type::Bool: out += value.asBool() ? "true" : "false"; break;
    case Json::Type::Number: writeJsonNumber(value.asNumber(), out); break;
    case Json::Type::String: writeJsonString(value.asString(), out); break;
    case Json::Type::Array: {
        out += '[';
        bool first = true;
        for (const Json& v : value.asArray()) {
            if (!first) out += ',';
            first = false;
            writeJson(v, out);
        }
        out += ']';
        break;
    }
    case Json::Type::Object: {
        out += '{';
        bool first = true;
        for (const auto& [k, v] : value.asObject()) {
            if (!first) out += ',';
            first = false;
            writeJsonString(k, out);
            out += ':';
            writeJson(v, out);
        }
        out += '}';
        break;
    }
    }
}

std::string toJsonText(const Json& value) {
    std::string out;
    writeJson(value, out);
    return out;
}

// Builds a new object and leaves the input alone; unchanged values share their contents with it.
// The first entry of the key takes the new value and later ones are dropped: setting a to 9 in
// {"a":1,"b":2,"a":3} gives {"a":9,"b":2}. An absent key is appended, and an input that is not an
// object counts as empty.
Json withKey(const Json& object, std::string_view key, Json value) {
    JsonObject out;
    bool placed = false;
    if (object.isObject()) {
        for (const auto& [k, v] : object.asObject()) {
            if (k != key) {
                out.emplace_back(k, v);
            } else if (!placed) {
                out.emplace_back(k, value);
                placed = true;
            }
        }
    }
    if (!placed) out.emplace_back(std::string(key), std::move(value));
    return Json::object(std::move(out));
}

// Drops repeated entries of the key too. An input that is not an object gives an empty object, not
// the input back.
Json withoutKey(const Json& object, std::string_view key) {
    JsonObject out;
    if (object.isObject())
        for (const auto& [k, v] : object.asObject())
            if (k != key) out.emplace_back(k, v);
    return Json::object(std::move(out));
}

}  // namespace quorvel
