// Decoded pictures of image items, by source text.
#include "render/ImageCache.h"

#include "picture/OutsidePicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QMetaObject>
#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>

namespace quorvel {

QImage decodeImageSource(const std::string& source) {
    QByteArray bytes;
    if (source.starts_with("data:")) {
        const auto comma = source.find(',');
        if (comma == std::string::npos) return {};
        const std::string_view header(source.data() + 5, comma - 5);
        const QByteArray payload = QByteArray::fromRawData(source.data() + comma + 1, static_cast<qsizetype>(source.size() - comma - 1));
        if (header.ends_with(";base64")) {
            auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) return {};
            bytes = *decoded;
        } else {
            bytes = QByteArray::fromPercentEncoding(payload);
        }
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        OutsidePicture picture(buffer);
        picture.reader().setAutoTransform(true);
        return picture.reader().read();
    }
    // A document names its pictures by value. Any other address would let a board read files of
    // the machine it is opened on into itself and its exports, or wait forever on a pipe.
    return {};
}

std::vector<QImage> halvedSizes(const QImage& image) {
    std::vector<QImage> out;
    const QImage* from = &image;
    while (std::max(from->width(), from->height()) > 512 && from->width() >= 2 && from->height() >= 2) {
        out.push_back(from->scaled(from->width() / 2, from->height() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        from = &out.back();
    }
    return out;
}

const QImage& CachedImage::forDeviceSize(double width, double height) const {
    for (auto it = smaller.rbegin(); it != smaller.rend(); ++it)
        if (it->width() >= width && it->height() >= height) return *it;
    return image;
}

qsizetype CachedImage::bytes() const {
    qsizetype sum = image.sizeInBytes();
    for (const QImage& s : smaller) sum += s.sizeInBytes();
    return sum;
}

ImageCache::ImageCache(Decoding decoding, qsizetype budgetBytes)
    : decoding_(decoding), budget_(budgetBytes), alive_(std::make_shared<bool>(true)) {
    decoders_.setMaxThreadCount(2);
}

ImageCache::~ImageCache() {
    *alive_ = false;
    decoders_.waitForDone();
}

void ImageCache::setOnImageLoaded(std::function<void()> hook) { onImageLoaded_ = std::move(hook); }

const CachedImage& ImageCache::imageFor(const std::string& source) {
    const auto now = std::chrono::steady_clock::now();
    auto found = entries_.find(source);
    if (found != entries_.end()) {
        found->second.lastAsked = now;
        return *found->second.image;
    }
    Entry& entry = entries_[source];
    entry.image = std::make_unique<CachedImage>();
    entry.lastAsked = now;
    CachedImage* target = entry.image.get();
    if (decoding_ == Decoding::inPlace) {
        target->image = decodeImageSource(source);
        target->finished = true;
        kept_ += target->image.sizeInBytes();
        trim(target);
        return *target;
    }
    ++pending_;
    // The answer is posted to the application, which outlives this cache; whether the cache still
    // exists is asked on the UI thread.
    QObject* application = QCoreApplication::instance();
    decoders_.start([source, target, application, alive = alive_, this] {
        QImage image = decodeImageSource(source);
        std::vector<QImage> smaller = halvedSizes(image);
        QMetaObject::invokeMethod(application, [image = std::move(image), smaller = std::move(smaller), target, alive, this]() mutable {
            if (!*alive) return;
            target->image = std::move(image);
            target->smaller = std::move(smaller);
            target->finished = true;
            --pending_;
            kept_ += target->bytes();
            trim(target);
            if (!target->image.isNull() && target->image.width() > 0 && onImageLoaded_) onImageLoaded_();
        }, Qt::QueuedConnection);
    });
    return *target;
}

void ImageCache::trim(const CachedImage* keep) {
    // In place, a picture is painted as soon as it is asked for, so any other may go; in the
    // background one asked for lately is probably on screen.
    const auto recent = std::chrono::steady_clock::now() - std::chrono::seconds(decoding_ == Decoding::inPlace ? 0 : 1);
    while (kept_ > budget_) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            const CachedImage& image = *it->second.image;
            if (&image == keep || !image.finished || image.image.isNull() || it->second.lastAsked > recent) continue;
            if (oldest == entries_.end() || it->second.lastAsked < oldest->second.lastAsked) oldest = it;
        }
        if (oldest == entries_.end()) return;
        kept_ -= oldest->second.image->bytes();
        entries_.erase(oldest);
    }
}

}  // namespace quorvel
