// Fuzz target: a stored document the board accepts is written back as a text it accepts again, and a second round changes nothing.
#include "FuzzCheck.h"
#include "core/model/Document.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvel;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const DocumentPtr doc = acceptStoredDocument(text);
    if (!doc) return 0;
    const std::string written = writeDocument(*doc);
    // An autosave the board cannot read back loses the whole board at the next start.
    const DocumentPtr again = acceptStoredDocument(written);
    if (!again) fuzz::fail("the written document is refused", written);
    const std::string rewritten = writeDocument(*again);
    if (rewritten != written) fuzz::fail("writing the read-back document gives another text", written, rewritten);
    return 0;
}
