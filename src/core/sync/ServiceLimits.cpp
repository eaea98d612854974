// How much and how long the class service may take to answer.
#include "core/sync/ServiceLimits.h"

#include <algorithm>
#include <cctype>

namespace quorvel {

std::string answerTooLargeMessage() { return "the service's answer is larger than " + std::to_string(maxAnswerBytes >> 20) + " MB"; }

std::string requestTooLongMessage(Millis limit) { return "the service did not finish answering within " + spokenDuration(limit); }

bool AnswerBody::declared(std::optional<std::uint64_t> length) {
    if (length && *length > limit_) refused_ = true;
    return !refused_;
}

bool AnswerBody::append(std::string_view chunk) {
    if (refused_ || chunk.size() > limit_ - text_.size()) {
        refused_ = true;
        text_.clear();
        text_.shrink_to_fit();
        return false;
    }
    text_ += chunk;
    return true;
}

size_t jsonValueCount(std::string_view text, size_t cap) {
    // Outside strings, each value but the first follows a comma or opens an array or object.
    size_t count = 1;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ',' || c == '[' || c == '{') {
            if (++count > cap) return count;
        }
    }
    return count;
}

std::optional<std::string> keyAddressProblem(std::string_view url) {
    constexpr std::string_view https = "https://";
    const bool secure = url.size() > https.size() && std::equal(https.begin(), https.end(), url.begin(), [](char a, char b) {
                            return a == std::tolower(static_cast<unsigned char>(b));
                        });
    if (secure) return std::nullopt;
    return "the class service's address is not https, so the board key is not sent: " + std::string(url.empty() ? "(none)" : url);
}

}  // namespace quorvel
