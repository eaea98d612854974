// Decoded pictures of image items, by source text.
#include "render/ImageCache.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QMetaObject>
#include <QCoreApplication>
#include <QThreadPool>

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
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        return reader.read();
    }
    // A document names its pictures by value. Any other address would let a board read files of
    // the machine it is opened on into itself and its exports, or wait forever on a pipe.
    return {};
}

ImageCache::ImageCache(Decoding decoding) : decoding_(decoding), alive_(std::make_shared<bool>(true)) {
    decoders_.setMaxThreadCount(2);
}

ImageCache::~ImageCache() {
    *alive_ = false;
    decoders_.waitForDone();
}

void ImageCache::setOnImageLoaded(std::function<void()> hook) { onImageLoaded_ = std::move(hook); }

const CachedImage& ImageCache::imageFor(const std::string& source) {
    auto found = entries_.find(source);
    if (found != entries_.end()) return *found->second;
    auto& entry = entries_[source];
    entry = std::make_unique<CachedImage>();
    CachedImage* target = entry.get();
    if (decoding_ == Decoding::inPlace) {
        target->image = decodeImageSource(source);
        target->finished = true;
        return *target;
    }
    ++pending_;
    // The answer is posted to the application, which outlives this cache; whether the cache still
    // exists is asked on the UI thread.
    QObject* application = QCoreApplication::instance();
    decoders_.start([source, target, application, alive = alive_, this] {
        QImage image = decodeImageSource(source);
        QMetaObject::invokeMethod(application, [image = std::move(image), target, alive, this]() mutable {
            if (!*alive) return;
            target->image = std::move(image);
            target->finished = true;
            --pending_;
            if (!target->image.isNull() && target->image.width() > 0 && onImageLoaded_) onImageLoaded_();
        }, Qt::QueuedConnection);
    });
    return *target;
}

}  // namespace quorvel
