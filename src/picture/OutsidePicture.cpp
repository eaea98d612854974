// Decoding pictures from outside, an SVG only from its self-contained copy.
#include "picture/OutsidePicture.h"

#include "picture/SelfContainedSvg.h"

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

}  // namespace

OutsidePicture::OutsidePicture(QIODevice& device) {
    const Format format = formatOf(device);
    if (format.kind == Kind::raster) {
        reader_.setDevice(&device);
        reader_.setFormat(format.name);
        reader_.setAutoDetectImageFormat(false);
        return;
    }
    if (format.kind != Kind::svg) return;
    svg_ = true;
    auto cleaned = selfContainedSvg(device.readAll());
    if (!cleaned) return;
    cleaned_ = std::move(*cleaned);
    cleanedDevice_.setBuffer(&cleaned_);
    cleanedDevice_.open(QIODevice::ReadOnly);
    reader_.setDevice(&cleanedDevice_);
    reader_.setFormat("svg");
    reader_.setAutoDetectImageFormat(false);
}

bool beginsLikePicture(QIODevice& device) { return formatOf(device).kind != Kind::none; }

}  // namespace quorvel
