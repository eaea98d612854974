// quorvel-tool check: whether the board accepts a stored document, and what it holds.
#include "common/Json.h"
#include "tool/Commands.h"
#include "ui/document/Document.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quorvel::tool {

int runCheck(int, char** argv) {
    const char* file = argv[2];

    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        std::fprintf(stderr, "quorvel-tool: cannot read %s: it is a folder\n", file);
        return 1;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "quorvel-tool: cannot read %s: %s\n", file, std::strerror(errno));
        return 1;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        std::fprintf(stderr, "quorvel-tool: cannot read %s\n", file);
        return 1;
    }
    const quorvel::DocumentPtr doc = quorvel::acceptStoredDocument(buffer.str());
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
