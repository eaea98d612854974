// quorvel-tool: diagnostics and batch work on stored board documents, from the command line.
#include "common/Json.h"
#include "ui/document/Document.h"

#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: quorvel-tool check FILE\n"
    "  check FILE   tell whether the board would accept the stored document in FILE\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int check(const char* file) {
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "check") {
        if (argc != 3) return usage();
        return check(argv[2]);
    }
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::fprintf(stderr, "quorvel-tool: unknown command %s\n", command.c_str());
    return usage();
}
