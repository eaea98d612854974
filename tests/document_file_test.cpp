// A stored document read from its file: parsed where it lies, as the program reads boards.json.
#include "TestSupport.h"
#include "core/base/JsonSimd.h"
#include "core/model/Document.h"
#include "platform/files/DurableFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

// A file is read with room behind it and parsed where it lies; it must read exactly as a copy does,
// up to its last byte (a number at the very end, one too big for 64 bits that is read again widened).
TEST(AcceptStoredDocument, AFileReadWithPaddingReadsAsACopyDoes) {
    const std::vector<std::string> texts = {
        R"({"version":1,"pages":[{"id":"p","background":"grid","items":[{"id":"i","kind":"pen","points":[[1,2,0.5],[3,4,0.5]]}]}],"current":0})",
        R"({"version":1,"pages":[{"id":"p","background":"plain","items":[]}],"x":12345678901234567890123})",
    };
    test::TempDir dir;
    for (const std::string& text : texts) {
        test::writeText(dir.path() / "boards.json", text);
        const auto read = readWholeFile(dir.path() / "boards.json");
        ASSERT_TRUE(read);
        EXPECT_GE(read->capacity() - read->size(), jsonPadding);
        const DocumentPtr inPlace = acceptStoredPaddedDocument(*read);
        ASSERT_NE(inPlace, nullptr) << text;
        EXPECT_EQ(writeDocument(*inPlace), writeDocument(*acceptStoredDocument(text)));
    }
}

}  // namespace
}  // namespace quorvel
