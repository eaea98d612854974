// Decoded pictures of image items, by source text, kept for the whole run; decoding happens off the UI thread.
#pragma once

#include <QImage>
#include <QThreadPool>

#include <chrono>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorvel {

/// One source's picture; `finished` once decoding ended (a failed decode leaves `image` null).
struct CachedImage {
    QImage image;
    /// Halves of `image`, each half the size of the one before, while its longer side exceeds
    /// 512 px (decoded in the background only): a large picture shown small is drawn from the
    /// nearest one, which spares the frame a smooth scaling of every pixel of the whole.
    std::vector<QImage> smaller;
    bool finished = false;

    /// The smallest of the picture's sizes that still covers `width` × `height` device pixels.
    [[nodiscard]] const QImage& forDeviceSize(double width, double height) const;
    /// Bytes of all its sizes.
    [[nodiscard]] qsizetype bytes() const;
};

/// Where painting finds the decoded picture of an image item's source.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    [[nodiscard]] virtual const CachedImage& imageFor(const std::string& source) = 0;
};

/// `image`'s halves down to a longer side of 512 px, each scaled smoothly from the one before.
[[nodiscard]] std::vector<QImage> halvedSizes(const QImage& image);

///   ImageCache images;
///   images.setOnImageLoaded([&] { board.requestRedraw(); });
///   const CachedImage& picture = images.imageFor(item.src);
///
/// A cache that decodes in the background is created and used on the UI thread. One that decodes
/// in place belongs to whichever single thread uses it (an export on a worker, the tool).
///
/// Decoded pictures beyond `budgetBytes` are let go, least recently asked for first (a PDF's pages
/// are 14 MB each once decoded); one asked for in the last second stays, so what is on screen is
/// never decoded over and over. A picture let go is decoded again when next asked for.
class ImageCache final : public ImageSource {
public:
    enum class Decoding { inBackground, inPlace };
    static constexpr qsizetype defaultBudget = qsizetype{512} << 20;
    explicit ImageCache(Decoding decoding = Decoding::inBackground, qsizetype budgetBytes = defaultBudget);
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    /// The entry for `source`; the first request starts decoding it.
    [[nodiscard]] const CachedImage& imageFor(const std::string& source) override;
    /// Called on the UI thread whenever a picture finished decoding (successfully).
    void setOnImageLoaded(std::function<void()> hook);
    /// True while any picture is still being decoded.
    [[nodiscard]] bool busy() const { return pending_ > 0; }
    /// Bytes of the decoded pictures kept.
    [[nodiscard]] qsizetype keptBytes() const { return kept_; }
    [[nodiscard]] size_t entryCount() const { return entries_.size(); }

private:
    struct Entry {
        std::unique_ptr<CachedImage> image;
        std::chrono::steady_clock::time_point lastAsked;
    };
    /// Lets go of the least recently asked for pictures until the kept ones fit the budget; never
    /// `keep`, nor one still decoding.
    void trim(const CachedImage* keep);

    Decoding decoding_;
    qsizetype budget_;
    qsizetype kept_ = 0;
    std::unordered_map<std::string, Entry> entries_;
    std::function<void()> onImageLoaded_;
    std::shared_ptr<bool> alive_;
    int pending_ = 0;
    // Its own threads: decoding pictures never queues behind, or holds up, anyone else's work.
    QThreadPool decoders_;
};

/// Decodes a `data:` address (base64 or percent-encoded); null on failure and for any other source.
[[nodiscard]] QImage decodeImageSource(const std::string& source);

}  // namespace quorvel
