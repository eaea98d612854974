// Prints what "Save lesson" and inserting that lesson cost on a lesson of about 20 MB: time, file size
// and peak resident memory, each case in a process of its own.
//
//   build/release/bench/lesson_bench [MB] [PICTURES]
//
// The lesson: 20 notes of pen strokes (60 samples each) making about MB megabytes, and PICTURES
// more notes each holding a worksheet page's picture (1588 × 2246, as a PDF page comes in).
#include "RandomStrokes.h"
#include "RunSelf.h"
#include "TestSupport.h"
#include "core/model/DocumentController.h"
#include "core/model/DocumentStore.h"
#include "core/model/LessonFile.h"
#include "platform/files/AllocatorSettings.h"
#include "platform/files/DurableFile.h"
#include "platform/files/LessonFiles.h"
#include "platform/media/LessonImport.h"
#include "platform/media/PictureImport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

using namespace quorvel;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

/// "VmRSS" or "VmHWM" of this process, in MiB.
double statusMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(key)) return std::stod(line.substr(line.find(':') + 1)) / 1024.0;
    return 0;
}

PagePtr worksheetNote(int n) {
    QImage page(1588, 2246, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(QPen(Qt::black, 3));
    for (int line = 0; line < 40; ++line) painter.drawLine(150, 200 + line * 48, 1400 - (line * 37 + n * 11) % 500, 200 + line * 48);
    painter.end();
    auto picture = storedPicture(page);
    if (!picture) std::abort();
    return pageNote(*picture, 2, Background::plain);
}

DocumentPtr lessonOf(double megabytes, int pictures) {
    std::mt19937 rng(11);
    // About 1.25 kB a stroke of 60 samples as stored.
    const int strokes = static_cast<int>(megabytes * 1e6 / 1250 / 20);
    auto doc = std::make_shared<BoardDocument>();
    for (int n = 0; n < 20; ++n) {
        auto items = std::make_shared<ItemList>();
        for (int s = 0; s < strokes; ++s) items->push_back(bench::randomStroke(rng, ItemKind::pen, 3000, 2000));
        auto page = std::make_shared<Page>(*newPage(Background::grid));
        page->items = std::move(items);
        doc->pages.push_back(std::move(page));
    }
    for (int p = 0; p < pictures; ++p) doc->pages.push_back(worksheetNote(p));
    return doc;
}

int save(const std::string& boardFile, const std::string& lessonFile) {
    auto text = readWholeFile(boardFile);
    const DocumentPtr board = text ? acceptStoredPaddedDocument(*text) : nullptr;
    if (!board) return std::fprintf(stderr, "cannot read %s\n", boardFile.c_str()), 1;
    text->clear();
    text->shrink_to_fit();
    const double before = statusMiB("VmRSS");
    const auto start = Clock::now();
    std::string lesson = writeLesson(*board);
    const auto written = Clock::now();
    auto saved = saveLessonFile(lessonFile, lesson);
    const auto end = Clock::now();
    if (!saved) return std::fprintf(stderr, "%s\n", saved.error().c_str()), 1;
    std::printf("save   %5.1f MB, %zu notes: %7.1f ms (text %.1f ms, file %.1f ms); resident %.0f MiB before, peak %.0f MiB (+%.0f)\n",
                static_cast<double>(lesson.size()) / 1e6, board->pages.size(), ms(end - start), ms(written - start), ms(end - written),
                before, statusMiB("VmHWM"), statusMiB("VmHWM") - before);
    return 0;
}

int insert(const std::string& lessonFile) {
    test::ScriptedBridge bridge;
    test::FakeScheduler timers;
    test::InlineExecutor inlineWork;
    DocumentStore store{bridge, timers, inlineWork, inlineWork, [](std::string_view) {}};
    DocumentController documents{store};
    documents.setLoadedDocument(defaultDocument());
    const double before = statusMiB("VmRSS");
    const auto start = Clock::now();
    auto lesson = lessonFromFile(QString::fromStdString(lessonFile));
    if (!lesson) return std::fprintf(stderr, "%s\n", lesson.error().c_str()), 1;
    const auto read = Clock::now();
    const PageList notes = freshNotes(*lesson, [] { return newId(); });
    const auto fresh = Clock::now();
    documents.insertNotes(notes);  // on the UI thread: the rest runs on an import worker
    const auto end = Clock::now();
    std::printf("insert %5zu notes: %7.1f ms (read and checked %.1f ms, new ids %.1f ms, insert on the UI thread %.2f ms); "
                "resident %.0f MiB before, peak %.0f MiB (+%.0f)\n",
                notes.size(), ms(end - start), ms(read - start), ms(fresh - read), ms(end - fresh), before, statusMiB("VmHWM"),
                statusMiB("VmHWM") - before);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    tuneAllocator();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "save" && argc == 4) return save(argv[2], argv[3]);
    if (mode == "insert" && argc == 3) return insert(argv[2]);
    const double megabytes = argc > 1 ? std::stod(argv[1]) : 20;
    const int pictures = argc > 2 ? std::stoi(argv[2]) : 0;
    test::TempDir dir;
    const std::string board = (dir.path() / "boards.json").string(), lesson = (dir.path() / "lesson.quorvel").string();
    test::writeText(board, writeDocument(*lessonOf(megabytes, pictures)));
    std::printf("lesson of about %.0f MB in 20 notes of ink, and %d notes of a page picture\n", megabytes, pictures);
    for (int run = 0; run < 3; ++run) {
        if (!bench::runSelf("save " + board + " " + lesson)) return 1;
        if (!bench::runSelf("insert " + lesson)) return 1;
    }
    return 0;
}
