// quorvel-tool pdf-pages: the pictures the board's import makes from a PDF's pages, as JSON, and
// how long it took.
#include "tool/Commands.h"

#include "core/base/Json.h"
#include "platform/media/PdfImport.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>
#include <string>

namespace quorvel::tool {

int runPdfPages(int argc, char** argv) {
    // quorvel-tool pdf-pages FILE [--pictures]
    const bool pictures = argc == 4 && std::string(argv[3]) == "--pictures";
    if (argc != 3 && !pictures) {
        std::fputs("usage: quorvel-tool pdf-pages FILE [--pictures]\n", stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    QElapsedTimer clock;
    clock.start();
    auto pages = pdfPages(QString::fromLocal8Bit(argv[2]));
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (!pages) {
        std::fprintf(stderr, "quorvel-tool: %s\n", pages.error().c_str());
        return 1;
    }
    // {"ms":…,"tooComplex":"…","pages":[{"width":…,"height":…,"scale":…,"mime":"image/png"[,"src":…]}…]}
    std::string out = "{";
    bool first = true;
    writeJsonKey("ms", out, first);
    writeJsonNumber(ms, out);
    writeJsonKey("tooComplex", out, first);
    writeJsonString(pages->tooComplex, out);
    writeJsonKey("pages", out, first);
    out += '[';
    for (size_t i = 0; i < pages->pages.size(); ++i) {
        const PdfPage& page = pages->pages[i];
        if (i > 0) out += ',';
        out += '{';
        bool firstField = true;
        writeJsonKey("width", out, firstField);
        writeJsonNumber(page.picture.width, out);
        writeJsonKey("height", out, firstField);
        writeJsonNumber(page.picture.height, out);
        writeJsonKey("scale", out, firstField);
        writeJsonNumber(page.scale, out);
        writeJsonKey("mime", out, firstField);
        const std::string& src = page.picture.src;
        writeJsonString(src.substr(5, src.find(';') - 5), out);
        if (pictures) {
            writeJsonKey("src", out, firstField);
            writeJsonString(src, out);
        }
        out += '}';
    }
    out += "]}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

}  // namespace quorvel::tool
