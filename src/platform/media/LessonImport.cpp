// Reading lesson files.
#include "platform/media/LessonImport.h"

#include "core/model/LessonFile.h"
#include "picture/OutsidePicture.h"
#include "platform/media/PictureImport.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace quorvel {
namespace {

constexpr std::size_t kParserPadding = 64;

/// The bytes of a `data:` address, or nothing: a picture named any other way is not in the file.
std::optional<QByteArray> dataBytes(const std::string& src) {
    if (!src.starts_with("data:")) return std::nullopt;
    const auto comma = src.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const std::string_view header(src.data() + 5, comma - 5);
    const QByteArray payload = QByteArray::fromRawData(src.data() + comma + 1, static_cast<qsizetype>(src.size() - comma - 1));
    if (!header.ends_with(";base64")) return QByteArray::fromPercentEncoding(payload);
    auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
}

/// The picture's address as the board keeps it, or nothing when it is no picture the board takes.
std::optional<std::string> checkedSource(const std::string& src) {
    const std::optional<QByteArray> bytes = dataBytes(src);
    if (!bytes || bytes->isEmpty()) return std::nullopt;
    {
        QByteArray copy = *bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        OutsidePicture picture(buffer);
        QImageReader& reader = picture.reader();
        const QByteArray format = reader.format();
        const QSize size = reader.size();
        // What the import itself would store unchanged: a PNG or JPEG no larger than it keeps,
        // read whole without an error.
        if (!picture.isSvg() && (format == "png" || format == "jpeg") && size.isValid() &&
            std::max(size.width(), size.height()) <= pictureLongestSide) {
            reader.setAutoTransform(true);
            reader.setAllocationLimit(512);
            if (reader.read().isNull()) return std::nullopt;
            return "data:image/" + format.toStdString() + ";base64," + bytes->toBase64().toStdString();
        }
    }
    auto stored = pictureFromBytes(*bytes, "the picture");
    if (!stored) return std::nullopt;
    return std::move(stored->src);
}

}  // namespace

Expected<PageList, std::string> lessonFromText(const std::string& text, const std::string& name) {
    const std::string refused = name + " is not a Quorvel lesson";
    std::optional<PageList> notes = readPaddedLesson(text);
    if (!notes) return unexpected(refused);
    for (PagePtr& note : *notes) {
        std::shared_ptr<ItemList> items;
        for (size_t i = 0; i < note->items->size(); ++i) {
            const ItemPtr& item = (*note->items)[i];
            if (item->kind != ItemKind::image || !item->src) continue;
            std::optional<std::string> src = checkedSource(*item->src);
            if (!src) return unexpected(refused);
            if (*src == *item->src) continue;
            if (!items) items = std::make_shared<ItemList>(*note->items);
            auto copy = std::make_shared<Item>(*item);
            copy->src = std::move(*src);
            (*items)[i] = std::move(copy);
        }
        if (!items) continue;
        auto copy = std::make_shared<Page>(*note);
        copy->items = std::move(items);
        note = std::move(copy);
    }
    return std::move(*notes);
}

Expected<PageList, std::string> lessonFromFile(const QString& path) {
    const std::string name = displayName(path);
    const QFileInfo info(path);
    // Opening a pipe would wait for a writer.
    if (!info.isFile()) return unexpected(name + " is not a file");
    if (static_cast<std::size_t>(std::max<qint64>(info.size(), 0)) > lessonMostBytes)
        return unexpected(name + " is too large for a lesson: at most " + std::to_string(lessonMostBytes >> 20) + " MB");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return unexpected(name + " cannot be read: " + file.errorString().toStdString());
    std::string text;
    // Read where it lies, with the JSON parser's room behind it; no more than a lesson may hold,
    // however much the file grew since it was looked at.
    const auto expected = static_cast<std::size_t>(std::max<qint64>(info.size(), 0));
    text.reserve(std::min(expected, lessonMostBytes) + 1 + kParserPadding);
    text.resize(std::min(expected, lessonMostBytes) + 1);
    std::size_t done = 0;
    for (;;) {
        if (done == text.size()) {
            if (text.size() > lessonMostBytes) break;
            text.resize(std::min(text.size() + 65536, lessonMostBytes + 1));
        }
        const qint64 n = file.read(text.data() + done, static_cast<qint64>(text.size() - done));
        if (n < 0) return unexpected(name + " cannot be read: " + file.errorString().toStdString());
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done > lessonMostBytes)
        return unexpected(name + " is too large for a lesson: at most " + std::to_string(lessonMostBytes >> 20) + " MB");
    text.resize(done);
    if (text.capacity() - text.size() < kParserPadding) text.reserve(text.size() + kParserPadding);
    return lessonFromText(text, name);
}

}  // namespace quorvel
