// quorvel-tool check: whether the board accepts a stored document, and what it holds.
#include "core/base/Json.h"
#include "tool/Commands.h"
#include "core/model/Document.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quorvel::tool {

// Reads a stored document whole and reports as one line of JSON whether the board accepts it, with
// its counts. runCheck takes the text from readDocumentText, which answers either the bytes or a
// message ready to print. A refused document is still an answer on standard output with status 0;
// status 1 means the file could not be read.
std::expected<std::string, std::string> readDocumentText(const std::string& file) {
    std::error_code ec;
    // Opening a folder as a stream can succeed on Linux and fail only at the read, so it is caught
    // first. With `ec` the test does not throw; a missing file goes on to the open below.
    if (std::filesystem::is_directory(file, ec)) return std::unexpected("cannot read " + file + ": it is a folder");
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected("cannot read " + file + ": " + std::strerror(errno));
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return std::unexpected("cannot read " + file);
    return buffer.str();
}

int runCheck(int, char** argv) {
    const auto text = readDocumentText(argv[2]);
    if (!text) {
        std::fprintf(stderr, "quorvel-tool: %s\n", text.error().c_str());
        return 1;
    }
    const quorvel::DocumentPtr doc = quorvel::acceptStoredDocument(*text);
    std::string out;
    if (!doc) {
        out = "{\"accepted\":false}";
    } else {
        size_t items = 0;
        // Items are summed over the pages: two pages holding 3 and 4 items give "notes":2 and
        // "items":7.
        for (const auto& page : doc->pages) items += page->items->size();
        out = "{\"accepted\":true,\"notes\":";
        quorvel::writeJsonNumber(static_cast<double>(doc->pages.size()), out);
        out += ",\"items\":";
        quorvel::writeJsonNumber(static_cast<double>(items), out);
        out += ",\"current\":";
        quorvel::writeJsonNumber(doc->current, out);
        out += '}';
    }
    std::printf("%s\n", out.c_str());
    return 0;
}

}  // namespace quorvel::tool
