// A PDF page made to draw for minutes: it is left out past its budget, an import after it is not
// held by it, and a cancelled import stops and answers nothing.
#include "PdfBomb.h"
#include "QtWait.h"
#include "app/shell/Importer.h"
#include "core/base/WorkerPool.h"
#include "platform/host/QtAsync.h"
#include "platform/media/PdfImport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <optional>
#include <thread>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

struct Files {
    QTemporaryDir dir;
    QString write(const QString& name, const QByteArray& bytes) const {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return dir.filePath(name);
    }
    QString picture(const QString& name) const {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        EXPECT_TRUE(image.save(dir.filePath(name)));
        return dir.filePath(name);
    }
};

/// The colour in the middle of a note's page picture.
QColor middle(const PagePtr& note) {
    const std::string& src = *note->items->front()->src;
    QImage image;
    image.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(src.substr(src.find(',') + 1))));
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

TEST(PdfLimits, APageTooComplexToDrawIsLeftOutAndTheOthersCome) {
    Files files;
    struct Case {
        const char* name;
        QString path;
        ImportLimits limits;
    };
    const Case cases[] = {
        // About 24 MB of drawing in 280 KB: seconds to draw, far past the budget given here.
        {"drawing without end", files.write("bomb.pdf", test::bombPdf(24)), {100ms, {}}},
        // Ten million saves of the drawing state, each kept: gigabytes, in well under the budget.
        {"memory without end", files.write("saves.pdf", test::bombPdf(20, "q\n")), {10min, {}, 64 << 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> progress;
        const std::string name = c.path.section('/', -1).toStdString();
        auto answer = importNow({c.path}, Background::plain, [&](const std::string& t) { progress.push_back(t); }, c.limits);
        ASSERT_TRUE(answer.has_value()) << answer.error();
        ASSERT_EQ(answer->notes.size(), 2u);
        EXPECT_EQ(middle(answer->notes[0]), QColor(Qt::red));
        EXPECT_EQ(middle(answer->notes[1]), QColor(Qt::blue));
        EXPECT_EQ(answer->summary, "Added 2 pages from " + name + "; " + name + " page 2 is too complex to draw");
        EXPECT_EQ(progress.size(), 3u);
    }

    const QString bomb = cases[0].path;
    // With no time at all every page is refused, and then the file is.
    auto none = pdfPages(bomb, {}, PdfLimits{0ms, {}});
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error(), "bomb.pdf pages 1, 2 and 3 are too complex to draw");
}

TEST(PdfLimits, AStopEndsTheDrawingOfAPage) {
    Files files;
    const QString bomb = files.write("bomb.pdf", test::bombPdf(420));
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });
    auto pages = pdfPages(bomb, {}, PdfLimits{10min, stop.get_token()});
    stopper.join();
    ASSERT_FALSE(pages.has_value());
    EXPECT_EQ(pages.error(), "adding bomb.pdf was stopped");
}

/// Imports on three workers, answered through the event loop.
struct Imports {
    explicit Imports(Millis budget) : importer(workers, ui, budget) {}
    ~Imports() { workers.setGrace(10min); }  // nothing in these tests may be left running

    UiExecutor ui;
    WorkerPool workers{"test-import", 3};
    Importer importer;
};

TEST(ImporterWorkers, ALaterImportIsNotHeldByOneStillDrawingAndACancelledOneAnswersNothing) {
    Files files;
    // 420 MB of drawing: over a minute, unless it is stopped.
    const QString bomb = files.write("bomb.pdf", test::bombPdf(420));
    const QString photo = files.picture("photo.png");
    std::optional<ImportAnswer> slow, quick;
    std::vector<std::string> slowProgress;
    bool slowAnsweredFirst = false;
    {
        Imports imports(10min);
        imports.importer.importFiles(
            {bomb}, Background::plain, [&](const std::string& t) { slowProgress.push_back(t); }, [&](ImportAnswer a) { slow = std::move(a); });
        ASSERT_TRUE(test::waitUntil([&] { return slowProgress.size() >= 2; }));  // drawing page 2
        imports.importer.importFiles({photo}, Background::plain, {}, [&](ImportAnswer a) {
            slowAnsweredFirst = slow.has_value();
            quick = std::move(a);
        });
        ASSERT_TRUE(test::waitUntil([&] { return quick.has_value(); }, 30'000));
        EXPECT_FALSE(slowAnsweredFirst);
        ASSERT_TRUE(quick->has_value()) << quick->error();
        EXPECT_EQ((*quick)->pictures.size(), 1u);

        imports.importer.cancelAll();
        // Leaving the scope waits for the workers: the drawing must stop for the test to go on.
    }
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(slow.has_value());
    EXPECT_EQ(slowProgress.size(), 2u);
}

TEST(ImporterWorkers, ImportsStillUnderWayWhenTheImporterGoesAnswerNothing) {
    Files files;
    const QString bomb = files.write("bomb.pdf", test::bombPdf(420));
    int answers = 0;
    {
        Imports imports(10min);
        std::vector<std::string> progress;
        for (int i = 0; i < 4; ++i)  // one more than there are workers: the last waits, and never starts
            imports.importer.importFiles({bomb}, Background::plain, [&](const std::string& t) { progress.push_back(t); },
                                         [&](ImportAnswer) { ++answers; });
        ASSERT_TRUE(test::waitUntil([&] { return progress.size() >= 3; }));
    }
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0);
}

}  // namespace
}  // namespace quorvel
