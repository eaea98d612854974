// The board surface: Qt input turned into board events, frames composed from kept layers.
#include "app/board/BoardView.h"

#include "render/Colour.h"
#include "render/FrameComposer.h"
#include "render/ImageCache.h"
#include "render/PanelPalette.h"
#include "core/model/Theme.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QPainterPath>
#include <QScreen>
#include <QTabletEvent>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>

#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace quorvel {
namespace {

constexpr int kMousePointer = 1;
constexpr int kPenPointer = 2;
constexpr int kTouchPointerBase = 1000;
// Labels and arrowheads reach this far beyond an item's bounds (world units).
constexpr double kOverhang = 80;
// Samples after which the start of a live stroke no longer changes.
constexpr size_t kSettledSamples = 16;

/// "Reset zoom": shows the zoom and puts the note back at (0, 0, 1).
class ZoomChip final : public QAbstractButton {
public:
    explicit ZoomChip(QWidget* parent) : QAbstractButton(parent) {
        setToolTip("Reset zoom");
        setAccessibleName("Reset zoom");
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        QFont f = font();
        f.setPixelSize(15);
        f.setWeight(QFont::DemiBold);
        f.setStyleHint(QFont::SansSerif);
        setFont(f);
    }
    void setTheme(Theme theme) {
        const PanelPalette* next = &panelPalette(theme);
        if (next == palette_) return;  // asked at every frame
        palette_ = next;
        update();
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 32, 40}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(palette_->border, 1));
        p.setBrush(palette_->panel);
        p.drawRoundedRect(r, 20, 20);
        p.setPen(palette_->text);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    const PanelPalette* palette_ = &panelPalette(Theme::light);
};

/// "Now drag the second arm — from anywhere": lets every touch through to the board.
class AngleHint final : public QWidget {
public:
    explicit AngleHint(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(text);
        QFont f = font();
        f.setPixelSize(15);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        resize(fontMetrics().horizontalAdvance(text) + 36, fontMetrics().height() + 20);
    }
    void setTheme(Theme theme) {
        const PanelPalette* next = &panelPalette(theme);
        if (next == palette_) return;  // asked at every frame
        palette_ = next;
        update();
    }
    static constexpr const char* text = "Now drag the second arm — from anywhere";

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette_->active);
        p.drawRoundedRect(QRectF(rect()), 20, 20);
        p.setPen(palette_->activeText);
        p.drawText(rect(), Qt::AlignCenter, QString::fromUtf8(text));
    }

private:
    const PanelPalette* palette_ = &panelPalette(Theme::light);
};

int buttonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return 0;
    case Qt::MiddleButton: return 1;
    case Qt::RightButton: return 2;
    default: return 3;
    }
}

/// What the composed layers depend on besides live items: what they show, and the view they show
/// it at (a pan or pinch changes only the view).
struct LayerKey {
    struct Content {
        // Held, not just pointed at: a freed list's address can come back as a new list.
        ItemListPtr items;
        Background background = Background::plain;
        Theme theme = Theme::light;
        QSize pixels;
        double dpr = 1;
        bool show = false;
        std::string unit;
        std::unordered_set<std::string> hidden;
        int imageGeneration = 0;
        bool operator==(const Content&) const = default;
    };
    Content content;
    ViewState view;
    bool operator==(const LayerKey&) const = default;
};

void copyRect(QImage& to, const QImage& from, const QRect& r) {
    QPainter p(&to);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(r.topLeft(), from, r);
}

void clearRect(QImage& image, const QRect& r) {
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(r, Qt::transparent);
}

/// Moves every pixel by (dx, dy), each less than the image's size; what comes into view is left
/// as it was, for the caller to paint.
void scrollPixels(QImage& image, int dx, int dy) {
    constexpr int bytes = 4;  // the layers are 32-bit
    const qsizetype stride = image.bytesPerLine();
    const int rows = image.height() - std::abs(dy);
    const size_t count = static_cast<size_t>(image.width() - std::abs(dx)) * bytes;
    uchar* bits = image.bits();
    auto move = [&](int from, int to) {
        std::memmove(bits + to * stride + std::max(0, dx) * bytes, bits + from * stride + std::max(0, -dx) * bytes, count);
    };
    if (dy > 0) {
        for (int y = rows - 1; y >= 0; --y) move(y, y + dy);
    } else {
        for (int y = 0; y < rows; ++y) move(y - dy, y);
    }
}

}  // namespace

struct BoardView::State {
    State(BoardView& view, ImageCache& cache)
        : owner(view), images(cache), interaction(caches.bounds, {}), chip(new ZoomChip(&view)), hint(new AngleHint(&view)) {}

    BoardView& owner;
    ImageCache& images;
    RenderCaches caches;
    BoardInteraction interaction;
    std::function<void(const ItemsChange&)> onCommit;
    std::function<void()> onPointerStart;
    ViewportReport* viewportSlot = nullptr;

    // Size record: logical size and device pixel ratio.
    double w = 0, h = 0, dpr = 1;

    // Kept layers of committed items, and the composed frame.
    LayerKey key;
    bool layersValid = false;
    QImage base, ink, labels, scratchInk, scratchLabels, frame;
    bool labelled = false;
    int imageGeneration = 0;

    // What the last frame drew of live items, in device pixels, to repaint where they were.
    struct LiveTrace {
        QRect whole;
        size_t samples = 0;
    };
    std::unordered_map<const Item*, LiveTrace> traces;
    // Touch points down on the board, where each was last: a cancel may come without its points.
    std::unordered_map<int, QPointF> touches;
    QRect overlayDamage;

    bool redrawPending = false;
    QElapsedTimer sinceFrame;  // since the last frame was drawn
    int framesDrawn = 0;
    int layerRebuilds = 0;
    int partialRepaints = 0;
    // Paints the layers afresh once a pan that left them off the view by a fraction, or a pinch
    // shown from the picture it started with, has rested.
    QTimer* settle;
    // The frame as the pinch began; scaled and moved while the fingers zoom.
    QImage pinchPicture;
    ZoomChip* chip;
    AngleHint* hint;

    // Which mouse button holds the mouse pointer, if any.
    std::optional<Qt::MouseButton> mouseButton;

    FrameInput frameInput() {
        const BoardInputs& in = interaction.inputs();
        FrameInput input;
        input.items = in.page ? in.page->items.get() : nullptr;
        input.live = interaction.liveItems();
        input.hidden = interaction.hiddenIds();
        input.theme = in.theme;
        input.background = in.page ? in.page->background : Background::plain;
        input.view = interaction.pageView();
        input.width = w;
        input.height = h;
        input.dpr = dpr;
        input.measure = in.measure;
        return input;
    }

    /// The surface in device pixels.
    QSize pixelSize() const { return {static_cast<int>(std::floor(w * dpr + 0.5)), static_cast<int>(std::floor(h * dpr + 0.5))}; }

    QRect toDevice(const Bounds& b, const ViewState& v, double grow) const {
        const double k = v.zoom * dpr;
        const double x0 = (b.minX - grow - v.x) * k, y0 = (b.minY - grow - v.y) * k;
        const double x1 = (b.maxX + grow - v.x) * k, y1 = (b.maxY + grow - v.y) * k;
        return QRect(QPoint(int(std::floor(x0)) - 2, int(std::floor(y0)) - 2), QPoint(int(std::ceil(x1)) + 2, int(std::ceil(y1)) + 2));
    }

    /// Where live items changed since the last frame.
    QRect liveDamage(const FrameInput& input) {
        QRect damage;
        std::unordered_map<const Item*, LiveTrace> next;
        for (const auto& item : input.live) {
            const Bounds whole = computeItemBounds(*item);
            const bool stroke = (isPenLike(*item) || item->kind == ItemKind::erase) && item->points && !item->points->empty();
            LiveTrace trace{toDevice(whole, input.view, stroke ? 0 : kOverhang), stroke ? item->points->size() : 0};
            auto old = traces.find(item.get());
            if (old != traces.end() && stroke && old->second.samples >= kSettledSamples && old->second.samples <= trace.samples) {
                // A growing stroke changes only near its end once its start has settled (the
                // simulated pressure is seeded from the first ten samples): the outline before
                // the last few samples stays as it was drawn.
                const auto& pts = *item->points;
                const size_t from = old->second.samples > 4 ? old->second.samples - 4 : 0;
                Bounds tail{pts[from].x, pts[from].y, pts[from].x, pts[from].y};
                for (size_t i = from; i < pts.size(); ++i) {
                    tail.minX = std::min(tail.minX, pts[i].x);
                    tail.minY = std::min(tail.minY, pts[i].y);
                    tail.maxX = std::max(tail.maxX, pts[i].x);
                    tail.maxY = std::max(tail.maxY, pts[i].y);
                }
                damage |= toDevice(tail, input.view, drawnWidth(*item) * 1.5 + 1);
            } else {
                damage |= trace.whole;
                if (old != traces.end()) damage |= old->second.whole;
            }
            next[item.get()] = trace;
        }
        for (const auto& [item, trace] : traces)
            if (!next.contains(item)) damage |= trace.whole;  // ended without a commit: wipe it
        traces = std::move(next);
        return damage;
    }

    void rebuildLayers(const FrameInput& input, const QSize& pixels) {
        auto fresh = [&](QImage& image) {
            if (image.size() != pixels) image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        };
        fresh(base);
        fresh(ink);
        fresh(labels);
        fresh(scratchInk);
        fresh(scratchLabels);
        fresh(frame);
        ++layerRebuilds;
        labelled = false;
        paintCommitted(input, QRect(QPoint(0, 0), pixels));
        traces.clear();
    }

    /// The kept layers inside `r` painted afresh with the committed items.
    void paintCommitted(const FrameInput& input, const QRect& r) {
        paintBaseLayer(base, input, LayerItems::Committed, images, r);
        clearRect(ink, r);
        paintInkLayer(ink, input, LayerItems::Committed, caches, images, r);
        clearRect(labels, r);
        labelled = paintLabelLayer(labels, input, LayerItems::Committed, false, caches, images, r) || labelled;
    }

    /// When only the note's items changed (a stroke ended, an undo, a delete, a move, an erase),
    /// the device area the changed items cover, where the kept layers can be painted afresh with
    /// the same pixels as whole layers. Nothing when anything else changed, when items kept their
    /// place but not their order, or when the area is so large that painting afresh costs as much.
    struct ItemsChangeArea {
        QRegion area;
        /// Set when items were only appended (no pictures among them): the layers can go on being
        /// painted from this index, as a whole frame paints them one after another.
        std::optional<size_t> appendedFrom;
    };
    std::optional<ItemsChangeArea> changedArea(const LayerKey& next, const QRect& all) {
        if (!(next.view == key.view)) return std::nullopt;
        LayerKey::Content rest = next.content;
        rest.items = key.content.items;
        if (!(rest == key.content)) return std::nullopt;
        const ItemList& was = *key.content.items;
        const ItemList& is = *next.content.items;
        std::unordered_set<const Item*> before, after;
        before.reserve(was.size());
        after.reserve(is.size());
        for (const auto& item : was) before.insert(item.get());
        for (const auto& item : is) after.insert(item.get());
        QRegion area;
        double covered = 0;
        const double most = 0.5 * all.width() * all.height();
        auto add = [&](const ItemPtr& item) {
            // Strokes, erase strokes and pictures paint only within their bounds; shapes' labels reach beyond.
            const bool bare = isPenLike(*item) || item->kind == ItemKind::erase || item->kind == ItemKind::image;
            const QRect r = toDevice(caches.bounds.itemBounds(item), next.view, bare ? 0 : kOverhang) & all;
            if (r.isEmpty()) return true;
            area += r;
            covered += double(r.width()) * r.height();
            return covered <= 4 * most;  // overlaps counted more than once: the true area is asked at the end
        };
        // The items both lists hold must stand in the same order: an erase stroke cuts only what
        // lies before it.
        size_t j = 0;
        for (const auto& item : was) {
            if (!after.contains(item.get())) {
                if (!add(item)) return std::nullopt;
                continue;
            }
            while (j < is.size() && !before.contains(is[j].get())) {
                if (!add(is[j])) return std::nullopt;
                ++j;
            }
            if (j == is.size() || is[j] != item) return std::nullopt;
            ++j;
        }
        for (; j < is.size(); ++j)
            if (!add(is[j])) return std::nullopt;
        double size = 0;
        for (const QRect& r : area) size += double(r.width()) * r.height();
        if (size > most) return std::nullopt;
        ItemsChangeArea change{area, std::nullopt};
        const bool appended = is.size() >= was.size() && std::equal(was.begin(), was.end(), is.begin()) &&
                              std::none_of(is.begin() + static_cast<std::ptrdiff_t>(was.size()), is.end(),
                                           [](const ItemPtr& i) { return i->kind == ItemKind::image; });
        if (appended) change.appendedFrom = was.size();
        return change;
    }

    /// A pan moves the kept layers by whole device pixels and paints only what comes into view,
    /// with the same pixels as layers painted afresh. A pan by a fraction of a pixel (a finger)
    /// leaves the layers up to half a pixel from the view until it rests, when they are painted
    /// afresh. The composed frame moves with them, so only what came into view and where live
    /// items were needs composing again. Sets `next.view` to the view the layers now show; the
    /// answer is the frame's area to compose, or nothing when the layers must be rebuilt.
    std::optional<QRegion> scrollLayers(const FrameInput& input, LayerKey& next) {
        if (!(next.content == key.content) || next.view.zoom != key.view.zoom) return std::nullopt;
        const double k = next.view.zoom * dpr;
        const double fx = (key.view.x - next.view.x) * k, fy = (key.view.y - next.view.y) * k;
        const double rx = std::round(fx), ry = std::round(fy);
        const int dx = static_cast<int>(rx), dy = static_cast<int>(ry);
        const int width = next.content.pixels.width(), height = next.content.pixels.height();
        if (std::abs(dx) * 2 > width || std::abs(dy) * 2 > height) return std::nullopt;  // as cheap to paint afresh
        const bool whole = std::abs(fx - rx) <= 1e-6 && std::abs(fy - ry) <= 1e-6;
        if (!whole) next.view = {key.view.x - dx / k, key.view.y - dy / k, key.view.zoom};
        FrameInput at = input;
        at.view = next.view;
        QRegion exposed;
        if (dx > 0) exposed += QRect(0, 0, dx, height);
        if (dx < 0) exposed += QRect(width + dx, 0, -dx, height);
        if (dy > 0) exposed += QRect(0, 0, width, dy);
        if (dy < 0) exposed += QRect(0, height + dy, width, -dy);
        // Items are culled against the view: one that crossed its edge, or the edge of the label
        // margin, now paints differently, so its surroundings are painted afresh as well. Strokes
        // paint only within their bounds, so only shapes and their labels reach into the view so.
        const double spanX = w / next.view.zoom, spanY = h / next.view.zoom;
        auto culled = [&](const Bounds& b, const ViewState& v, double margin) {
            return outside(b, v.x - margin, v.y - margin, v.x + spanX + margin, v.y + spanY + margin);
        };
        const QRect all(0, 0, width, height);
        for (const auto& item : *next.content.items) {
            if (item->kind == ItemKind::image || item->kind == ItemKind::erase || isPenLike(*item)) continue;
            const Bounds& b = caches.bounds.itemBounds(item);
            if (culled(b, key.view, 0) != culled(b, next.view, 0) || culled(b, key.view, kOverhang) != culled(b, next.view, kOverhang))
                exposed += toDevice(b, next.view, kOverhang) & all;
        }
        for (QImage* layer : {&base, &ink, &frame}) scrollPixels(*layer, dx, dy);
        if (labelled) scrollPixels(labels, dx, dy);  // otherwise clear, and clear it stays
        for (const QRect& r : exposed) paintCommitted(at, r);
        QRegion compose = exposed;
        for (const auto& [item, trace] : traces) compose += trace.whole.translated(dx, dy) & all;  // live items drawn where they were
        traces.clear();
        return compose;
    }

    /// While fingers pinch, the frame is the picture the pinch began with, scaled and moved to the
    /// view, with live items drawn over it: painting a large note afresh at every step would make
    /// the zoom trail the fingers. The layers are painted afresh once the pinch rests.
    void previewPinch(const FrameInput& input) {
        if (pinchPicture.isNull()) pinchPicture = frame.copy();
        const ViewState& from = key.view;
        const ViewState& to = input.view;
        const double scale = to.zoom / from.zoom;
        frame.fill(parseColour(boardTheme(input.theme).board));
        QPainter p(&frame);
        // Nearest pixels, not smooth filtering: a moving preview, sharp again once the fingers
        // rest, and filtering 8 million pixels took a 4K frame from about 20 ms to 90 ms.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.translate((from.x - to.x) * to.zoom * dpr, (from.y - to.y) * to.zoom * dpr);
        p.scale(scale, scale);
        p.drawImage(0, 0, pinchPicture);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setTransform(worldTransform(to, dpr));
        for (const auto& item : input.live)
            if (item->kind != ItemKind::erase) paintItem(p, item, input.theme, true, caches, images);
        traces.clear();
    }

    /// The frame inside `r`: kept layers, plus the live items, composed exactly as a whole frame.
    void compose(const FrameInput& input, const QRect& r) {
        copyRect(frame, base, r);
        paintBaseLayer(frame, input, LayerItems::Live, images, r);
        copyRect(scratchInk, ink, r);
        paintInkLayer(scratchInk, input, LayerItems::Live, caches, images, r);
        copyRect(scratchLabels, labels, r);
        const bool anyLabel = paintLabelLayer(scratchLabels, input, LayerItems::Live, labelled, caches, images, r);
        if (anyLabel) {
            QPainter p(&scratchInk);
            p.drawImage(r.topLeft(), scratchLabels, r);
        }
        QPainter p(&frame);
        p.drawImage(r.topLeft(), scratchInk, r);
    }

    QRectF selectionRect() {
        auto box = interaction.selectionBox();
        if (!box) return {};
        return QRectF(box->x, box->y, box->w, box->h);
    }

    /// Screen rectangles of the note's images with the hand tool (a moved image where it is now).
    std::vector<QRectF> handledImages() {
        std::vector<QRectF> out;
        const BoardInputs& in = interaction.inputs();
        if (!in.tool.is(ToolKind::hand) || !in.page) return out;
        const ViewState v = interaction.pageView();
        for (const auto& item : *in.page->items) {
            if (item->kind != ItemKind::image) continue;
            ItemPtr shown = interaction.shownInstead(item->id);
            if (!shown) shown = item;
            out.emplace_back((shown->x.value_or(0) - v.x) * v.zoom, (shown->y.value_or(0) - v.y) * v.zoom, shown->w.value_or(0) * v.zoom,
                             shown->h.value_or(0) * v.zoom);
        }
        return out;
    }

    /// Overlay areas in logical pixels: image handles, selection and badge, eraser cursors.
    QRect overlayArea() {
        QRectF area;
        const ViewState v = interaction.pageView();
        for (const QRectF& r : handledImages()) area |= r.adjusted(-16, -16, 16, 16);
        const QRectF box = selectionRect();
        if (!box.isNull()) area |= box.adjusted(-16, -16, 16, 16);
        for (const EraserRing& ring : interaction.eraserRings()) {
            const double r = std::max(6.0, ring.size / 2 * v.zoom) + 2;
            area |= QRectF(ring.surface[0] - r, ring.surface[1] - r, 2 * r, 2 * r);
        }
        return area.toAlignedRect();
    }

    void paintOverlays(QPainter& p) {
        const BoardInputs& in = interaction.inputs();
        const ViewState v = interaction.pageView();
        p.setRenderHint(QPainter::Antialiasing, true);
        for (const QRectF& r : handledImages()) {
            QPen dashes(QColor(59, 130, 246, 230), 2);
            dashes.setCapStyle(Qt::FlatCap);  // a cap would lengthen every dash
            dashes.setDashPattern({3, 2.5});  // 6 on, 5 off at width 2
            p.setPen(dashes);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            p.setPen(QPen(Qt::white, 2));
            p.setBrush(QColor("#3b82f6"));
            p.drawEllipse(r.bottomRight(), 11, 11);
            paintDeleteBadge(p, r.right(), r.top());
        }
        const QRectF box = selectionRect();
        if (!box.isNull()) {
            QPen pen(QColor("#3b82f6"), 2);
            pen.setCapStyle(Qt::FlatCap);
            pen.setDashPattern({3.5, 2.5});  // 7 on, 5 off at width 2
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(box);
            paintDeleteBadge(p, box.right(), box.top());
        }
        const bool chalk = in.theme == Theme::chalk;
        for (const EraserRing& ring : interaction.eraserRings()) {
            const double r = std::max(6.0, ring.size / 2 * v.zoom);
            p.setBrush(chalk ? QColor(255, 255, 255, 20) : QColor(24, 24, 27, 15));
            p.setPen(QPen(chalk ? QColor(255, 255, 255, 115) : QColor(24, 24, 27, 89), 1.5));
            p.drawEllipse(QPointF(ring.surface[0], ring.surface[1]), r, r);
        }
    }

    static void paintDeleteBadge(QPainter& p, double x, double y) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#e5484d"));
        p.drawEllipse(QPointF(x, y), 13, 13);
        QPainterPath cross;
        cross.moveTo(x - 5.46, y - 5.46);
        cross.lineTo(x + 5.46, y + 5.46);
        cross.moveTo(x + 5.46, y - 5.46);
        cross.lineTo(x - 5.46, y + 5.46);
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(cross);
    }

    void refreshChrome() {
        const double z = interaction.chipZoom();
        const BoardInputs& in = interaction.inputs();
        chip->setTheme(in.theme);
        hint->setTheme(in.theme);
        chip->setText(QString::number(static_cast<long long>(std::floor(z * 100 + 0.5))) + "%");
        chip->resize(chip->sizeHint());
        chip->move(owner.width() - 16 - chip->width(), 14);
        chip->setVisible(std::abs(z - 1) > 0.01);
        hint->move((owner.width() - hint->width()) / 2, 14);
        hint->setVisible(interaction.angleHintShown());
    }

    void updateCursor() {
        const Tool tool = interaction.inputs().tool;
        if (tool.is(ToolKind::hand)) owner.setCursor(Qt::OpenHandCursor);
        else if (tool.is(ToolKind::select)) owner.setCursor(Qt::ArrowCursor);
        else if (tool.is(ToolKind::eraser)) owner.setCursor(cellCursor());
        else owner.setCursor(Qt::CrossCursor);
    }

    static QCursor cellCursor() {
        QPixmap pm(21, 21);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRect(7, 1, 7, 19);
        p.drawRect(1, 7, 19, 7);
        p.setBrush(Qt::white);
        p.drawRect(8, 2, 5, 17);
        p.drawRect(2, 8, 17, 5);
        return QCursor(pm, 10, 10);
    }
};

BoardView::BoardView(ImageCache& images, QWidget* parent) : QWidget(parent), state_(std::make_unique<State>(*this, images)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_TabletTracking, false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setFocusPolicy(Qt::ClickFocus);
    state_->interaction.setCallbacks({
        [this](const BoardInteraction::ItemsChange& change) {
            if (state_->onCommit) state_->onCommit(change);
        },
        [this] {
            if (state_->onPointerStart) state_->onPointerStart();
        },
        [this] { requestRedraw(); },
    });
    QObject::connect(state_->chip, &QAbstractButton::clicked, this, [this] { state_->interaction.setView({0, 0, 1}); });
    images.setOnImageLoaded([this] {
        ++state_->imageGeneration;
        requestRedraw();
    });
    state_->settle = new QTimer(this);
    state_->settle->setSingleShot(true);
    state_->settle->setInterval(150);
    QObject::connect(state_->settle, &QTimer::timeout, this, [this] {
        state_->layersValid = false;
        requestRedraw();
    });
    state_->chip->hide();
    state_->hint->hide();
    state_->updateCursor();
}

BoardView::~BoardView() { state_->images.setOnImageLoaded({}); }

void BoardView::setInputs(BoardInputs inputs) {
    const bool toolChanged = inputs.tool != state_->interaction.inputs().tool;
    state_->interaction.setInputs(std::move(inputs));
    if (toolChanged) state_->updateCursor();
    state_->refreshChrome();
}

const BoardInputs& BoardView::inputs() const { return state_->interaction.inputs(); }
void BoardView::setOnCommit(std::function<void(const ItemsChange&)> onCommit) { state_->onCommit = std::move(onCommit); }
void BoardView::setOnPointerStart(std::function<void()> onPointerStart) { state_->onPointerStart = std::move(onPointerStart); }
void BoardView::setViewportSlot(ViewportReport* slot) { state_->viewportSlot = slot; }
bool BoardView::deleteSelection() { return state_->interaction.deleteSelection(); }
BoardInteraction& BoardView::interaction() { return state_->interaction; }
const QImage& BoardView::frame() const { return state_->frame; }
int BoardView::framesDrawn() const { return state_->framesDrawn; }
int BoardView::layerRebuilds() const { return state_->layerRebuilds; }
int BoardView::partialRepaints() const { return state_->partialRepaints; }
QAbstractButton* BoardView::zoomChip() const { return state_->chip; }
QWidget* BoardView::angleHint() const { return state_->hint; }
RenderCaches& BoardView::renderCaches() { return state_->caches; }

void BoardView::requestRedraw() {
    if (state_->redrawPending) return;
    state_->redrawPending = true;
    auto draw = [this] {
        if (!state_->redrawPending) return;
        state_->redrawPending = false;
        drawBoard();
    };
    // At most one frame per display frame: a pen delivers samples far more often, each in its own
    // turn of the event loop, and one frame shows them all.
    const double hz = screen() && screen()->refreshRate() > 1 ? screen()->refreshRate() : 60;
    const qint64 interval = static_cast<qint64>(1e9 / hz);
    const qint64 since = state_->sinceFrame.isValid() ? state_->sinceFrame.nsecsElapsed() : interval;
    if (since >= interval) {
        QMetaObject::invokeMethod(this, draw, Qt::QueuedConnection);
    } else {
        QTimer::singleShot(std::chrono::milliseconds((interval - since + 999'999) / 1'000'000), Qt::PreciseTimer, this, draw);
    }
}

void BoardView::drawBoard() {
    State& s = *state_;
    s.redrawPending = false;
    s.sinceFrame.start();
    s.refreshChrome();
    const QSize pixels = s.pixelSize();
    if (pixels.isEmpty() || !s.interaction.inputs().page) return;
    const FrameInput input = s.frameInput();
    LayerKey key{{s.interaction.inputs().page->items, input.background, input.theme, pixels, s.dpr, input.measure && input.measure->show,
                  input.measure ? input.measure->unit : std::string("cm"), input.hidden, s.imageGeneration},
                 input.view};
    const QRect all(QPoint(0, 0), pixels);
    QRect damage = all;
    if (s.layersValid && s.interaction.pinching() && key.view.zoom != s.key.view.zoom && key.content == s.key.content) {
        s.previewPinch(input);
        s.settle->start();
    } else {
        // The frame shows a scaled picture, not the layers, until it is composed whole again.
        const bool previewed = !s.pinchPicture.isNull();
        s.pinchPicture = QImage();
        std::optional<State::ItemsChangeArea> changed;
        bool composed = false;
        if (s.layersValid && !previewed && !(key == s.key)) changed = s.changedArea(key, all);
        if (changed) {
            if (changed->appendedFrom) {
                // A stroke that ended is painted on, as a whole frame would paint it after the rest.
                const ItemList& items = *key.content.items;
                const ItemList added(items.begin() + static_cast<std::ptrdiff_t>(*changed->appendedFrom), items.end());
                FrameInput more = input;
                more.items = &added;
                more.live.clear();
                for (const QRect& r : changed->area) {
                    paintInkLayer(s.ink, more, LayerItems::Committed, s.caches, s.images, r);
                    s.labelled = paintLabelLayer(s.labels, more, LayerItems::Committed, s.labelled, s.caches, s.images, r);
                }
            } else {
                // Only the changed items' surroundings are painted afresh.
                for (const QRect& r : changed->area) s.paintCommitted(input, r);
            }
            s.key = std::move(key);
            QRegion recompose = changed->area;
            recompose += s.liveDamage(input) & all;
            for (const QRect& r : recompose) s.compose(input, r);
            damage = recompose.boundingRect();
            composed = true;
            ++s.partialRepaints;
        } else if (!s.layersValid || !(key == s.key)) {
            const std::optional<QRegion> scrolled = s.layersValid ? s.scrollLayers(input, key) : std::nullopt;
            if (!scrolled) s.rebuildLayers(input, pixels);
            if (key.view == input.view) {
                s.settle->stop();
            } else {
                s.settle->start();
            }
            s.key = std::move(key);
            s.layersValid = true;
            const QRect live = s.liveDamage(input) & all;
            if (scrolled && !previewed) {
                // The widget shows every pixel moved; only these are composed again.
                QRegion recompose = *scrolled;
                recompose += live;
                for (const QRect& r : recompose) s.compose(input, r);
                composed = true;
            }
        } else {
            damage = s.liveDamage(input) & all;
        }
        if (!composed && !damage.isEmpty()) s.compose(input, damage);
    }
    s.frame.setDevicePixelRatio(s.dpr);
    ++s.framesDrawn;

    // Repaint the changed part of the widget, overlays included (where they were and are).
    const QRect overlays = s.overlayArea();
    QRect logical = QRectF(damage.x() / s.dpr, damage.y() / s.dpr, damage.width() / s.dpr, damage.height() / s.dpr).toAlignedRect();
    logical |= overlays | s.overlayDamage;
    s.overlayDamage = overlays;
    if (!logical.isEmpty()) update(logical.adjusted(-1, -1, 1, 1));

    if (s.viewportSlot) *s.viewportSlot = ViewportReport{input.view, s.w / input.view.zoom, s.h / input.view.zoom};
}

void BoardView::paintEvent(QPaintEvent* event) {
    State& s = *state_;
    QPainter p(this);
    if (s.frame.isNull() || s.frame.size() != s.pixelSize()) {
        p.fillRect(event->rect(), parseColour(boardTheme(s.interaction.inputs().theme).board));
        return;
    }
    for (const QRect& r : event->region()) {
        const QRectF source(r.x() * s.dpr, r.y() * s.dpr, r.width() * s.dpr, r.height() * s.dpr);
        p.drawImage(QRectF(r), s.frame, source);
    }
    s.paintOverlays(p);
}

void BoardView::resizeEvent(QResizeEvent*) {
    state_->w = width();
    state_->h = height();
    const double dpr = devicePixelRatioF();
    state_->dpr = dpr > 0 ? dpr : 1;
    drawBoard();  // at once, at the new pixel size
}

// Input ------------------------------------------------------------------------

namespace {

PointerEvent pointer(int id, PointerType type, int button, double pressure, QPointF at) {
    PointerEvent e;
    e.id = id;
    e.type = type;
    e.button = button;
    e.pressure = pressure;
    e.surface = {at.x(), at.y()};
    return e;
}

bool fromTouch(const QMouseEvent* e) {
    // Touch and pen input arrive as their own events; Qt's mouse copies of them are not a mouse.
    return e->source() != Qt::MouseEventNotSynthesized ||
           (e->pointingDevice() && e->pointingDevice()->type() != QInputDevice::DeviceType::Mouse &&
            e->pointingDevice()->type() != QInputDevice::DeviceType::TouchPad);
}

}  // namespace

void BoardView::mousePressEvent(QMouseEvent* event) {
    if (fromTouch(event)) return event->ignore();
    if (state_->mouseButton) return event->accept();  // one mouse pointer, whatever else is pressed
    state_->mouseButton = event->button();
    state_->interaction.pointerDown(pointer(kMousePointer, PointerType::Mouse, buttonOf(event->button()), 0, event->position()));
    event->accept();
}

void BoardView::mouseMoveEvent(QMouseEvent* event) {
    if (fromTouch(event) || !state_->mouseButton) return event->ignore();
    state_->interaction.pointerMove(pointer(kMousePointer, PointerType::Mouse, 0, 0, event->position()));
    event->accept();
}

void BoardView::mouseReleaseEvent(QMouseEvent* event) {
    if (fromTouch(event) || !state_->mouseButton || event->button() != *state_->mouseButton) return event->ignore();
    state_->mouseButton.reset();
    state_->interaction.pointerUp(pointer(kMousePointer, PointerType::Mouse, buttonOf(event->button()), 0, event->position()));
    event->accept();
}

void BoardView::tabletEvent(QTabletEvent* event) {
    const bool eraserEnd = event->pointerType() == QPointingDevice::PointerType::Eraser;
    const int button = eraserEnd ? eraserButton : buttonOf(event->button());
    PointerEvent e = pointer(kPenPointer, PointerType::Pen, button, event->pressure(), event->position());
    switch (event->type()) {
    case QEvent::TabletPress: state_->interaction.pointerDown(e); break;
    case QEvent::TabletMove: state_->interaction.pointerMove(e); break;
    case QEvent::TabletRelease: state_->interaction.pointerUp(e); break;
    default: return event->ignore();
    }
    event->accept();  // no mouse copy of the pen
}

bool BoardView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* touch = static_cast<QTouchEvent*>(event);
        // A touchpad's contacts are not fingers on the board: its cursor and scrolling arrive as
        // mouse and wheel events.
        if (touch->device() && touch->device()->type() != QInputDevice::DeviceType::TouchScreen) {
            event->ignore();
            return false;
        }
        auto& touches = state_->touches;
        if (event->type() == QEvent::TouchCancel) {
            // Qt cancels a whole touch sequence, often without naming its points: every finger
            // still down ends like a lifted one.
            for (const QEventPoint& point : touch->points())
                if (touches.contains(point.id())) touches[point.id()] = point.position();
            for (const auto& [id, at] : touches) state_->interaction.pointerUp(pointer(kTouchPointerBase + id, PointerType::Touch, 0, 0, at));
            touches.clear();
            event->accept();
            return true;
        }
        for (const QEventPoint& point : touch->points()) {
            PointerEvent e = pointer(kTouchPointerBase + point.id(), PointerType::Touch, 0, point.pressure(), point.position());
            switch (point.state()) {
            case QEventPoint::State::Pressed:
                touches[point.id()] = point.position();
                state_->interaction.pointerDown(e);
                break;
            case QEventPoint::State::Updated:
                touches[point.id()] = point.position();
                state_->interaction.pointerMove(e);
                break;
            case QEventPoint::State::Released:
                touches.erase(point.id());
                state_->interaction.pointerUp(e);
                break;
            default: break;
            }
        }
        event->accept();
        return true;
    }
    case QEvent::Gesture:
    case QEvent::NativeGesture: event->accept(); return true;  // the platform's own gestures do nothing here
    default: return QWidget::event(event);
    }
}

void BoardView::wheelEvent(QWheelEvent* event) {
    // Pixels, whatever the platform reports: a wheel notch (120 eighths of a degree) counts 100.
    QPointF delta = event->pixelDelta();
    if (delta.isNull()) delta = QPointF(event->angleDelta()) * (100.0 / 120.0);
    const bool zoomKey = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    state_->interaction.wheel({event->position().x(), event->position().y()}, -delta.x(), -delta.y(), zoomKey);
    event->accept();
}

void BoardView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && state_->interaction.deleteSelection()) return event->accept();
    QWidget::keyPressEvent(event);
}

}  // namespace quorvel
