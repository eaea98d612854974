// quorvel-tool check: whether the board accepts a stored document, and what it holds.
#include "core/base/JsonSimd.h"
#include "tool/Commands.h"
#include "core/model/Document.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

namespace quorvel::tool {

std::expected<std::string, std::string> readDocumentText(const std::string& file) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) return std::unexpected("cannot read " + file + ": it is a folder");
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected("cannot read " + file + ": " + std::strerror(errno));
    // Read straight into its final place: a document of 60 MB must not be held twice or thrice.
    std::string text;
    if (const auto size = std::filesystem::file_size(file, ec); !ec) text.reserve(size + jsonPadding);
    std::vector<char> chunk(1 << 16);
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
        text.append(chunk.data(), static_cast<size_t>(in.gcount()));
    if (in.bad()) return std::unexpected("cannot read " + file);
    if (text.capacity() - text.size() < jsonPadding) text.reserve(text.size() + jsonPadding);
    return text;
}

int runCheck(int, char** argv) {
    const auto text = readDocumentText(argv[2]);
    if (!text) {
        std::fprintf(stderr, "quorvel-tool: %s\n", text.error().c_str());
        return 1;
    }
    const quorvel::DocumentPtr doc = quorvel::acceptStoredPaddedDocument(*text);
    std::string out;
    if (!doc) {
        out = "{\"accepted\":false}";
    } else {
        size_t items = 0;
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
