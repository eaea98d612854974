// Thumbnails of notes.
#include "render/NoteThumbnails.h"

#include "core/geom/ItemGeometry.h"
#include "render/Colour.h"
#include "render/FrameComposer.h"
#include "render/ImageCache.h"
#include "render/ImageSnapshot.h"
#include "render/TileWorkers.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace quorvel {
namespace {

constexpr double kMargin = 48;
constexpr double kLeastWidth = 1280;
constexpr double kLeastHeight = 720;
constexpr int kPictureCheckMs = 250;

}  // namespace

ViewState thumbnailView(const ItemList& items, QSize pixels) {
    BoundsCache bounds;
    const std::optional<Bounds> area = listBounds(items, bounds);
    double left = 0, top = 0, width = kLeastWidth, height = kLeastHeight;
    if (area && std::isfinite(area->minX) && std::isfinite(area->maxX) && std::isfinite(area->minY) && std::isfinite(area->maxY)) {
        left = area->minX - kMargin;
        top = area->minY - kMargin;
        width = area->maxX - area->minX + 2 * kMargin;
        height = area->maxY - area->minY + 2 * kMargin;
        // Content within a new note's first screen is shown as that screen, as the teacher saw it.
        if (area->minX >= 0 && area->minY >= 0 && area->maxX <= kLeastWidth && area->maxY <= kLeastHeight) {
            left = 0;
            top = 0;
            width = kLeastWidth;
            height = kLeastHeight;
        }
    }
    const double cx = left + width / 2;
    const double cy = top + height / 2;
    width = std::max(width, kLeastWidth);
    height = std::max(height, kLeastHeight);
    const double shape = pixels.height() > 0 ? double(pixels.width()) / pixels.height() : 16.0 / 9;
    if (width / height < shape) width = height * shape;
    else height = width / shape;
    const double zoom = pixels.width() > 0 ? pixels.width() / width : 1;
    return {cx - width / 2, cy - height / 2, zoom};
}

namespace {

/// A pen-like or erase stroke at thumbnail size: the line through its samples at its drawn
/// width. Its outline's swell and taper are below a pixel there, and building the outline of
/// every stroke of a lesson is most of what painting it whole would cost.
void paintSmallStroke(QPainter& painter, const Item& item, Theme theme, double zoom) {
    const std::vector<Sample>& samples = *item.points;
    const bool erases = kindTraits(item.kind).erases;
    const double width = drawnWidth(item);
    QColor colour = erases ? QColor(Qt::black) : itemColour(item, theme);
    if (!erases && item.kind == ItemKind::highlighter) colour.setAlphaF(static_cast<float>(colour.alphaF() * kHighlighterOpacity));
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (width * zoom < 1) {
        // Thinner than a pixel: a pixel-wide line, as faint as the stroke would be.
        if (!erases) colour.setAlphaF(static_cast<float>(colour.alphaF() * width * zoom));
        pen = QPen(colour, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setCosmetic(true);
    }
    painter.setCompositionMode(erases ? QPainter::CompositionMode_DestinationOut : QPainter::CompositionMode_SourceOver);
    if (samples.size() == 1) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        const double r = std::max(width, 1 / zoom) / 2;
        painter.drawEllipse(QPointF(samples[0].x, samples[0].y), r, r);
        painter.setBrush(Qt::NoBrush);
    } else {
        QPolygonF line;
        line.reserve(static_cast<qsizetype>(samples.size()));
        for (const Sample& s : samples) line << QPointF(s.x, s.y);
        painter.setPen(pen);
        painter.drawPolyline(line);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace

QImage paintThumbnail(const Page& note, Theme theme, QSize pixels, ImageSource& images) {
    QImage picture(pixels, QImage::Format_RGB32);
    QImage ink(pixels, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull() || ink.isNull()) return {};
    FrameInput input;
    input.items = note.items.get();
    input.theme = theme;
    input.background = note.background;
    input.view = thumbnailView(*note.items, pixels);
    input.width = pixels.width();
    input.height = pixels.height();
    input.dpr = 1;
    const QRect all(QPoint(0, 0), pixels);
    paintBaseLayer(picture, input, LayerItems::Committed, images, all);
    // Ink and erase strokes on a layer of their own, so an eraser cuts ink but never the
    // background or pictures; labels are left out, too small to read.
    ink.fill(Qt::transparent);
    {
        QPainter painter(&ink);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setTransform(worldTransform(input.view, 1));
        RenderCaches caches;
        caches.keepInkPaths = false;  // each item is painted once here
        const double zoom = input.view.zoom;
        const double right = input.view.x + pixels.width() / zoom, bottom = input.view.y + pixels.height() / zoom;
        for (const ItemPtr& item : *note.items) {
            const ItemKindRow& kind = kindTraits(item->kind);
            if (kind.layer != Layer::ink) continue;
            const Bounds b = computeItemBounds(*item);
            if (b.maxX < input.view.x || b.minX > right || b.maxY < input.view.y || b.minY > bottom) continue;
            if (kind.drawn == Drawn::samples && item->points && !item->points->empty())
                paintSmallStroke(painter, *item, theme, zoom);
            else if (kind.drawn != Drawn::samples)
                paintItem(painter, item, theme, false, caches, images);
        }
    }
    QPainter(&picture).drawImage(0, 0, ink);
    return picture;
}

NoteThumbnails::NoteThumbnails(ImageSource& images) : images_(images), context_(new QObject), pictureCheck_(new QTimer(context_)) {
    pool_.setMaxThreadCount(std::max(2, QThreadPool::globalInstance()->maxThreadCount() - 1));
    pool_.setExpiryTimeout(5000);
    pictureCheck_->setInterval(kPictureCheckMs);
    QObject::connect(pictureCheck_, &QTimer::timeout, context_, [this] { checkPictures(); });
}

NoteThumbnails::~NoteThumbnails() {
    pool_.clear();
    pool_.waitForDone();
    delete context_;  // drops answers posted but not yet taken
}

const QImage* NoteThumbnails::thumbnail(const PagePtr& note, Theme theme, QSize pixels) {
    if (!note || pixels.isEmpty()) return nullptr;
    Entry& entry = entries_[note.get()];
    // The same address may hold a new note once the old value went away.
    const bool same = entry.note.lock() == note && entry.theme == theme && entry.pixels == pixels;
    if (same && entry.ready) return &entry.image;
    if (same && entry.request != 0) return nullptr;
    if (entry.request != 0 && !entry.ready) --painting_;
    entry = Entry{note, theme, pixels, {}, 0, false, {}};
    ++painting_;
    paint(note, entry);
    return nullptr;
}

void NoteThumbnails::paint(const PagePtr& note, Entry& entry) {
    entry.request = nextRequest_++;
    auto pictures = std::make_shared<ImageSnapshot>(*note->items, images_);
    entry.awaiting = pictures->unfinished();
    const Page* key = note.get();
    const unsigned request = entry.request;
    const Theme theme = entry.theme;
    const QSize pixels = entry.pixels;
    QObject* context = context_;
    pool_.start([this, note, theme, pixels, pictures, key, request, context] {
        static thread_local bool lowered = [] {
            yieldToTheUi();
            return true;
        }();
        (void)lowered;
        QImage image = paintThumbnail(*note, theme, pixels, *pictures);
        QMetaObject::invokeMethod(
            context, [this, key, request, image = std::move(image)]() mutable { arrived(key, request, std::move(image)); },
            Qt::QueuedConnection);
    });
}

void NoteThumbnails::arrived(const Page* key, unsigned request, QImage image) {
    const auto found = entries_.find(key);
    if (found == entries_.end() || found->second.request != request) return;
    Entry& entry = found->second;
    entry.image = std::move(image);
    if (!entry.ready) --painting_;
    entry.ready = true;
    if (!entry.awaiting.empty() && !pictureCheck_->isActive()) pictureCheck_->start();
    if (onReady_) onReady_(key);
}

void NoteThumbnails::checkPictures() {
    bool waiting = false;
    for (auto& [key, entry] : entries_) {
        if (entry.awaiting.empty()) continue;
        const PagePtr note = entry.note.lock();
        if (!note || !entry.ready) {
            waiting = waiting || (note && !entry.ready);
            continue;
        }
        const bool decoded = std::all_of(entry.awaiting.begin(), entry.awaiting.end(),
                                         [&](const std::string& source) { return images_.imageFor(source).finished; });
        if (decoded) paint(note, entry);  // the picture shown stays until the new one comes
        waiting = true;
    }
    if (!waiting) pictureCheck_->stop();
}

void NoteThumbnails::keepOnly(const PageList& notes) {
    std::unordered_set<const Page*> wanted;
    for (const PagePtr& note : notes) wanted.insert(note.get());
    for (auto it = entries_.begin(); it != entries_.end();) {
        const bool keep = wanted.contains(it->first) && !it->second.note.expired();
        if (keep) {
            ++it;
            continue;
        }
        if (!it->second.ready) --painting_;
        it = entries_.erase(it);
    }
}

}  // namespace quorvel
