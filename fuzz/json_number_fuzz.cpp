// Fuzz target: every finite double written as JSON reads back as itself, and any parsed JSON writes out stably.
#include "FuzzCheck.h"
#include "core/base/Json.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace quorvel;

void checkNumber(double value) {
    if (!std::isfinite(value)) return;
    std::string text;
    writeJsonNumber(value, text);
    auto parsed = parseJson(text);
    if (!parsed) fuzz::fail("a written number is refused", text, parsed.error());
    if (!parsed->isNumber()) fuzz::fail("a written number reads as another type", text);
    // -0 is written as 0, which == accepts.
    if (parsed->asNumber() != value) fuzz::fail("a written number reads as another value", text, toJsonText(*parsed));
}

void checkText(std::string_view input) {
    auto parsed = parseJson(input);
    if (!parsed) return;
    const std::string written = toJsonText(*parsed);
    auto again = parseJson(written);
    if (!again) fuzz::fail("written JSON is refused", written, again.error());
    if (!(*again == *parsed)) fuzz::fail("written JSON reads as another value", written, toJsonText(*again));
    const std::string rewritten = toJsonText(*again);
    if (rewritten != written) fuzz::fail("writing read-back JSON gives another text", written, rewritten);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first eight bytes are also a double's bits, so one corpus serves both checks.
    if (size >= sizeof(double)) {
        double value;
        std::memcpy(&value, data, sizeof value);
        checkNumber(value);
    }
    checkText(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
