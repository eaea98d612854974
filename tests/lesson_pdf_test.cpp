// The lesson as a PDF: page sizes, pages in note order, vector content, and erase strokes as the board shows them,
// read back with poppler-utils as a teacher's PDF viewer would.
#include "TestItems.h"
#include "TestPictures.h"
#include "TestSupport.h"
#include "app/shell/NoteExport.h"
#include "render/ImageCache.h"
#include "render/ImageExport.h"
#include "render/ItemPainter.h"
#include "render/LessonPdf.h"
#include "render/PdfInk.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QProcess>

#include <cmath>
#include <regex>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Renders small lessons to PDF and has poppler's command-line programs read the files back, so the
// checks rest on what a reader finds and not on the renderer's own account. Helpers build notes
// and documents; the fixture writes a PDF and hands its path to functions that return page sizes,
// pixels, stored pictures or complaints. Pixel checks compare a rasterised page with known colours
// or with the PNG export of the same note. The last test leaves the fixture and follows an export
// from the call through the worker and the host's answer to the toast.
PagePtr note(ItemList items, Background background = Background::plain) {
    auto page = std::make_shared<Page>(*newPage(background));
    page->items = std::make_shared<const ItemList>(std::move(items));
    return page;
}

DocumentPtr lesson(std::vector<PagePtr> pages, Theme theme = Theme::light, std::optional<MeasureSettings> measure = std::nullopt) {
    // Works on a copy of the default document, so setting pages, theme and measurements here
    // leaves the default as it was for the next lesson.
    auto doc = std::make_shared<BoardDocument>(*defaultDocument());
    doc->pages = std::move(pages);
    doc->theme = theme;
    doc->measure = std::move(measure);
    return doc;
}

ItemPtr stroke(std::vector<Point> pts, std::string colour, double size = 10) { return test::strokeItem(pts, "pen", size, std::move(colour)); }

/// A program of poppler-utils on `args`: its standard output, or a failed test.
std::string run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    // waitForFinished is also false when the program could not start or needs more than a minute.
    // The failure is recorded without ending the test, and the caller goes on with an empty text.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed (poppler-utils is a test dependency): " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput().toStdString();
}

// gtest makes a new fixture for each test, so directory and caches start empty there, while the
// PDFs of one test share them. They also share a default file name, so a test has to read one PDF
// before it writes the next.
struct PdfFixture : ::testing::Test {
    test::TempDir dir;
    ImageCache images{ImageCache::Decoding::inPlace};
    RenderCaches caches;
    PdfFixture() { caches.keepInkPaths = false; }

    /// The lesson written to a file.
    QString write(const BoardDocument& doc, const char* name = "lesson.pdf") {
        auto pdf = renderLessonPdf(doc, ViewportReport{}, images, caches);
        EXPECT_TRUE(pdf) << pdf.error();
        const fs::path path = dir.path() / name;
        // The view is given its length because PDF data may contain zero bytes. When rendering
        // failed, an empty text is written, so that a path can still be returned.
        test::writeText(path, pdf ? std::string_view(pdf->constData(), static_cast<size_t>(pdf->size())) : std::string_view());
        return QString::fromStdString(path.string());
    }
    /// Page sizes in points, in page order, as pdfinfo reads them.
    std::vector<std::pair<double, double>> pageSizes(const QString& pdf) {
        // With a page range pdfinfo prints one size line per page; without it there would be a
        // single line for the document. A last page beyond the end is cut to the real count, so
        // 1000 means all pages here.
        const std::string info = run("pdfinfo", {"-f", "1", "-l", "1000", pdf});
        std::vector<std::pair<double, double>> sizes;
        const std::regex line(R"(Page +\d+ size: +([\d.]+) x ([\d.]+) pts)");
        for (std::sregex_iterator it(info.begin(), info.end(), line), end; it != end; ++it)
            sizes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
        return sizes;
    }
    /// Page `n` (from 1) rasterised to exactly `w` × `h` pixels.
    QImage raster(const QString& pdf, int n, int w, int h) {
        const QString stem = QString::fromStdString((dir.path() / "page").string());
        // -singlefile keeps the page number out of the file name, so the result is exactly the
        // stem with .png. Giving both scales forces the exact size, even if that bends the
        // proportions slightly. Each call writes over the picture of the one before.
        run("pdftoppm", {"-f", QString::number(n), "-l", QString::number(n), "-singlefile", "-png", "-scale-to-x", QString::number(w),
                         "-scale-to-y", QString::number(h), pdf, stem});
        return QImage(stem + ".png").convertToFormat(QImage::Format_RGB32);
    }
    /// Pictures stored in the file: the object ids of `pdfimages -list`, each counted once
    /// however often it is drawn.
    int embeddedImages(const QString& pdf) {
        const std::string list = run("pdfimages", {"-list", pdf});
        std::set<std::string> objects;
        std::istringstream lines(list);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
            // The word count drops the line of dashes, and the type drops the column titles and
            // the masks, which are listed as smask. What remains is one row per drawing of a
            // picture; the set joins rows that name the same object.
            if (w.size() > 10 && w[2] == "image") objects.insert(w[10]);  // page num type … object
        }
        return static_cast<int>(objects.size());
    }
    /// What poppler complained of while reading the file (nothing, for a well-formed one).
    std::string complaints(const QString& pdf) {
        QProcess process;
        // Run directly and not through run(), since the text is of no interest and the warnings on
        // standard error are the result.
        process.start("pdftotext", {pdf, "-"});
        process.waitForFinished(60000);
        return process.readAllStandardError().toStdString();
    }
};

// Each channel is compared by itself, with the limit included: at the default 40, a red of 229
// matches 189 but not 188.
bool near(QColor a, QColor b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance && std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(LessonPagePlacement, FitsEveryFrameInsideA4LandscapeWithAMarginCentred) {
    struct Row {
        const char* name;
        double width, height;
        bool widthLimits;  // the frame reaches the side margins (else the top and bottom ones)
    };
    const Row rows[] = {
        {"wide note", 296, 196, true},
        {"tall note", 196, 296, false},
        {"the default view of an empty note", 1280, 720, true},
        {"a small note is enlarged", 100, 100, false},
        {"exactly A4's proportions: the page's margins are wider at the sides", 2970, 2100, false},
        {"a thin band", 100000, 10, true},
    };
    const double m = lessonPageMargin, eps = 1e-9;
    EXPECT_NEAR(m, 34.0157, 1e-4) << "12 mm";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PagePlacement at = lessonPagePlacement(row.width, row.height);
        const double w = row.width * at.scale, h = row.height * at.scale;
        EXPECT_GE(at.x, m - eps);
        EXPECT_GE(at.y, m - eps);
        EXPECT_NEAR(at.x * 2 + w, lessonPageWidth, eps) << "centred across";
        EXPECT_NEAR(at.y * 2 + h, lessonPageHeight, eps) << "centred down";
        EXPECT_NEAR(row.widthLimits ? w : h, row.widthLimits ? lessonPageWidth - 2 * m : lessonPageHeight - 2 * m, 1e-6) << "as large as fits";
    }
    EXPECT_EQ(lessonPagePlacement(0, 0).scale, 0) << "no area at all";
}

TEST(PdfInkOutline, IsWholeCurvesOnTheGridAndASpeckStillMarksThePage) {
    auto circle = [](double r, int n) {
        std::vector<Point> out;
        for (int k = 0; k < n; ++k) out.push_back({5000 + r * std::cos(k * 2 * M_PI / n), 3000 + r * std::sin(k * 2 * M_PI / n)});
        return out;
    };
    const std::regex number(R"([-\d.]+)");
    struct Case {
        const char* name;
        double radius;
        const char* unit;  ///< the unit the outline is written in
    };
    for (const Case& c : {Case{"a dot", 300, "q 10 0 0 10 "}, Case{"a speck within the grid's rounding", 3, "q 1 0 0 1 "}}) {
        SCOPED_TRACE(c.name);
        std::string out;
        appendInkOutline(circle(c.radius, 64), 9, 10, out);
        ASSERT_TRUE(out.starts_with(c.unit)) << out;
        EXPECT_TRUE(out.ends_with("f Q\n"));
        const std::string body = out.substr(out.find(" cm\n") + 4);
        EXPECT_TRUE(body.find(" c\n") != std::string::npos || body.find(" l\n") != std::string::npos) << out;
        for (std::sregex_iterator it(body.begin(), body.end(), number), end; it != end; ++it)
            EXPECT_EQ(it->str().find_first_not_of("0123456789"), std::string::npos) << it->str();
    }
}

TEST(LessonFileName, IsTheMinuteInUtcWithoutANoteNumber) {
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1741943142));  // 2025-03-14 09:05:42 UTC
    // The 42 seconds are cut off, not rounded up to the sixth minute.
    EXPECT_EQ(lessonFileName(at), "quorvel-2025-03-14-09-05");
}

TEST_F(PdfFixture, EveryNoteIsAVectorPageInOrderOnTheBoardsColours) {
    // Notes of different proportions, so each page tells which note it is.
    const PagePtr wide = note({stroke({{0, 0}, {400, 0}}, "#e5484d")}, Background::grid);
    const PagePtr tall = note({stroke({{0, 0}, {0, 400}}, "#16a34a")}, Background::dots);
    const PagePtr empty = note({}, Background::lines);
    struct Case {
        const char* name;
        DocumentPtr doc;
        const char* board;
    };
    const PagePtr inked = note({stroke({{0, 0}, {400, 0}}, "ink", 40)});
    // A handout is paper white with dark ink whichever theme the board shows.
    const Case cases[] = {
        {"one note", lesson({wide}), "#ffffff"},
        {"four notes, three backgrounds, chalk", lesson({tall, empty, wide, inked}, Theme::chalk), "#ffffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = write(*c.doc);
        const auto sizes = pageSizes(pdf);
        ASSERT_EQ(sizes.size(), c.doc->pages.size());
        for (size_t i = 0; i < sizes.size(); ++i) {
            EXPECT_NEAR(sizes[i].first, 842, 0.01) << "page " << i + 1 << ": A4 landscape";
            EXPECT_NEAR(sizes[i].second, 595, 0.01) << "page " << i + 1 << ": A4 landscape";
        }
        EXPECT_EQ(embeddedImages(pdf), 0) << "ink, shapes and backgrounds are vectors";
        EXPECT_EQ(complaints(pdf), "");
        for (size_t i = 0; i < sizes.size(); ++i) {
            const int w = static_cast<int>(sizes[i].first), h = static_cast<int>(sizes[i].second);
            const QImage page = raster(pdf, static_cast<int>(i + 1), w, h);
            ASSERT_EQ(page.size(), QSize(w, h));
            // The paper, in the margin: the colour most of it has (the pattern runs across it too).
            std::map<QRgb, int> margin;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < w; ++x) ++margin[page.pixel(x, y)];
            const QColor paper(std::max_element(margin.begin(), margin.end(), [](auto a, auto b) { return a.second < b.second; })->first);
            EXPECT_TRUE(near(paper, QColor(c.board), 6)) << "page " << i + 1 << " margin " << paper.name().toStdString();
            const Page& n = *c.doc->pages[i];
            if (n.items->empty()) continue;
            const std::string colour = *n.items->front()->color;
            const QColor ink(colour == "ink" ? lightTheme.ink : colour.c_str());
            EXPECT_TRUE(near(page.pixelColor(w / 2, h / 2), ink)) << "page " << i + 1 << " centre " << page.pixelColor(w / 2, h / 2).name().toStdString();
        }
    }
}

TEST_F(PdfFixture, AnEraseStrokeShowsWhatLiesUnderTheInkAsThePictureDoes) {
    // A red stroke over a green picture on a grid; an erase stroke across both; a blue stroke after it.
    const std::string green = test::pngAddress(QColor(0, 160, 0));
    const ItemList items = {
        test::imageItem(100, 0, 200, 200, green),
        stroke({{0, 100}, {400, 100}}, "#e5484d", 24),
        test::strokeItem({{150, -20}, {150, 220}}, "erase", 40),
        test::strokeItem({{340, 100}}, "erase", 30),  // a single point: a dot
        stroke({{130, 170}, {170, 170}}, "#2563eb", 12),
    };
    const DocumentPtr doc = lesson({note(items, Background::grid)});
    const QString pdf = write(*doc);
    EXPECT_EQ(embeddedImages(pdf), 1) << "the picture is embedded once, however often the base is painted again";
    EXPECT_EQ(complaints(pdf), "");

    auto png = renderNotePng(items, Theme::light, Background::grid, {}, std::nullopt, images);
    ASSERT_TRUE(png);
    const QImage board = QImage::fromData(*png).convertToFormat(QImage::Format_RGB32);
    constexpr int perPoint = 2;  // pixels of the rasterised page
    const QImage page = raster(pdf, 1, lessonPageWidth * perPoint, lessonPageHeight * perPoint);
    const ExportFrame frame = exportFrame(items, {}, std::nullopt, caches.bounds);
    const PagePlacement at = lessonPagePlacement(frame.width, frame.height);

    struct Sample {
        const char* name;
        Point world;  // off the grid lines
        QColor expected;
    };
    const QColor red("#e5484d"), board_("#fbfbf9"), picture(0, 160, 0), blue("#2563eb");
    const Sample samples[] = {
        {"ink on the board", {60, 100}, red},
        {"ink on the picture", {250, 100}, red},
        {"erased on the picture: the picture", {150, 100}, picture},
        {"erased by a dot on the board: the board", {340, 100}, board_},
        {"the picture elsewhere", {250, 50}, picture},
        {"ink after the erase stroke is whole", {150, 170}, blue},
        {"beyond the erase stroke's end: ink", {380, 100}, red},
    };
    for (const Sample& s : samples) {
        const int x = static_cast<int>((s.world[0] - frame.view.x) * frame.scale), y = static_cast<int>((s.world[1] - frame.view.y) * frame.scale);
        const int px = static_cast<int>((at.x + (s.world[0] - frame.view.x) * at.scale) * perPoint);
        const int py = static_cast<int>((at.y + (s.world[1] - frame.view.y) * at.scale) * perPoint);
        const QColor fromPdf = page.pixelColor(px, py), fromPng = board.pixelColor(x, y);
        EXPECT_TRUE(near(fromPng, s.expected, 8)) << s.name << ": picture export " << fromPng.name().toStdString();
        EXPECT_TRUE(near(fromPdf, s.expected)) << s.name << ": PDF " << fromPdf.name().toStdString();
    }
}

TEST_F(PdfFixture, LabelsAreTextCutOnlyByLaterEraseStrokes) {
    const ItemPtr rect = test::shapeItem("rect", {40, 20}, {360, 220}, 3, "#16a34a");
    // The path runs around the rectangle from outside and then crosses it diagonally. At size 400
    // it covers the shape together with its labels.
    const ItemPtr cover = test::strokeItem({{-60, -60}, {460, -60}, {460, 300}, {-60, 300}, {-60, -60}, {460, 300}}, "erase", 400);
    const MeasureSettings on{.show = true, .unit = "cm", .extra = {}};
    struct Case {
        const char* name;
        ItemList items;
        std::optional<MeasureSettings> measure;
        bool labels;  // visible; a cut label is still text in the file, clipped away
    };
    const Case cases[] = {
        {"measurements off", {rect}, std::nullopt, false},
        {"measurements on", {rect}, on, true},
        {"an erase stroke before the shape leaves its labels whole", {cover, rect}, on, true},
        {"an erase stroke after the shape cuts its labels", {rect, cover}, on, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = write(*lesson({note(c.items)}, Theme::light, c.measure));
        const std::string fonts = run("pdffonts", {pdf});
        // pdffonts prints two heading lines even when there are no fonts, so a third line means at
        // least one font.
        EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '\n') > 2, c.measure.has_value()) << "labels are text in an embedded font\n" << fonts;
        const auto sizes = pageSizes(pdf);
        ASSERT_EQ(sizes.size(), 1u);
        // Two pixels per point give the thin letters enough pixels of nearly full ink colour to be
        // counted.
        const QImage page = raster(pdf, 1, static_cast<int>(sizes[0].first) * 2, static_cast<int>(sizes[0].second) * 2);
        int text = 0;  // label text is in the ink colour; nothing else here is
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) text += near(page.pixelColor(x, y), QColor("#1c1c1f"), 20);
        EXPECT_EQ(text > 0, c.labels) << text << " pixels of label text";
    }
}

TEST(LessonExport, DrawsOnTheWorkerAndToastsWhereTheLessonWent) {
    test::ScriptedBridge bridge;
    test::HeldExecutor worker;
    test::InlineExecutor ui;
    NoteExporter exporter(bridge, worker, ui);
    std::vector<std::string> toasts;
    auto toast = [&](const std::string& t) { toasts.push_back(t); };
    struct Case {
        const char* name;
        DocumentPtr doc;
        std::function<CommandResult(std::string_view, const Json&)> host;
        std::string toast;
    };
    // In the last row the line spans 2e308, more than the largest double of about 1.8e308, so its
    // width overflows to infinity. Notes are counted from 1, which makes the second one "note 2"
    // in the message.
    const Case cases[] = {
        {"saved", lesson({note({}), note({stroke({{0, 0}, {50, 50}}, "ink")})}),
         [](std::string_view, const Json&) -> CommandResult { return Json("/home/t/Pictures/Quorvel/quorvel-x.pdf"); },
         "Saved to /home/t/Pictures/Quorvel/quorvel-x.pdf"},
        {"the host cannot write", lesson({note({})}),
         [](std::string_view, const Json&) -> CommandResult { return std::unexpected(std::string("disk full")); }, "Export failed: disk full"},
        {"a note cannot be drawn", lesson({note({}), note({test::shapeItem("line", {-1e308, 0}, {1e308, 0})})}), nullptr,
         "Export failed: note 2 reaches too far to be drawn on a page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        bridge.calls.clear();
        bridge.respond = c.host;
        exporter.exportLesson(c.doc, {}, toast);
        EXPECT_TRUE(bridge.calls.empty() && toasts.empty()) << "nothing is drawn or sent on the calling thread";
        worker.runAll();
        // A row without a host stands for a lesson that fails while being drawn: nothing may be
        // sent, and the toast must be there with no answer to deliver.
        if (c.host) {
            ASSERT_EQ(bridge.calls.size(), 1u);
            EXPECT_EQ(bridge.calls[0].name, "save_pdf_bytes");
            // The name is taken from the clock, so only its form can be checked. It carries no
            // extension.
            EXPECT_TRUE(std::regex_match(bridge.calls[0].args.find("fileName")->asString(), std::regex(R"(quorvel-\d{4}-\d\d-\d\d-\d\d-\d\d)")));
            EXPECT_TRUE(bridge.calls[0].args.find("pdf")->asString().starts_with("%PDF-"));
            // The host's answer waits until this call, and the toast that depends on it is checked
            // after it.
            bridge.deliver();
        } else {
            EXPECT_TRUE(bridge.calls.empty());
        }
        // Compares the whole list, so a second toast would fail as well as a wrong one.
        EXPECT_EQ(toasts, std::vector<std::string>{c.toast});
    }
}

}  // namespace
}  // namespace quorvel
