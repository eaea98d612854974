// Decoding pictures from outside, an SVG only from its self-contained copy.
#include "picture/OutsidePicture.h"

#include "picture/SelfContainedSvg.h"

#include <QImageWriter>

#include <algorithm>

namespace quorvel {
namespace {

enum class Kind { none, svg, raster };

struct Format {
    Kind kind = Kind::none;
    QByteArray name;
};

/// SVG text, as far as its first bytes tell: markup after an optional byte order mark and space.
/// Qt's own test misses an SVG that starts with a blank line, which its file name used to catch.
bool beginsLikeMarkup(const QByteArray& head) {
    qsizetype i = head.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
    return i < head.size() && head[i] == '<';
}

Format formatOf(QIODevice& device) {
    // Asked of the head alone, Qt's readers see no file name to go by.
    QByteArray head = device.peek(4096);
    QBuffer buffer(&head);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray found = QImageReader::imageFormat(&buffer);
    if (found == "svg" || found == "svgz") return {Kind::svg, found};
    if (!found.isEmpty()) return {Kind::raster, found};
    if (head.startsWith("\x1f\x8b") || beginsLikeMarkup(head)) return {Kind::svg, "svg"};
    return {};
}

quint32 bigEndian(const char* at) {
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return quint32{b[0]} << 24 | quint32{b[1]} << 16 | quint32{b[2]} << 8 | quint32{b[3]};
}

}  // namespace

QByteArray pngCutAtItsEnd(QByteArray png) {
    static const QByteArray iend("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const quint32 length = bigEndian(png.constData() + at);
        if (length > quint32(png.size() - at - 12)) break;
        const bool end = png.mid(at + 4, 4) == "IEND";
        at += 12 + qsizetype(length);
        if (end) {
            png.truncate(at);
            return png;
        }
    }
    png.truncate(std::min(at, png.size()));
    return png + iend;
}

OutsidePicture::OutsidePicture(QIODevice& device) {
    const Format format = formatOf(device);
    if (format.kind == Kind::raster) {
        QIODevice* from = &device;
        if (format.name == "png") {
            // libpng allocates (and clears) whatever length a chunk claims, up to 2 GB, before
            // it finds the data missing: a picture of a few hundred bytes held 1.7 GB.
            own_ = pngCutAtItsEnd(device.readAll());
            ownDevice_.setBuffer(&own_);
            ownDevice_.open(QIODevice::ReadOnly);
            from = &ownDevice_;
        }
        reader_.setDevice(from);
        reader_.setFormat(format.name);
        reader_.setAutoDetectImageFormat(false);
        return;
    }
    if (format.kind != Kind::svg) return;
    svg_ = true;
    auto cleaned = selfContainedSvg(device.readAll());
    if (!cleaned) return;
    own_ = std::move(*cleaned);
    ownDevice_.setBuffer(&own_);
    ownDevice_.open(QIODevice::ReadOnly);
    reader_.setDevice(&ownDevice_);
    reader_.setFormat("svg");
    reader_.setAutoDetectImageFormat(false);
}

bool beginsLikePicture(QIODevice& device) { return formatOf(device).kind != Kind::none; }

std::optional<QByteArray> encodedPicture(const QImage& image, const char* format, int quality, QString* why) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (writer.write(image)) return bytes;
    if (why) *why = writer.errorString();
    return std::nullopt;
}

}  // namespace quorvel
