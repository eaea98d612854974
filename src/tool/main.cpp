// quorvel-tool: diagnostics and batch work on stored board documents, from the command line.
#include "tool/Commands.h"
#include "platform/files/AllocatorSettings.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: quorvel-tool COMMAND …\n"
    "  check FILE   tell whether the board would accept the stored document in FILE\n"
    "  probe NAME   run one geometry function on a JSON object read from standard input\n"
    "  export FILE [--note N] [--out PATH]\n"
    "               draw the notes of FILE as PNG pictures (FILE-pN.png in this folder)\n"
    "  export FILE --pdf OUT.pdf\n"
    "               write the whole lesson as one PDF, a page per note\n"
    "  pdf-pages FILE [--pictures]\n"
    "               the page pictures the import makes from the PDF in FILE, as JSON\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    quorvel::tuneAllocator();
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "check") {
        if (argc != 3) return usage();
        return quorvel::tool::runCheck(argc, argv);
    }
    if (command == "export") {
        return quorvel::tool::runExport(argc, argv);
    }
    if (command == "pdf-pages") {
        return quorvel::tool::runPdfPages(argc, argv);
    }
    if (command == "probe") {
        return quorvel::tool::runProbe(argc, argv);
    }
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::fprintf(stderr, "quorvel-tool: unknown command %s\n", command.c_str());
    return usage();
}
