// Fuzz target: the board accepts a stored document exactly when it is JSON throughout and has the
// board's shape; one it accepts is written back as a text it accepts again, and a second round changes nothing.
// A save reads the board key out of any text as a DOM of it would.
#include "../tests/BoardKeyOracle.h"
#include "FuzzCheck.h"
#include "core/base/JsonSimd.h"
#include "core/model/Document.h"
#include "core/model/StoredDocumentCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvel;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const DocumentPtr doc = acceptStoredDocument(text);
    // The reader walks the text a part at a time; a whole DOM of it is the judge of what is JSON.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    const bool board = !text.empty() && !parseText(parser, text, root) && isAcceptableStoredElement(root);
    const std::string owned(text);
    const BoardKeyText split = splitBoardKey(owned);
    const BoardKeyText judged = test::boardKeyByDom(owned);
    if ((split.error != simdjson::SUCCESS) != (judged.error != simdjson::SUCCESS))
        fuzz::fail(split.error ? "a save refuses JSON" : "a save accepts a text that is not JSON", text);
    if (split.board != judged.board || split.key != judged.key) fuzz::fail("a save finds another board key", text);
    if (split.filed != judged.filed) fuzz::fail("a save files other bytes", split.filed.value_or(owned), judged.filed.value_or(owned));
    if (board != (doc != nullptr)) fuzz::fail(board ? "a board document is refused" : "a text that is no board document is accepted", text);
    if (!doc) return 0;
    const std::string written = writeDocument(*doc);
    // An autosave the board cannot read back loses the whole board at the next start.
    const DocumentPtr again = acceptStoredDocument(written);
    if (!again) fuzz::fail("the written document is refused", written);
    const std::string rewritten = writeDocument(*again);
    if (rewritten != written) fuzz::fail("writing the read-back document gives another text", written, rewritten);
    return 0;
}
