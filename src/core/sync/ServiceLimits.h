// How much and how long the class service may take to answer, and where the board key may go.
#pragma once

#include "core/base/Async.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

/// The most an answer's body may hold. The largest answer is the board information; for a school
/// of 100,000 classes it is 7.3 MB of JSON with numeric class ids, 10.5 MB with UUIDs, 14.7 MB
/// indented. A body this size costs under 100 MB once read as values.
inline constexpr size_t maxAnswerBytes = size_t{16} << 20;
/// The most values (every array, object and separated entry) an answer may hold: 100,000 classes
/// are 500,000. Read as values each costs about 70 bytes, so a dense answer within the byte limit
/// (16 MB of `0,`) would otherwise take over 500 MB.
inline constexpr size_t maxAnswerValues = 2'000'000;
/// A request that makes no progress for this long fails: one hung connection must not hold the sync.
inline constexpr Millis serviceStallLimit{60'000};
/// A request that has not ended after this long fails, however it trickles. A 200-event upload of
/// long strokes is about 2 MB: over a 64 kbit/s share of a school's line that is 4 minutes.
inline constexpr Millis serviceRequestLimit{300'000};

/// "the service's answer is larger than 16 MB".
[[nodiscard]] std::string answerTooLargeMessage();
/// "the service did not finish answering within 5 min" (or "… 2 s" for a test's short limit).
[[nodiscard]] std::string requestTooLongMessage(Millis limit);

/// An answer's body as it arrives, refused as soon as it is known to pass `maxAnswerBytes`.
///
///   AnswerBody body;
///   if (!body.declared(contentLength)) abort();   // refused before a byte is read
///   if (!body.append(chunk)) abort();             // refused while it arrives; nothing past the limit is kept
///   std::string text = body.take();
class AnswerBody {
public:
    explicit AnswerBody(size_t limit = maxAnswerBytes) : limit_(limit) {}
    /// The length the answer announces, when it does; false when that is over the limit.
    [[nodiscard]] bool declared(std::optional<std::uint64_t> length);
    /// False once the body passes the limit; the chunk that passes it is not kept.
    [[nodiscard]] bool append(std::string_view chunk);
    [[nodiscard]] bool refused() const { return refused_; }
    [[nodiscard]] std::string take() { return std::move(text_); }

private:
    size_t limit_;
    bool refused_ = false;
    std::string text_;
};

/// How many values `text` would hold read as JSON, counted without reading it; stops counting past `cap`.
[[nodiscard]] size_t jsonValueCount(std::string_view text, size_t cap = maxAnswerValues);

/// Why the board key may not be sent to `url`, nothing when it may: only over https, so that
/// no one on the school's network reads it.
[[nodiscard]] std::optional<std::string> keyAddressProblem(std::string_view url);

}  // namespace quorvel
