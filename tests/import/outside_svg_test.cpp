// An SVG from outside is drawn from its own bytes only: whatever it names on the machine or the
// network stays out of the board, the import and the exports, and a pipe it names holds nothing up.
#include "TestPictures.h"
#include "picture/OutsidePicture.h"
#include "picture/SelfContainedSvg.h"
#include "platform/media/PictureImport.h"
#include "render/ImageCache.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace quorvel {
namespace {

/// The colour of the machine's own picture; it must never show in what an SVG becomes.
const QColor kSecret(0x13, 0xe7, 0xa2);

QByteArray gzipped(const QByteArray& bytes) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(bytes.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return out;
}

/// A 40 × 40 SVG: a white square with `inside` drawn over it; `before` goes ahead of the root.
QByteArray svgWith(const QString& inside, const QString& before = {}) {
    return (before +
            R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="40" height="40">)"
            R"(<rect width="40" height="40" fill="#ffffff"/>)" +
            inside + "</svg>")
        .toUtf8();
}

QString picture(const QString& href) { return QString(R"(<image x="0" y="0" width="40" height="40" xlink:href="%1"/>)").arg(href); }

/// What an SVG could reach on this machine: a picture, a style sheet and an SVG of the secret
/// colour, a pipe nobody writes to, and a port on which a connection would be noticed.
struct Machine {
    QTemporaryDir dir;
    QString secret = dir.filePath("secret.png");
    QString style = dir.filePath("style.css");
    QString other = dir.filePath("other.svg");
    QString pipe = dir.filePath("pipe");
    int listener = -1;
    int port = 0;

    Machine() {
        QFile png(secret);
        EXPECT_TRUE(png.open(QIODevice::WriteOnly));
        png.write(test::pngBytes(kSecret, {16, 16}));
        QFile css(style);
        EXPECT_TRUE(css.open(QIODevice::WriteOnly));
        css.write("rect { fill: #13e7a2 }\n");
        QFile svg(other);
        EXPECT_TRUE(svg.open(QIODevice::WriteOnly));
        svg.write(svgWith(R"(<rect id="r" width="40" height="40" fill="#13e7a2"/>)"));
        EXPECT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listener, 4), 0);
        socklen_t length = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~Machine() { close(listener); }

    [[nodiscard]] bool wasConnectedTo() const {
        pollfd waiting{listener, POLLIN, 0};
        return poll(&waiting, 1, 0) > 0;
    }

    /// Runs `decode` on a thread of its own. If it is still running after the deadline, it is
    /// waiting on the pipe: the pipe is opened for writing until it comes back, and that is a failure.
    QImage withinDeadline(const std::function<QImage()>& decode) const {
        auto result = std::async(std::launch::async, decode);
        if (result.wait_for(std::chrono::seconds(3)) == std::future_status::ready) return result.get();
        ADD_FAILURE() << "the decoding waited on the pipe";
        while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
            const int end = open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (end >= 0) close(end);
        }
        return result.get();
    }
};

/// How a picture can come from outside, each ending in the picture the board would draw.
struct Way {
    const char* name;
    std::function<QImage(const Machine&, const QByteArray& svg)> decode;
};

QImage stored(const std::expected<PictureData, std::string>& picture) {
    if (!picture) return {};
    return decodeImageSource(picture->src);
}

QImage fromDocument(const std::string& src) {
    ImageCache images(ImageCache::Decoding::inPlace);  // as an export and quorvel-tool decode
    return images.imageFor(src).image;
}

QString written(const Machine& m, const QString& name, const QByteArray& bytes) {
    QFile file(m.dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

const Way kWays[] = {
    {"a document's picture",
     [](const Machine&, const QByteArray& svg) { return fromDocument("data:image/svg+xml;base64," + svg.toBase64().toStdString()); }},
    {"a document's picture, percent-encoded",
     [](const Machine&, const QByteArray& svg) { return fromDocument("data:image/svg+xml," + svg.toPercentEncoding().toStdString()); }},
    {"a document's picture, gzip'ed and typed as PNG",
     [](const Machine&, const QByteArray& svg) { return fromDocument("data:image/png;base64," + gzipped(svg).toBase64().toStdString()); }},
    {"an inserted file", [](const Machine& m, const QByteArray& svg) { return stored(pictureFromFile(written(m, "drawing.svg", svg))); }},
    {"an inserted file, gzip'ed and named .png",
     [](const Machine& m, const QByteArray& svg) { return stored(pictureFromFile(written(m, "drawing.png", gzipped(svg)))); }},
    {"pasted bytes", [](const Machine&, const QByteArray& svg) { return stored(pictureFromBytes(svg, "the pasted picture")); }},
};

bool showsSecret(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = QColor::fromRgba(argb.pixel(x, y));
            if (std::abs(c.red() - kSecret.red()) < 24 && std::abs(c.green() - kSecret.green()) < 24 &&
                std::abs(c.blue() - kSecret.blue()) < 24 && c.alpha() > 128)
                return true;
        }
    return false;
}

TEST(OutsideSvg, NothingItNamesIsReadWaitedOnOrAskedForAndTheRestIsDrawn) {
    Machine m;
    // Relative names of pasted bytes or a document's picture were looked up in the working folder.
    const QString workingFolder = QDir::currentPath();
    QDir::setCurrent(m.dir.path());
    const QString inner = QString::fromLatin1(svgWith(picture(m.secret)).toBase64());
    const QString innerGzipped = QString::fromLatin1(gzipped(svgWith(picture(m.secret))).toBase64());
    const std::pair<const char*, QByteArray> hostile[] = {
        {"an <image> naming a file", svgWith(picture(m.secret))},
        {"an <image> naming a file relative to the SVG", svgWith(picture("secret.png"))},
        {"an <image> naming a file: address", svgWith(picture("file://" + m.secret))},
        {"an <image> with an SVG 2 href", svgWith(QString(R"(<image width="40" height="40" href="%1"/>)").arg(m.secret))},
        {"an <image> whose xlink prefix is bound elsewhere",
         svgWith(QString(R"(<g xmlns:xlink="urn:elsewhere"><image width="40" height="40" xlink:href="%1"/></g>)").arg(m.secret))},
        {"an <image> naming a pipe", svgWith(picture(m.pipe))},
        {"an <image> naming a network address", svgWith(picture(QString("http://127.0.0.1:%1/secret.png").arg(m.port)))},
        {"an <image> holding an SVG that names a file", svgWith(picture("data:image/svg+xml;base64," + inner))},
        {"an <image> holding a gzip'ed SVG that names a file", svgWith(picture("data:image/png;base64," + innerGzipped))},
        {"a <use> of another file", svgWith(QString(R"(<use xlink:href="%1#r"/>)").arg(m.other))},
        {"a fill url() naming a file", svgWith(QString(R"~(<rect width="40" height="40" fill="url(%1)"/>)~").arg(m.secret))},
        {"a style sheet url() naming a file",
         svgWith(QString(R"(<style>rect.s { fill: url('%1') }</style><rect class="s" width="40" height="40"/>)").arg(m.secret))},
        {"a style sheet @import", svgWith(QString(R"(<style>@import "%1";</style>)").arg(m.style))},
        {"an xml-stylesheet instruction naming a file", svgWith({}, QString(R"(<?xml-stylesheet type="text/css" href="%1"?>)").arg(m.style))},
        {"an xml-stylesheet instruction naming a pipe", svgWith({}, QString(R"(<?xml-stylesheet type="text/css" href="%1"?>)").arg(m.pipe))},
        {"an <image> whose name comes from the DTD",
         svgWith(R"(<image width="40" height="40"/>)", QString(R"(<!DOCTYPE svg [<!ATTLIST image xlink:href CDATA "%1">]>)").arg(m.secret))},
        {"an external entity", svgWith("<style>&x;</style>", QString(R"(<!DOCTYPE svg [<!ENTITY x SYSTEM "%1">]>)").arg(m.style))},
    };
    for (const Way& way : kWays)
        for (const auto& [name, svg] : hostile) {
            SCOPED_TRACE(std::string(way.name) + ": " + name);
            const QImage image = m.withinDeadline([&, &svg = svg] { return way.decode(m, svg); });
            ASSERT_EQ(image.size(), QSize(40, 40));
            EXPECT_FALSE(showsSecret(image));
            // What the reference would have covered is drawn as nothing.
            EXPECT_EQ(image.pixelColor(20, 20).name(), "#ffffff");
        }
    EXPECT_FALSE(m.wasConnectedTo());
    QDir::setCurrent(workingFolder);
}

/// An SVG as Qt read it by itself, before any cleaning.
QImage asQtReadsIt(const QByteArray& svg) {
    QByteArray copy = svg;
    QBuffer buffer(&copy);
    QImageReader reader(&buffer);
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

TEST(OutsideSvg, AHarmlessSvgIsDrawnAsQtDrawsIt) {
    QImage photo(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) photo.setPixel(x, y, qRgb(x * 30, 200 - y * 20, 90));
    QByteArray jpeg;
    QBuffer jpegOut(&jpeg);
    jpegOut.open(QIODevice::WriteOnly);
    photo.save(&jpegOut, "JPEG", 80);
    const QString png = QString::fromLatin1(test::pngBytes(QColor("#2563eb"), {4, 4}).toBase64());
    const std::pair<const char*, QByteArray> harmless[] = {
        {"shapes and text", svgWith(R"(<circle cx="20" cy="20" r="12" fill="#dc2626" stroke="#1c1c1f" stroke-width="2"/>)"
                                    R"(<text x="4" y="36" font-size="9" fill="#1c1c1f">A &amp; b</text>)")},
        {"a gradient by url(#id), in an attribute, a style and a style sheet",
         svgWith(R"(<defs><linearGradient id="g"><stop offset="0" stop-color="#ff0000"/><stop offset="1" stop-color="#0000ff"/>)"
                 R"~(</linearGradient></defs><style>.s { fill: url(#g) }</style><rect width="40" height="10" fill="url(#g)"/>)~"
                 R"~(<rect y="15" width="40" height="10" style="fill:url('#g')"/><rect class="s" y="30" width="40" height="10"/>)~")},
        {"a <use> of an element of its own", svgWith(R"(<defs><rect id="r" width="10" height="10" fill="#16a34a"/></defs>)"
                                                     R"(<use xlink:href="#r" x="5" y="5"/><use xlink:href="#r" x="25" y="25"/>)")},
        {"a PNG inside it", svgWith(picture("data:image/png;base64," + png))},
        {"a JPEG inside it", svgWith(picture("data:image/jpeg;base64," + QString::fromLatin1(jpeg.toBase64())))},
        {"entities declared inside it",
         svgWith(R"(<rect width="20" height="20" fill="&c;"/>)", R"(<!DOCTYPE svg [<!ENTITY c "#9333ea">]>)")},
        {"the SVG 1.1 DOCTYPE, a comment and a declaration",
         svgWith(R"(<!-- drawn by hand --><rect width="20" height="20" fill="#ea580c"/>)",
                 R"(<?xml version="1.0" encoding="UTF-8"?><!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" )"
                 R"("http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">)")},
    };
    for (const auto& [name, svg] : harmless) {
        SCOPED_TRACE(name);
        const QImage before = asQtReadsIt(svg);
        ASSERT_EQ(before.size(), QSize(40, 40));
        EXPECT_EQ(fromDocument("data:image/svg+xml;base64," + svg.toBase64().toStdString()).convertToFormat(QImage::Format_ARGB32), before);
        EXPECT_EQ(fromDocument("data:image/svg+xml;base64," + gzipped(svg).toBase64().toStdString()).convertToFormat(QImage::Format_ARGB32),
                  before);
        auto pasted = pictureFromBytes(svg, "the pasted picture");
        ASSERT_TRUE(pasted.has_value()) << pasted.error();
        EXPECT_EQ(QSize(pasted->width, pasted->height), QSize(40, 40));
    }
}

TEST(OutsideSvg, OnlySvgReachesTheSvgReaderAndOnlyAsItsSelfContainedCopy) {
    // Told by content: an SVG under a PNG's name is read as an SVG, a PNG under an SVG's name as a PNG.
    const QByteArray svg = svgWith(R"(<rect width="40" height="40" fill="#2563eb"/>)");
    struct Case {
        const char* name;
        QByteArray bytes;
        bool svg;
        QSize size;
    };
    const Case cases[] = {
        {"SVG", svg, true, {40, 40}},
        {"SVG after a byte order mark and a blank line", "\xef\xbb\xbf\n  " + svg, true, {40, 40}},
        {"gzip'ed SVG", gzipped(svg), true, {40, 40}},
        {"PNG", test::pngBytes(Qt::red, {3, 2}), false, {3, 2}},
        {"markup that is not SVG", "<html><body>hello</body></html>", true, {}},
        {"gzip'ed words", gzipped("hello"), true, {}},
        {"words", "hello", false, {}},
    };
    Machine m;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(beginsLikePicture(buffer), c.svg || c.size.isValid());
        OutsidePicture picture(buffer);
        EXPECT_EQ(picture.isSvg(), c.svg);
        EXPECT_EQ(picture.reader().read().size(), c.size.isValid() ? c.size : QSize(0, 0));
        auto file = pictureFromFile(written(m, c.svg ? "drawing.png" : "drawing.svg", c.bytes));
        EXPECT_EQ(file.has_value(), c.size.isValid()) << (file ? "" : file.error());
    }
    // The copy keeps what draws and loses what reaches out.
    const auto copy = selfContainedSvg(svgWith(R"~(<use xlink:href="/etc/x.svg#a"/><a xlink:href="https://example.org/"><rect id="k" fill="url(x.svg#g) red" width="1" height="1"/></a>)~",
                                               R"(<?xml-stylesheet href="a.css"?>)"));
    ASSERT_TRUE(copy.has_value());
    const QString text = QString::fromUtf8(*copy);
    EXPECT_FALSE(text.contains("xml-stylesheet"));
    EXPECT_FALSE(text.contains("/etc/x.svg"));
    EXPECT_FALSE(text.contains("example.org"));
    EXPECT_TRUE(text.contains(R"~(<rect id="k" fill="none red" width="1" height="1"/>)~")) << text.toStdString();
    EXPECT_FALSE(selfContainedSvg("<html/>").has_value());
    EXPECT_FALSE(selfContainedSvg("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect></svg>").has_value());
    EXPECT_FALSE(selfContainedSvg(gzipped(QByteArray(svgMostBytes + 1, ' '))).has_value());
}

TEST(OutsidePicture, APngIsReadOnlyAsFarAsItsChunksFitItsBytes) {
    const QByteArray png = test::pngBytes(kSecret, {3, 3});
    ASSERT_TRUE(png.endsWith(QByteArray("\0\0\0\0IEND\xae\x42\x60\x82", 12)));
    const QByteArray body = png.left(png.size() - 12);
    // A text chunk that claims 1.8 GB: libpng set that much aside before it found the bytes missing.
    const QByteArray claims = body + QByteArray("\x6e\xb4\x00\x15tEXtdate", 12);
    const std::pair<const char*, QByteArray> cases[] = {
        {"a whole PNG", png},
        {"one with bytes after its end", png + "trailing"},
        {"one whose chunk claims more than follows", claims},
        {"one cut inside a chunk's header", body + "\0\0"},
        {"one without its end", body},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(pngCutAtItsEnd(bytes), png);
        const QImage image = decodeImageSource("data:image/png;base64," + bytes.toBase64().toStdString());
        ASSERT_EQ(image.size(), QSize(3, 3));
        EXPECT_EQ(image.pixelColor(1, 1), kSecret);
    }
}

}  // namespace
}  // namespace quorvel
