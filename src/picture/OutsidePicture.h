// The one way a picture that came from outside (a document's picture, a file, pasted bytes) is decoded.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <optional>

namespace quorvel {

///   QFile file(path);
///   file.open(QIODevice::ReadOnly);
///   OutsidePicture picture(file);
///   QImage image = picture.reader().read();
///
/// The picture's format is told by its content alone, never by a name or a mime type. An SVG
/// (plain or gzip'ed) is read from its `selfContainedSvg` copy, so drawing it opens no file and no
/// address; any other format is read by its own reader only, so the SVG reader never sees bytes
/// that were not cleaned. A PNG is read up to where its chunks stop fitting its bytes. Bytes that
/// are neither give a reader that cannot read.
class OutsidePicture {
public:
    /// `device` is open for reading at the picture's start and outlives this.
    explicit OutsidePicture(QIODevice& device);
    OutsidePicture(const OutsidePicture&) = delete;
    OutsidePicture& operator=(const OutsidePicture&) = delete;

    [[nodiscard]] QImageReader& reader() { return reader_; }
    [[nodiscard]] bool isSvg() const { return svg_; }

private:
    bool svg_ = false;
    QByteArray own_;  // what is read instead of the device: the SVG's copy, or a PNG's whole chunks
    QBuffer ownDevice_;
    QImageReader reader_;
};

/// `png` up to its end: cut before a chunk that claims more bytes than follow it, and ended there.
[[nodiscard]] QByteArray pngCutAtItsEnd(QByteArray png);

/// Whether the bytes on `device` (open, at their start) begin as a picture `OutsidePicture` may
/// read, looking only at their head; the device is left where it was.
[[nodiscard]] bool beginsLikePicture(QIODevice& device);

/// `image` written in `format` at `QImageWriter` quality `quality`; nothing, with `why` told, when it cannot be.
[[nodiscard]] std::optional<QByteArray> encodedPicture(const QImage& image, const char* format, int quality, QString* why = nullptr);

}  // namespace quorvel
