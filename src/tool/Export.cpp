// quorvel-tool export: a stored document's notes as PNG pictures, or the lesson as a PDF, drawn exactly as
// "Save as image" and "Save lesson as PDF" draw them.
#include "tool/Commands.h"
#include "core/model/Document.h"
#include "render/ImageCache.h"
#include "render/ImageExport.h"
#include "render/ItemPainter.h"
#include "render/LessonPdf.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvel::tool {
namespace {

int fail(const std::string& message, int status = 1) {
    std::fprintf(stderr, "quorvel-tool: %s\n", message.c_str());
    return status;
}

}  // namespace

int runExport(int argc, char** argv) {
    // quorvel-tool export FILE [--note N] [--out PATH] | export FILE --pdf OUT.pdf
    if (argc < 3) return fail("usage: quorvel-tool export FILE [--note N] [--out PATH] | export FILE --pdf OUT.pdf", 2);
    const std::string file = argv[2];
    std::optional<int> note;
    std::optional<std::string> out;
    std::optional<std::string> pdf;
    for (int i = 3; i < argc; ++i) {
        const std::string flag = argv[i];
        if ((flag == "--note" || flag == "--out" || flag == "--pdf") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (flag == "--out" || flag == "--pdf") {
                (flag == "--out" ? out : pdf) = value;
                continue;
            }
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || n < 1 || n > 1'000'000) return fail("--note needs a note number counted from 1, not " + value, 2);
            note = static_cast<int>(n);
        } else {
            return fail("unknown or incomplete option " + flag, 2);
        }
    }
    if (pdf && (note || out)) return fail("--pdf writes the whole lesson: it takes neither --note nor --out", 2);
    if (out && !note) return fail("--out needs --note: it names the picture of one note", 2);

    auto text = readDocumentText(file);
    if (!text) return fail(text.error());
    const DocumentPtr doc = acceptStoredPaddedDocument(*text);
    text = std::string();  // not needed while the pictures are drawn
    if (!doc) return fail(file + " is not a board document this version accepts");
    if (note && *note > static_cast<int>(doc->pages.size()))
        return fail("note " + std::to_string(*note) + " is out of range: the document has " + std::to_string(doc->pages.size()) + " notes");

    // Text needs a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    // No later frame will redraw a picture that decodes late: decode each where it is painted.
    ImageCache images(ImageCache::Decoding::inPlace);
    // A one-off picture: each outline is painted once, so none is kept.
    RenderCaches caches;
    caches.keepInkPaths = false;

    if (pdf) {
        auto bytes = renderLessonPdf(*doc, ViewportReport{}, images, caches);
        if (!bytes) return fail(bytes.error());
        QFile target(QString::fromStdString(*pdf));
        if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail("cannot write " + *pdf + ": " + target.errorString().toStdString());
        if (target.write(*bytes) != bytes->size() || !target.flush()) {
            const std::string error = target.errorString().toStdString();
            target.remove();  // a cut-off PDF would look like a lesson and open as none
            return fail("cannot write " + *pdf + ": " + error);
        }
        std::printf("%s\n", pdf->c_str());
        return 0;
    }

    std::vector<int> notes;
    if (note) notes.push_back(*note);
    else for (int i = 1; i <= static_cast<int>(doc->pages.size()); ++i) notes.push_back(i);

    const std::string stem = std::filesystem::path(file).stem().string();
    for (int n : notes) {
        const Page& page = *doc->pages[static_cast<size_t>(n - 1)];
        auto png = renderNotePng(*page.items, doc->theme, page.background, ViewportReport{}, doc->measure, images, &caches);
        if (!png) return fail("note " + std::to_string(n) + ": " + png.error());
        const std::string target = out ? *out : stem + "-p" + std::to_string(n) + ".png";
        QFile picture(QString::fromStdString(target));
        if (!picture.open(QIODevice::WriteOnly | QIODevice::Truncate) || picture.write(*png) != png->size() || !picture.flush())
            return fail("cannot write " + target + ": " + picture.errorString().toStdString());
        std::printf("%s\n", target.c_str());
    }
    return 0;
}

}  // namespace quorvel::tool
