// Pictures and PDFs read from real files: what each kind of file becomes, and what is refused with which reason.
#include "app/shell/Importer.h"
#include "core/base/Base64.h"
#include "platform/media/PdfImport.h"
#include "platform/media/PictureImport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <random>

namespace quorvel {
namespace {

/// A folder of test files, gone after the test.
struct Files {
    // The folder is removed when this member is destroyed, so a path handed out below is good only
    // while its Files object lives.
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }
    // Writing to a name used before replaces that file. The QFile closes as the function returns,
    // so the bytes are on disk when the caller gets the path.
    QString write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        // EXPECT and not ASSERT: a failing ASSERT returns nothing, which a function with a return
        // value does not allow.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path(name);
    }
    // With no format given, Qt picks one from the name's suffix, so a misleading name such as
    // "photo.pdf.txt" has to pass "JPEG" itself.
    QString picture(const QString& name, const QImage& image, const char* format = nullptr) const {
        EXPECT_TRUE(image.save(path(name), format));
        return path(name);
    }
    /// A PDF of pages of the given sizes in points, each filled red inside a white margin.
    QString pdf(const QString& name, const std::vector<QSizeF>& pages) const {
        // The list of pages must not be empty, because the first size is read before the loop.
        QPdfWriter writer(path(name));
        // At 72 dots per inch one painter unit is one point, so the sizes in points serve directly
        // as drawing coordinates.
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF());
        // The first page begins with the painter, so its size has to be set before the painter is
        // made.
        writer.setPageSize(QPageSize(pages.front(), QPageSize::Point));
        QPainter painter(&writer);
        for (size_t i = 0; i < pages.size(); ++i) {
            if (i > 0) {
                // A new size applies from the next page on, so it comes before newPage().
                writer.setPageSize(QPageSize(pages[i], QPageSize::Point));
                writer.newPage();
            }
            const QSizeF s = pages[i];
            // A 200 × 100 page gets a 100 × 50 rectangle at (50, 25): its centre is red and its
            // corners stay paper white.
            painter.fillRect(QRectF(s.width() / 4, s.height() / 4, s.width() / 2, s.height() / 2), Qt::red);
        }
        painter.end();
        return path(name);
    }
};

// Red and blue change at random from pixel to pixel, which PNG packs badly; that makes JPEG the
// smaller format for these pictures.
QImage noise(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    // The fixed seed gives the same picture at every call and every run.
    std::mt19937 random(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(static_cast<int>(random() % 256), 90, static_cast<int>(random() % 256)));
    return image;
}

/// The picture a stored `data:` address holds, and its type.
std::pair<QImage, std::string> decoded(const std::string& src) {
    const auto comma = src.find(',');
    const std::string header = src.substr(0, comma);
    // Bytes that fail to decode are recorded as a failure and then replaced by none; the image
    // stays null and the caller's size check fails as well.
    auto bytes = decodeBase64Strict(src.substr(comma + 1));
    EXPECT_TRUE(bytes.has_value());
    QImage image;
    image.loadFromData(QByteArray::fromStdString(bytes.value_or("")));
    return {image, header};
}

/// One PNG chunk: length, type, data and CRC.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    // The CRC covers the type and the data but not the length, so these two are joined first.
    const QByteArray body = type + data;
    quint32 c = 0xffffffffu;
    for (char ch : body) {
        c ^= static_cast<quint8>(ch);
        // CRC-32 bit by bit, lowest bit first. The subtraction gives all ones when that bit is set
        // and zero otherwise, so the polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    // PNG stores numbers with the highest byte first: 300 becomes 00 00 01 2C.
    auto be = [](quint32 v) {
        QByteArray out;
        for (int shift : {24, 16, 8, 0}) out.append(static_cast<char>((v >> shift) & 0xff));
        return out;
    };
    return be(static_cast<quint32>(data.size())) + body + be(~c);
}

/// A PNG whose header promises `w` × `h` pixels and whose data is a few bytes.
QByteArray pngHeaderOnly(quint32 w, quint32 h) {
    QByteArray ihdr;
    for (quint32 v : {w, h})
        for (int shift : {24, 16, 8, 0}) ihdr.append(static_cast<char>((v >> shift) & 0xff));
    // Depth 8, colour type 2 (RGB) and three zero method bytes complete the 13 bytes of IHDR. The
    // length is spelled out because the text holds zero bytes, at which a plain string would end.
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    // The checksums are right, so a reader accepts the header and reports the size, though the
    // pixel data could never be decoded.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", QByteArray(16, '\0')) + pngChunk("IEND", {});
}

/// A PDF that asks for a password: its encryption dictionary matches no empty password.
QByteArray lockedPdf() {
    // 64 hex digits stand for the 32 bytes that each of the /O and /U entries needs.
    const QByteArray hex32(64, 'A');
    QByteArray body = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                      "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                      "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >> endobj\n"
                      "4 0 obj << /Filter /Standard /V 1 /R 2 /O <" + hex32 + "> /U <" + hex32 + "> /P -4 >> endobj\n";
    // Taken before the table is appended: startxref has to give the offset at which the table
    // begins.
    const qsizetype xref = body.size();
    body += "xref\n0 5\n0000000000 65535 f \n";
    qsizetype at = 0;
    for (int n = 1; n <= 4; ++n) {
        // Text is only ever appended, so offsets found while the body grows stay right. Object 1
        // follows the nine bytes of "%PDF-1.4\n" and is listed as 0000000009.
        at = body.indexOf(QByteArray::number(n) + " 0 obj");
        // Every entry must be exactly 20 bytes long, counting the space before the line break,
        // since readers find entries by multiplying.
        body += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    }
    body += "trailer << /Size 5 /Root 1 0 R /Encrypt 4 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>] >>\n"
            "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return body;
}

TEST(PictureImport, EachKindOfFileIsToldByItsContent) {
    Files files;
    struct Case {
        const char* name;
        QString path;
        // No value means the file is to be refused; only then is the error below compared.
        std::optional<ImportKind> kind;
        std::string error;
    };
    const Case cases[] = {
        {"png", files.picture("a.png", noise(8, 8)), ImportKind::picture, ""},
        {"jpeg under another name", files.picture("photo.pdf.txt", noise(8, 8), "JPEG"), ImportKind::picture, ""},
        {"pdf", files.pdf("w.pdf", {{200, 100}}), ImportKind::pdf, ""},
        {"pdf with bytes before its header", files.write("lead.bin", "garbage\n%PDF-1.4\n"), ImportKind::pdf, ""},
        {"text", files.write("notes.png", "just some words\n"), std::nullopt, "notes.png is not a picture or a PDF"},
        {"empty", files.write("empty.jpg", ""), std::nullopt, "empty.jpg is not a picture or a PDF"},
        {"missing", files.path("gone.png"), std::nullopt, "gone.png is not a file"},
        {"folder", files.dir.path(), std::nullopt, " is not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto kind = importKind(c.path);
        if (c.kind) {
            ASSERT_TRUE(kind.has_value()) << kind.error();
            EXPECT_EQ(*kind, *c.kind);
        } else {
            ASSERT_FALSE(kind.has_value());
            // Only the ending is compared, because the temporary folder has a different name at
            // each run.
            EXPECT_TRUE(kind.error().ends_with(c.error)) << kind.error();
        }
    }
}

TEST(PictureImport, PicturesAreScaledToTheLongestSideAndStoredInTheSmallerFormat) {
    Files files;
    QImage clear(300, 200, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QImage flat(400, 300, QImage::Format_RGB32);
    flat.fill(QColor("#2563eb"));
    struct Case {
        const char* name;
        QString path;
        QSize size;
        std::string type;
    };
    // 5000 × 100 shrinks by 4096 / 5000 to 4096 × 81.92, and the height is expected rounded down
    // to 81. 50 × 8192 is halved to 25 × 4096.
    const Case cases[] = {
        {"a photo: JPEG is smaller", files.picture("photo.png", noise(600, 400)), {600, 400}, "data:image/jpeg;base64"},
        {"flat colour: PNG is smaller", files.picture("flat.png", flat), {400, 300}, "data:image/png;base64"},
        {"transparency never becomes JPEG", files.picture("clear.png", clear), {300, 200}, "data:image/png;base64"},
        {"wider than 4096", files.picture("wide.png", noise(5000, 100)), {4096, 81}, "data:image/jpeg;base64"},
        {"a JPEG taller than 4096", files.picture("tall.jpg", noise(50, 8192), "JPEG"), {25, 4096}, "data:image/jpeg;base64"},
        {"WebP", files.picture("photo.webp", noise(320, 240), "WEBP"), {320, 240}, "data:image/jpeg;base64"},
        {"SVG at its own size", files.write("drawing.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80">)"
                                                           R"(<rect width="120" height="80" fill="#2563eb"/></svg>)"),
         {120, 80}, "data:image/png;base64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = pictureFromFile(c.path);
        ASSERT_TRUE(picture.has_value()) << picture.error();
        EXPECT_EQ(QSize(picture->width, picture->height), c.size);
        const auto [image, header] = decoded(picture->src);
        EXPECT_EQ(header, c.type);
        EXPECT_EQ(image.size(), c.size);
    }
    // A PNG could still have been flattened onto a solid colour, so the type alone does not show
    // that transparency survived; a pixel's alpha does.
    auto kept = decoded(pictureFromFile(files.path("clear.png"))->src).first;
    EXPECT_EQ(qAlpha(kept.pixel(10, 10)), 0);
}

TEST(PictureImport, AHugeOrBrokenPictureIsRefusedWithItsReason) {
    Files files;
    const QString huge = files.write("huge.png", pngHeaderOnly(20000, 10000));
    // Shows that the header itself is readable, so the refusal below comes from the size: 20000 ×
    // 10000 is 200 million pixels.
    ASSERT_EQ(QImageReader(huge).size(), QSize(20000, 10000));
    auto refused = pictureFromFile(huge);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "huge.png is too large: 200 megapixels, at most 100");
    // The same bytes pasted are refused alike, unread.
    auto pasted = pictureFromBytes(pngHeaderOnly(20000, 10000), "the pasted picture");
    ASSERT_FALSE(pasted.has_value());
    EXPECT_EQ(pasted.error(), "the pasted picture is too large: 200 megapixels, at most 100");
    EXPECT_FALSE(pictureFromBytes("words", "the pasted picture").has_value());

    QByteArray cut;
    {
        QFile f(files.picture("whole.png", noise(200, 200)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // A third of the file still holds the header but lacks most of the pixels, so the file is
        // recognised as a picture and fails only while being decoded.
        cut = f.read(f.size() / 3);
    }
    auto broken = pictureFromFile(files.write("cut.png", cut));
    ASSERT_FALSE(broken.has_value());
    EXPECT_TRUE(broken.error().starts_with("cut.png cannot be read: ")) << broken.error();
}

TEST(PdfImport, EveryPageIsDrawnAtTwiceItsSizeAndAPosterIsHeldTo4096) {
    Files files;
    // A4 portrait, a landscape slide, an A0 poster.
    const QString pdf = files.pdf("lesson.pdf", {{595, 842}, {720, 405}, {2384, 3370}});
    std::vector<std::pair<int, int>> progress;
    auto pages = pdfPages(pdf, [&](int page, int count) { progress.emplace_back(page, count); });
    ASSERT_TRUE(pages.has_value()) << pages.error();
    ASSERT_EQ(pages->pages.size(), 3u);
    EXPECT_EQ(pages->tooComplex, "");
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    struct Expect {
        QSize pixels;
        double scale;
    };
    const Expect expected[] = {{{1587, 2245}, 2.0}, {{1920, 1080}, 2.0}, {{2898, 4096}, 4096 * 72.0 / 3370 / 96}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const PdfPage& page = pages->pages[i];
        EXPECT_NEAR(page.picture.width, expected[i].pixels.width(), 1);
        EXPECT_NEAR(page.picture.height, expected[i].pixels.height(), 1);
        EXPECT_NEAR(page.scale, expected[i].scale, 1e-9);
        const QImage image = decoded(page.picture.src).first;
        // The red middle, the white paper around it.
        EXPECT_EQ(QColor(image.pixel(image.width() / 2, image.height() / 2)).red(), 255);
        EXPECT_LT(QColor(image.pixel(image.width() / 2, image.height() / 2)).green(), 30);
        EXPECT_EQ(QColor(image.pixel(4, 4)), QColor(Qt::white));
    }
}

TEST(PdfImport, AnUnusablePdfIsRefusedWholeWithItsReason) {
    Files files;
    QByteArray cut;
    {
        QFile f(files.pdf("whole.pdf", {{200, 200}}));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        cut = f.read(40);
    }
    // One page over the limit. The expected message spells out 51 and 50, so it has to change
    // along with pdfMostPages.
    std::vector<QSizeF> many(pdfMostPages + 1, QSizeF(100, 100));
    struct Case {
        const char* name;
        QString path;
        std::string error;
    };
    const Case cases[] = {
        {"cut short", files.write("cut.pdf", cut), "cut.pdf cannot be opened: it is damaged or not a PDF"},
        {"a password", files.write("locked.pdf", lockedPdf()), "locked.pdf is protected by a password"},
        {"too many pages", files.pdf("book.pdf", many), "book.pdf has 51 pages; at most 50 can be added at once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int drawn = 0;
        auto pages = pdfPages(c.path, [&](int, int) { ++drawn; });
        ASSERT_FALSE(pages.has_value());
        EXPECT_EQ(pages.error(), c.error);
        // The refusal comes before any page is reported as drawn.
        EXPECT_EQ(drawn, 0);
    }
}

TEST(Import, FilesTogetherAreOneImportOrNone) {
    Files files;
    const QString png = files.picture("diagram.png", noise(64, 48));
    const QString pdf = files.pdf("sheet.pdf", {{595, 842}, {595, 842}});
    const QString text = files.write("list.txt", "not a picture");
    std::vector<std::string> toasts;
    auto record = [&](const std::string& t) { toasts.push_back(t); };

    auto both = importNow({png, pdf}, Background::grid, record);
    ASSERT_TRUE(both.has_value()) << both.error();
    // The picture file lands in pictures, while each PDF page becomes a note of its own.
    EXPECT_EQ(both->pictures.size(), 1u);
    ASSERT_EQ(both->notes.size(), 2u);
    for (const PagePtr& note : both->notes) {
        EXPECT_EQ(note->background, Background::grid);
        ASSERT_EQ(note->items->size(), 1u);
        // An A4 page at 96 dpi, whatever its picture's pixels.
        EXPECT_NEAR(*note->items->front()->w, 793.7, 0.5);
        // 842 points × 96 / 72 = 1122.67, and the width is 595 × 96 / 72 = 793.33; both lie within
        // the half unit allowed.
        EXPECT_NEAR(*note->items->front()->h, 1122.7, 0.5);
    }
    EXPECT_NE(both->notes[0]->id, both->notes[1]->id);
    // Only PDF pages are announced; the picture adds no message.
    EXPECT_EQ(toasts, (std::vector<std::string>{"Adding page 1 of 2…", "Adding page 2 of 2…"}));
    EXPECT_EQ(both->summary, "Added 2 pages");

    auto one = importNow({pdf}, Background::plain, {});
    ASSERT_TRUE(one.has_value());
    // With a single file the summary names it; the import of two files above gives only the page
    // count.
    EXPECT_EQ(one->summary, "Added 2 pages from sheet.pdf");

    // The unusable file comes last, after two good ones, and still nothing is imported; the error
    // names the file at fault.
    auto spoiled = importNow({png, pdf, text}, Background::plain, {});
    ASSERT_FALSE(spoiled.has_value());
    EXPECT_EQ(spoiled.error(), "list.txt is not a picture or a PDF");
}

}  // namespace
}  // namespace quorvel
