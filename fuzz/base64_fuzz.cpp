// Fuzz target: the strict Base64 decoder accepts exactly one text per byte string, the encoder's.
#include "FuzzCheck.h"
#include "core/base/Base64.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvel;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // As text: whatever decodes must be the one encoding of its bytes, or a damaged export would pass.
    if (auto bytes = decodeBase64Strict(input)) {
        const std::string encoded = encodeBase64(*bytes);
        if (encoded != input) fuzz::fail("a decoded text is not the encoding of its bytes", input, encoded);
    } else if (bytes.error().empty()) {
        fuzz::fail("a refusal without a reason", input);
    }

    // As bytes: every encoding decodes back to them.
    const std::string encoded = encodeBase64(input);
    auto decoded = decodeBase64Strict(encoded);
    if (!decoded) fuzz::fail("an encoding is refused", encoded, decoded.error());
    if (*decoded != input) fuzz::fail("an encoding decodes to other bytes", encoded);
    return 0;
}
