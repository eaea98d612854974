// Decoded pictures of image items, by source text, kept for the whole run; decoding happens off the UI thread.
#pragma once

#include <QImage>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace quorvel {

/// One source's picture; `finished` once decoding ended (a failed decode leaves `image` null).
struct CachedImage {
    QImage image;
    bool finished = false;
};

///   ImageCache images;
///   images.setOnImageLoaded([&] { board.requestRedraw(); });
///   const CachedImage& picture = images.imageFor(item.src);
///
/// A cache that decodes in the background is created and used on the UI thread. One that decodes
/// in place belongs to whichever single thread uses it (an export on a worker, the tool).
class ImageCache {
public:
    enum class Decoding { inBackground, inPlace };
    explicit ImageCache(Decoding decoding = Decoding::inBackground);
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    /// The entry for `source`; the first request starts decoding it.
    [[nodiscard]] const CachedImage& imageFor(const std::string& source);
    /// Called on the UI thread whenever a picture finished decoding (successfully).
    void setOnImageLoaded(std::function<void()> hook);
    /// True while any picture is still being decoded.
    [[nodiscard]] bool busy() const { return pending_ > 0; }

private:
    Decoding decoding_;
    std::unordered_map<std::string, std::unique_ptr<CachedImage>> entries_;
    std::function<void()> onImageLoaded_;
    std::shared_ptr<bool> alive_;
    int pending_ = 0;
    // Its own threads: decoding pictures never queues behind, or holds up, anyone else's work.
    QThreadPool decoders_;
};

/// Decodes a `data:` address (base64 or percent-encoded); null on failure and for any other source.
[[nodiscard]] QImage decodeImageSource(const std::string& source);

}  // namespace quorvel
