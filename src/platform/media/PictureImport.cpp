// Reading and re-encoding pictures.
#include "platform/media/PictureImport.h"

#include "picture/OutsidePicture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace quorvel {
namespace {

QSize fitted(QSize size, int longest) {
    if (std::max(size.width(), size.height()) <= longest) return size;
    // Rounding down can leave the shorter side at 0: a 10000 × 1 strip scaled to 4096 comes out as
    // 4096 × 0. At least one pixel is kept each way, so it becomes 4096 × 1.
    return size.scaled(longest, longest, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

Expected<QByteArray, std::string> encoded(const QImage& image, const char* format, int quality) {
    QString why;
    if (auto bytes = encodedPicture(image, format, quality, &why)) return std::move(*bytes);
    return unexpected("could not encode the picture: " + why.toStdString());
}

// Reads each row as 32-bit QRgb values, so a picture with an alpha channel must already be in such
// a format; storedPicture converts it first.
bool isOpaque(const QImage& argb) {
    if (!argb.hasAlphaChannel()) return true;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        if (!std::all_of(row, row + argb.width(), [](QRgb p) { return qAlpha(p) == 255; })) return false;
    }
    return true;
}

}  // namespace

std::string displayName(const QString& path) { return QFileInfo(path).fileName().toStdString(); }

Expected<ImportKind, std::string> importKind(const QString& path) {
    const std::string name = displayName(path);
    QFile file(path);
    if (!QFileInfo(path).isFile()) return unexpected(name + " is not a file");
    if (!file.open(QIODevice::ReadOnly)) return unexpected(name + " cannot be read: " + file.errorString().toStdString());
    // A PDF may have a little before its header; readers look within the first kilobyte.
    if (file.read(1024).contains("%PDF-")) return ImportKind::pdf;
    file.seek(0);
    if (beginsLikePicture(file)) return ImportKind::picture;
    return unexpected(name + " is not a picture or a PDF");
}

namespace {

/// The picture `reader` holds, refused unread when its header tells of too many pixels.
Expected<PictureData, std::string> readPicture(QImageReader& reader, const std::string& name) {
    reader.setAutoTransform(true);
    if (!reader.canRead()) return unexpected(name + " is not a picture Quorvel can read");
    const QSize size = reader.size();
    if (size.isValid() && static_cast<long long>(size.width()) * size.height() > pictureMostPixels)
        return unexpected(name + " is too large: " + std::to_string(static_cast<long long>(size.width()) * size.height() / 1'000'000) +
                               " megapixels, at most " + std::to_string(pictureMostPixels / 1'000'000));
    // Decoders that can scale while reading (JPEG) then never hold the whole picture.
    if (size.isValid()) reader.setScaledSize(fitted(size, pictureLongestSide));
    reader.setAllocationLimit(512);
    QImage image = reader.read();
    if (image.isNull()) return unexpected(name + " cannot be read: " + reader.errorString().toStdString());
    return storedPicture(image);
}

}  // namespace

Expected<PictureData, std::string> pictureFromFile(const QString& path) {
    const std::string name = displayName(path);
    // Opening a pipe would wait for a writer.
    if (!QFileInfo(path).isFile()) return unexpected(name + " is not a file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return unexpected(name + " cannot be read: " + file.errorString().toStdString());
    OutsidePicture picture(file);
    return readPicture(picture.reader(), name);
}

Expected<PictureData, std::string> pictureFromBytes(const QByteArray& bytes, const std::string& name) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    OutsidePicture picture(buffer);
    return readPicture(picture.reader(), name);
}

Expected<PictureData, std::string> storedPicture(const QImage& source) {
    if (source.isNull() || source.width() < 1 || source.height() < 1) return unexpected(std::string("the picture is empty"));
    const QSize size = fitted(source.size(), pictureLongestSide);
    QImage image = size == source.size() ? source : source.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.hasAlphaChannel()) image = image.convertToFormat(QImage::Format_ARGB32);
    auto png = encoded(image, "png", 70);  // zlib level 2: nearly as small, much faster
    if (!png) return unexpected(png.error());
    std::string mime = "image/png";
    QByteArray* best = &*png;
    Expected<QByteArray, std::string> jpeg;
    // JPEG has no transparency: only a picture that is opaque everywhere may become one.
    if (isOpaque(image)) {
        jpeg = encoded(image.convertToFormat(QImage::Format_RGB32), "jpeg", 88);
        if (jpeg && jpeg->size() < best->size()) {
            best = &*jpeg;
            mime = "image/jpeg";
        }
    }
    PictureData out;
    out.width = image.width();
    out.height = image.height();
    out.src = "data:" + mime + ";base64," + best->toBase64().toStdString();
    return out;
}

}  // namespace quorvel
