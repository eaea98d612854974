// Small pictures for the tests that paint, store or read them.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <string>

namespace quorvel::test {

/// A PNG file of one colour.
inline QByteArray pngBytes(QColor colour, QSize size = {4, 4}, QImage::Format format = QImage::Format_RGB32) {
    QImage picture(size, format);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

/// The same as a stored picture's address.
inline std::string pngAddress(QColor colour, QSize size = {4, 4}, QImage::Format format = QImage::Format_RGB32) {
    return "data:image/png;base64," + pngBytes(colour, size, format).toBase64().toStdString();
}

}  // namespace quorvel::test
