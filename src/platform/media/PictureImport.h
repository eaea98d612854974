// Pictures from files, the clipboard or a drop, made into the pictures a document stores.
#pragma once

#include "core/base/Expected.h"
#include "core/geom/PictureInsert.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <string>

namespace quorvel {

/// A stored picture's longer side at most; larger ones are scaled down to it.
inline constexpr int pictureLongestSide = 4096;
/// Pictures with more pixels than this are refused rather than decoded.
inline constexpr long long pictureMostPixels = 100'000'000;

enum class ImportKind { picture, pdf };

/// What the file at `path` is, by its content, or why it cannot be brought in.
[[nodiscard]] Expected<ImportKind, std::string> importKind(const QString& path);

/// The picture in the file (turned upright as its camera recorded it), scaled to at most
/// `pictureLongestSide`, or why not. Its format is told by its content; an SVG is drawn from its
/// self-contained copy (`OutsidePicture`), so nothing it names comes in with it.
[[nodiscard]] Expected<PictureData, std::string> pictureFromFile(const QString& path);

/// The picture in `bytes` (pasted PNG, JPEG, SVG, …), read as a file is; `name` names it in messages.
[[nodiscard]] Expected<PictureData, std::string> pictureFromBytes(const QByteArray& bytes, const std::string& name);

/// `image` as a stored picture: scaled to at most `pictureLongestSide`, encoded as PNG or, for an
/// opaque picture whose JPEG is smaller, as JPEG.
[[nodiscard]] Expected<PictureData, std::string> storedPicture(const QImage& image);

/// The file's name for messages: its last part.
[[nodiscard]] std::string displayName(const QString& path);

}  // namespace quorvel
