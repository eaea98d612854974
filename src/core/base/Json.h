// Immutable JSON values shared by reference, used at the bridge and for document fields this version does not model.
#pragma once

#include "core/base/Expected.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quorvel {

class Json;
using JsonArray = std::vector<Json>;
using JsonObject = std::vector<std::pair<std::string, Json>>;  // keeps the stored key order

/// A JSON value. Copies share their contents; nothing is changed in place.
///
///   Json args = Json::object({{"data", Json("{}")}});
///   if (const Json* d = args.find("data"); d && d->isString()) use(d->asString());
class Json {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    Json() = default;
    explicit Json(std::nullptr_t) {}
    explicit Json(bool b) : v_(b) {}
    explicit Json(double d) : v_(d) {}
    explicit Json(int i) : v_(static_cast<double>(i)) {}
    explicit Json(std::string s) : v_(std::make_shared<const std::string>(std::move(s))) {}
    explicit Json(const char* s) : Json(std::string(s)) {}
    explicit Json(std::shared_ptr<const std::string> s) : v_(std::move(s)) {}
    static Json array(JsonArray a) { Json j; j.v_ = std::make_shared<const JsonArray>(std::move(a)); return j; }
    static Json object(JsonObject o) { Json j; j.v_ = std::make_shared<const JsonObject>(std::move(o)); return j; }

    [[nodiscard]] Type type() const { return static_cast<Type>(v_.index()); }
    [[nodiscard]] bool isNull() const { return type() == Type::Null; }
    [[nodiscard]] bool isBool() const { return type() == Type::Bool; }
    [[nodiscard]] bool isNumber() const { return type() == Type::Number; }
    [[nodiscard]] bool isString() const { return type() == Type::String; }
    [[nodiscard]] bool isArray() const { return type() == Type::Array; }
    [[nodiscard]] bool isObject() const { return type() == Type::Object; }

    // Preconditions: the value has the asked type.
    [[nodiscard]] bool asBool() const { return std::get<bool>(v_); }
    [[nodiscard]] double asNumber() const { return std::get<double>(v_); }
    [[nodiscard]] const std::string& asString() const { return *std::get<3>(v_); }
    [[nodiscard]] const std::shared_ptr<const std::string>& sharedString() const { return std::get<3>(v_); }
    [[nodiscard]] const JsonArray& asArray() const { return *std::get<4>(v_); }
    [[nodiscard]] const JsonObject& asObject() const { return *std::get<5>(v_); }

    /// The value under `key` of an object (the first one if the key repeats); null pointer when absent or not an object.
    [[nodiscard]] const Json* find(std::string_view key) const;

    /// Structural equality (numbers by value, object keys in order).
    [[nodiscard]] bool operator==(const Json& other) const;

private:
    std::variant<std::nullptr_t, bool, double, std::shared_ptr<const std::string>,
                 std::shared_ptr<const JsonArray>, std::shared_ptr<const JsonObject>>
        v_;
};

/// Parses one JSON text (any value at the root). The error is the parser's message.
[[nodiscard]] Expected<Json, std::string> parseJson(std::string_view text);

/// Appends `value` as compact JSON text.
void writeJson(const Json& value, std::string& out);
[[nodiscard]] std::string toJsonText(const Json& value);

/// Appends the shortest text that reads back as the same double, formatted as JavaScript
/// would (1765000000000, 12.3, 1e-7, 1e+21); non-finite values are written as null.
void writeJsonNumber(double value, std::string& out);

/// Appends a quoted JSON string with the escapes JSON requires.
void writeJsonString(std::string_view text, std::string& out);
/// Appends `"key":` to an object being written, with a comma before all but the first key.
void writeJsonKey(std::string_view key, std::string& out, bool& first);

/// Returns `object` with `key` set to `value` (replacing every earlier entry of that key, kept in place).
[[nodiscard]] Json withKey(const Json& object, std::string_view key, Json value);
/// Returns `object` without any entry under `key`.
[[nodiscard]] Json withoutKey(const Json& object, std::string_view key);

}  // namespace quorvel
