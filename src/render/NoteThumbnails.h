// Small pictures of whole notes, painted on worker threads from the notes' immutable values and kept by note identity.
#pragma once

#include "core/geom/ViewState.h"
#include "core/model/Document.h"

#include <QImage>
#include <QSize>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QObject;
class QTimer;

namespace quorvel {

class ImageSource;

/// The world area a thumbnail shows: the note's items with a margin, at least a screen's worth
/// (1280 × 720, so a lone dot is not blown up), widened to the picture's shape; an empty note
/// shows where a new note's view starts.
[[nodiscard]] ViewState thumbnailView(const ItemList& items, QSize pixels);

/// Paints one note's thumbnail, in the calling thread (pictures come from `images`).
[[nodiscard]] QImage paintThumbnail(const Page& note, Theme theme, QSize pixels, ImageSource& images);

///   NoteThumbnails thumbnails(images);
///   thumbnails.setOnReady([&](const Page* note) { tileOf(note).update(); });
///   if (const QImage* picture = thumbnails.thumbnail(note, theme, size)) painter.drawImage(r, *picture);
///
/// Used on the UI thread. A note value is painted once per theme and size; an edited note is a
/// new value and is painted afresh. A thumbnail not yet painted answers null and is queued; it
/// arrives through the ready hook, in the order asked for. One painted while some of its pictures
/// were still being decoded is painted again once they are (its first picture shows meanwhile).
class NoteThumbnails {
public:
    explicit NoteThumbnails(ImageSource& images);
    ~NoteThumbnails();
    NoteThumbnails(const NoteThumbnails&) = delete;
    NoteThumbnails& operator=(const NoteThumbnails&) = delete;

    /// Called on the UI thread each time a thumbnail arrived, with the note value it shows.
    void setOnReady(std::function<void(const Page*)> onReady) { onReady_ = std::move(onReady); }
    [[nodiscard]] const QImage* thumbnail(const PagePtr& note, Theme theme, QSize pixels);
    /// Lets go of every thumbnail of a note value not in `notes` (and of its painting, if queued).
    void keepOnly(const PageList& notes);
    /// Thumbnails asked for and not yet arrived.
    [[nodiscard]] size_t painting() const { return painting_; }
    [[nodiscard]] size_t kept() const { return entries_.size(); }

private:
    struct Entry {
        std::weak_ptr<const Page> note;
        Theme theme = Theme::light;
        QSize pixels;
        QImage image;
        /// Which request the image in flight answers; an older answer is dropped.
        unsigned request = 0;
        bool ready = false;
        /// Sources of its pictures that were still being decoded when it was painted.
        std::vector<std::string> awaiting;
    };
    void paint(const PagePtr& note, Entry& entry);
    void arrived(const Page* key, unsigned request, QImage image);
    /// Paints again the thumbnails whose pictures have been decoded since.
    void checkPictures();

    ImageSource& images_;
    std::unordered_map<const Page*, Entry> entries_;
    std::function<void(const Page*)> onReady_;
    unsigned nextRequest_ = 1;
    size_t painting_ = 0;
    QObject* context_;
    QTimer* pictureCheck_;
    // Its own threads, below the UI's priority: thumbnails never hold up the board's tiles or frames.
    QThreadPool pool_;
};

}  // namespace quorvel
