// The board surface: Qt input turned into board events, the compositor's frames shown.
#include "app/board/BoardView.h"

#include "render/BoardCompositor.h"
#include "render/Colour.h"
#include "render/FrameComposer.h"
#include "render/FramePacer.h"
#include "render/ImageCache.h"
#include "core/model/Theme.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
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
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace quorvel {
namespace {

/// The longest the first frame waits for its buffer: beyond it, a starved toucher costs a held frame, not a blank board.
/// On a machine whose every core is busy the buffer took over 250 ms, and the frame then drawn
/// without it held the UI thread 170 ms.
constexpr std::chrono::milliseconds kFirstFrameWait{1000};
// A touch point's own id is added to the base, so finger 3 becomes pointer 1003. That keeps a
// finger apart from the mouse (1) and the pen (2) when several are down at once.
constexpr int kMousePointer = 1;
constexpr int kPenPointer = 2;
constexpr int kTouchPointerBase = 1000;

// The laser's dot and the glow around it, in logical pixels.
const QColor kLaserRed(255, 32, 32);
constexpr double kLaserDot = 7;
constexpr double kLaserGlow = 15;
constexpr double kLaserTrailWidth = 8;
constexpr size_t kLaserRuns = 6;
constexpr double kMmPerInch = 25.4;

// Qt's buttons are bit flags, while the interaction takes small numbers. Whatever is not left,
// middle or right, Qt::NoButton included, becomes 3.
int buttonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return 0;
    case Qt::MiddleButton: return 1;
    case Qt::RightButton: return 2;
    default: return 3;
    }
}

}  // namespace

struct BoardView::State {
    State(BoardView& view, ImageCache& cache)
        : owner(view),
          images(cache),
          interaction(caches.bounds, {}),
          compositor(caches, cache) {}

    BoardView& owner;
    ImageCache& images;
    RenderCaches caches;
    BoardInteraction interaction;
    std::function<void(const ItemsChange&)> onCommit;
    std::function<void()> onPointerStart;
    std::function<void()> onPenDown;
    ViewportReport* viewportSlot = nullptr;

    // Size record: logical size and device pixel ratio.
    double w = 0, h = 0, dpr = 1;

    BoardCompositor compositor;
    int imageGeneration = 0;
    // Touch points down on the board, where each was last: a cancel may come without its points.
    std::unordered_map<int, QPointF> touches;
    QRect overlayDamage;
    QRegion laserDamage;

    FramePacer pacer;
    QElapsedTimer clock;  // started with the view: the pacer's times
    int framesDrawn = 0;
    // Counts the frames drawn, asked for or not: tells a waiting frame's callback whether it is still the one.
    std::uint64_t framesAsked = 0;
    // Paints the layers afresh once a pan that left them off the view by a fraction, or a pinch
    // shown from the picture it started with, has rested.
    QTimer* settle;
    /// When the first frame was asked for while its buffer was still being readied.
    std::optional<qint64> firstFrameAsked;
    std::function<void()> onViewChange;

    // Which mouse button holds the mouse pointer, if any.
    std::optional<Qt::MouseButton> mouseButton;
    // The laser trails as the last frame showed them, in surface points.
    std::vector<LaserTrail> laser;

    PointerEvent stamped(int id, PointerType type, int button, double pressure, QPointF at, const QInputEvent* from = nullptr) const {
        PointerEvent e;
        if (from) e.timeMs = static_cast<double>(from->timestamp());
        e.id = id;
        e.type = type;
        e.button = button;
        e.pressure = pressure;
        e.surface = {at.x(), at.y()};
        e.time = seconds();
        return e;
    }

    /// The time events and frames are stamped with.
    double seconds() const { return static_cast<double>(clock.nsecsElapsed()) / 1e9; }

    /// The laser's trails at `now`, moved from world units onto the surface.
    void takeLaser(double now) {
        laser = interaction.laserShown(now);
        const ViewState v = interaction.pageView();
        for (LaserTrail& t : laser)
            for (Point& p : t.world) p = {(p[0] - v.x) * v.zoom, (p[1] - v.y) * v.zoom};
    }

    // Without a page the items are null and the background is plain. The items are a borrowed
    // pointer into the page's list, so the result must not be kept longer than that list.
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

    // No selection gives a null rectangle, which the callers test with isNull(). The box is used
    // as it comes, in screen coordinates, without the offset and zoom that handledImages() applies
    // to page coordinates.
    QRectF selectionRect() {
        auto box = interaction.selectionBox();
        if (!box) return {};
        return QRectF(box->x, box->y, box->w, box->h);
    }

    /// Screen rectangles of the note's images with the hand tool (a moved image where it is now).
    std::vector<QRectF> handledImages() {
        std::vector<QRectF> out;
        const BoardInputs& in = interaction.inputs();
        if (toolRow(in.tool).action != ToolAction::hand || !in.page) return out;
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
        if (auto edit = interaction.textEditBox()) area |= QRectF(edit->x, edit->y, edit->w, edit->h).adjusted(-4, -4, 4, 4);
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
            if (interaction.textHandlesBox()) {
                p.setPen(QPen(Qt::white, 2));
                p.setBrush(QColor("#3b82f6"));
                p.drawEllipse(box.bottomRight(), 11, 11);
                p.drawRoundedRect(QRectF(box.right() - 5, box.center().y() - 12, 10, 24), 5, 5);
            }
        }
        paintTextEdit(p);
        const bool chalk = in.theme == Theme::chalk;
        for (const EraserRing& ring : interaction.eraserRings()) {
            const double r = std::max(6.0, ring.size / 2 * v.zoom);
            p.setBrush(chalk ? QColor(255, 255, 255, 20) : QColor(24, 24, 27, 15));
            p.setPen(QPen(chalk ? QColor(255, 255, 255, 115) : QColor(24, 24, 27, 89), 1.5));
            p.drawEllipse(QPointF(ring.surface[0], ring.surface[1]), r, r);
        }
        paintLaser(p);
    }

    /// Where the laser's trails are painted: a rectangle per run of the trail and the dot's, not
    /// their bounding box, as a moving trail changes only along itself.
    QRegion laserArea() const {
        QRegion area;
        for (const LaserTrail& t : laser) {
            const size_t n = t.world.size();
            const size_t run = std::max<size_t>(1, (n + kLaserRuns - 1) / kLaserRuns);
            for (size_t from = 0; from + 1 < n; from += run) {
                QRectF box;
                for (size_t i = from; i <= std::min(n - 1, from + run); ++i) box |= QRectF(t.world[i][0], t.world[i][1], 0.01, 0.01);
                area += box.adjusted(-kLaserTrailWidth, -kLaserTrailWidth, kLaserTrailWidth, kLaserTrailWidth).toAlignedRect();
            }
            const Point d = t.world.back();
            area += QRectF(d[0] - kLaserGlow - 1, d[1] - kLaserGlow - 1, 2 * kLaserGlow + 2, 2 * kLaserGlow + 2).toAlignedRect();
        }
        return area;
    }

    /// Each trail narrows and pales towards its oldest point; the dot glows at its newest. The
    /// trail is drawn opaque, in red mixed with the board colour: a translucent wide stroke costs
    /// Qt several times a live stroke's frame. The dot and its glow fade truly.
    void paintLaser(QPainter& p) const {
        const QColor board = parseColour(boardTheme(interaction.inputs().theme).board);
        auto towardsBoard = [&](double alpha) {
            const auto mix = [&](int red, int under) { return static_cast<int>(std::lround(under + (red - under) * alpha)); };
            return QColor(mix(kLaserRed.red(), board.red()), mix(kLaserRed.green(), board.green()), mix(kLaserRed.blue(), board.blue()));
        };
        for (const LaserTrail& t : laser) {
            const size_t n = t.world.size();
            const size_t run = std::max<size_t>(1, (n + kLaserRuns - 1) / kLaserRuns);
            for (size_t from = 0; from + 1 < n; from += run) {
                const size_t to = std::min(n - 1, from + run);
                const double alpha = std::min(t.alpha[from], t.alpha[to]);
                if (alpha <= 0.02) continue;
                QPainterPath path(QPointF(t.world[from][0], t.world[from][1]));
                for (size_t i = from + 1; i <= to; ++i) path.lineTo(t.world[i][0], t.world[i][1]);
                const double width = 2 + (kLaserTrailWidth - 2) * static_cast<double>(to) / static_cast<double>(n - 1);
                p.setPen(QPen(towardsBoard(alpha), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::NoBrush);
                p.drawPath(path);
            }
            if (t.dotAlpha <= 0) continue;
            const QPointF dot(t.world.back()[0], t.world.back()[1]);
            QColor glow = kLaserRed;
            glow.setAlphaF(static_cast<float>(0.25 * t.dotAlpha));
            QColor core = kLaserRed;
            core.setAlphaF(static_cast<float>(t.dotAlpha));
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(dot, kLaserGlow, kLaserGlow);
            p.setBrush(core);
            p.drawEllipse(dot, kLaserDot, kLaserDot);
        }
    }

    /// The box being typed into, faint, and its caret.
    void paintTextEdit(QPainter& p) {
        const auto box = interaction.textEditBox();
        const auto caret = interaction.textCaret();
        if (!box || !caret) return;
        QPen pen(QColor(59, 130, 246, 150), 1.5);
        pen.setDashPattern({4, 3});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(box->x, box->y, box->w, box->h));
        p.fillRect(QRectF(caret->x - 1, caret->y, caret->w, caret->h), QColor("#3b82f6"));
    }

    void textEditing(bool editing) {
        owner.setAttribute(Qt::WA_InputMethodEnabled, editing);
        QInputMethod* input = QGuiApplication::inputMethod();
        if (editing) {
            owner.setFocus(Qt::OtherFocusReason);
            input->update(Qt::ImEnabled | Qt::ImHints | Qt::ImCursorRectangle);
            input->show();
        } else {
            input->hide();
            input->update(Qt::ImEnabled);
        }
    }

    // Centred on the given point. The cross reaches 5.46 along both axes, about 7.7 along the
    // diagonal, and its round cap adds 1.25, so it ends well inside the disc of radius 13.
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

    void updateCursor() {
        switch (toolRow(interaction.inputs().tool).cursor) {
        case ToolCursor::arrow: owner.setCursor(Qt::ArrowCursor); break;
        case ToolCursor::grab: owner.setCursor(Qt::OpenHandCursor); break;
        case ToolCursor::cell: owner.setCursor(cellCursor()); break;
        case ToolCursor::crosshair: owner.setCursor(Qt::CrossCursor); break;
        case ToolCursor::ibeam: owner.setCursor(Qt::IBeamCursor); break;
        }
    }

    // Draws a plus sign with a one-pixel black edge: two black bars, then two white ones inset by
    // 1. Both white bars come after both black ones, so no black line crosses the middle. The hot
    // spot 10,10 is the centre of pixels 0 to 20.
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
        [this](const ItemsChange& change) {
            if (state_->onCommit) state_->onCommit(change);
        },
        [this] {
            if (state_->onPointerStart) state_->onPointerStart();
        },
        [this] { requestRedraw(); },
        [this] {
            if (state_->onPenDown) state_->onPenDown();
        },
    });
    state_->interaction.setOnTextEditing([this](bool editing) { state_->textEditing(editing); });
    state_->clock.start();
    state_->compositor.setOnSharper([this] { requestRedraw(); });
    images.setOnImageLoaded([this] {
        ++state_->imageGeneration;
        requestRedraw();
    });
    state_->settle = new QTimer(this);
    state_->settle->setSingleShot(true);
    state_->settle->setInterval(150);
    QObject::connect(state_->settle, &QTimer::timeout, this, [this] {
        state_->compositor.repaintAfresh();
        requestRedraw();
    });
    state_->updateCursor();
}

// The image cache belongs to someone else and can live on. Its handler captures this view, so a
// later image load would call into a destroyed object. The cache must therefore still exist here.
BoardView::~BoardView() { state_->images.setOnImageLoaded({}); }

void BoardView::setInputs(BoardInputs inputs) {
    // Compared before the move below, which gives away the new inputs and replaces the old ones.
    const bool toolChanged = inputs.tool != state_->interaction.inputs().tool;
    state_->interaction.setInputs(std::move(inputs));
    if (toolChanged) state_->updateCursor();
    if (state_->onViewChange) state_->onViewChange();
}

const BoardInputs& BoardView::inputs() const { return state_->interaction.inputs(); }
void BoardView::setOnCommit(std::function<void(const ItemsChange&)> onCommit) { state_->onCommit = std::move(onCommit); }
void BoardView::setOnPointerStart(std::function<void()> onPointerStart) { state_->onPointerStart = std::move(onPointerStart); }
void BoardView::setOnPenDown(std::function<void()> onPenDown) { state_->onPenDown = std::move(onPenDown); }
void BoardView::setViewportSlot(ViewportReport* slot) { state_->viewportSlot = slot; }
bool BoardView::deleteSelection() { return state_->interaction.deleteSelection(); }
void BoardView::setFreeInsets(FreeInsets insets) { state_->interaction.setFreeInsets(insets); }
void BoardView::fitWhenFirstShown(const std::string& pageId, PageRect page, double sharpestZoom) {
    state_->interaction.fitWhenFirstShown(pageId, page, sharpestZoom);
}
void BoardView::fitNow(PageRect page, double sharpestZoom) { state_->interaction.fitNow(page, sharpestZoom); }
BoardInteraction& BoardView::interaction() { return state_->interaction; }
const QImage& BoardView::frame() const { return state_->compositor.frame(); }
int BoardView::framesDrawn() const { return state_->framesDrawn; }
BoardCompositor& BoardView::compositor() { return state_->compositor; }
void BoardView::setOnViewChange(std::function<void()> onViewChange) { state_->onViewChange = std::move(onViewChange); }
RenderCaches& BoardView::renderCaches() { return state_->caches; }

void BoardView::requestRedraw() {
    const double hz = screen() ? screen()->refreshRate() : 0;
    const auto delay = state_->pacer.request(std::chrono::nanoseconds(state_->clock.nsecsElapsed()), hz);
    if (!delay) return;  // a frame is waiting already
    // Only the frame asked for last may draw: one drawn meanwhile (a resize) made it stale, and a
    // stale one drawing would keep a second chain of frames going while the laser fades.
    auto draw = [this, ticket = state_->framesAsked] {
        if (state_->framesAsked == ticket) drawRequested();
    };
    if (delay->count() == 0) {
        QMetaObject::invokeMethod(this, draw, Qt::QueuedConnection);
    } else {
        QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(*delay), Qt::PreciseTimer, this, draw);
    }
}

void BoardView::drawRequested() {
    State& s = *state_;
    if (!s.pacer.waiting()) return;  // a frame was drawn meanwhile
    if (!s.compositor.firstFrameReady() && s.interaction.inputs().page) {
        // The empty board stays a few frames longer rather than the UI thread faulting in a
        // fresh frame's pages (tens of ms where the memory was not touched lately); a buffer
        // that is slow to come is not waited for beyond kFirstFrameWait.
        const qint64 now = s.clock.nsecsElapsed();
        if (!s.firstFrameAsked) s.firstFrameAsked = now;
        if (now - *s.firstFrameAsked < std::chrono::nanoseconds(kFirstFrameWait).count()) {
            QTimer::singleShot(4, this, [this] { drawRequested(); });
            return;
        }
    }
    drawBoard();
}

void BoardView::drawBoard() {
    State& s = *state_;
    s.pacer.drawn(std::chrono::nanoseconds(s.clock.nsecsElapsed()));
    ++s.framesAsked;
    if (s.onViewChange) s.onViewChange();
    const BoardInputs& in = s.interaction.inputs();
    if (s.pixelSize().isEmpty() || !in.page) return;
    FrameRequest request{s.frameInput(), in.page->items, in.page->id, s.imageGeneration, s.interaction.pinching(), {}};
    for (const PagePtr& near : in.nearby)
        if (near) request.nearby.push_back({near->items, s.interaction.viewOf(near->id)});
    const FrameUpdate drawn = s.compositor.draw(request);
    const double now = s.seconds();
    s.takeLaser(now);
    if (drawn.approximate) {
        if (*drawn.approximate) s.settle->start();
        else s.settle->stop();
    }
    ++s.framesDrawn;

    // Repaint the changed part of the widget, overlays included (where they were and are).
    const QRect overlays = s.overlayArea();
    QRegion logical;
    for (const QRect& r : drawn.damage)
        logical += QRectF(r.x() / s.dpr, r.y() / s.dpr, r.width() / s.dpr, r.height() / s.dpr).toAlignedRect().adjusted(-1, -1, 1, 1);
    logical += overlays.adjusted(-1, -1, 1, 1);
    logical += s.overlayDamage.adjusted(-1, -1, 1, 1);
    s.overlayDamage = overlays;
    const QRegion laser = s.laserArea();
    logical += laser;
    logical += s.laserDamage;
    s.laserDamage = laser;
    if (!logical.isEmpty()) update(logical);
    if (s.interaction.laserFading(now)) requestRedraw();  // the next step of the fade

    const ViewState& view = request.input.view;
    if (s.viewportSlot) *s.viewportSlot = ViewportReport{view, s.w / view.zoom, s.h / view.zoom};
}

// Composes nothing: it copies from the frame drawBoard left, then adds the overlays. Exposing the
// window therefore costs a copy and no new frame.
void BoardView::paintEvent(QPaintEvent* event) {
    State& s = *state_;
    QPainter p(this);
    const QImage& frame = s.compositor.frame();
    // Before the first frame, or when the surface changed size with no page to draw, the old image
    // would be stretched. The board colour fills in, without overlays.
    if (frame.isNull() || frame.size() != s.pixelSize()) {
        p.fillRect(event->rect(), parseColour(boardTheme(s.interaction.inputs().theme).board));
        return;
    }
    // Goes through the region's rectangles, not their bounding box, so two small changes far apart
    // do not copy all that lies between. Logical x 100 at a ratio of 2 is read from x 200 of the
    // frame.
    for (const QRect& r : event->region()) {
        const QRectF source(r.x() * s.dpr, r.y() * s.dpr, r.width() * s.dpr, r.height() * s.dpr);
        p.drawImage(QRectF(r), frame, source);
    }
    s.paintOverlays(p);
}

void BoardView::resizeEvent(QResizeEvent*) {
    state_->w = width();
    state_->h = height();
    state_->interaction.setSurface({state_->w, state_->h});
    const double dpr = devicePixelRatioF();
    state_->dpr = dpr > 0 ? dpr : 1;
    state_->compositor.expectSize(state_->pixelSize());
    drawBoard();  // at once, at the new pixel size
}

// Input ------------------------------------------------------------------------

namespace {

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
    state_->interaction.pointerDown(state_->stamped(kMousePointer, PointerType::Mouse, buttonOf(event->button()), 0, event->position(), event));
    event->accept();
}

void BoardView::mouseMoveEvent(QMouseEvent* event) {
    if (fromTouch(event) || !state_->mouseButton) return event->ignore();
    state_->interaction.pointerMove(state_->stamped(kMousePointer, PointerType::Mouse, 0, 0, event->position()));
    event->accept();
}

void BoardView::mouseReleaseEvent(QMouseEvent* event) {
    if (fromTouch(event) || !state_->mouseButton || event->button() != *state_->mouseButton) return event->ignore();
    state_->mouseButton.reset();
    state_->interaction.pointerUp(state_->stamped(kMousePointer, PointerType::Mouse, buttonOf(event->button()), 0, event->position()));
    event->accept();
}

void BoardView::tabletEvent(QTabletEvent* event) {
    const bool eraserEnd = event->pointerType() == QPointingDevice::PointerType::Eraser;
    const int button = eraserEnd ? eraserButton : buttonOf(event->button());
    PointerEvent e = state_->stamped(kPenPointer, PointerType::Pen, button, event->pressure(), event->position(), event);
    switch (event->type()) {
    case QEvent::TabletPress: state_->interaction.pointerDown(e); break;
    case QEvent::TabletMove: state_->interaction.pointerMove(e); break;
    case QEvent::TabletRelease: state_->interaction.pointerUp(e); break;
    default: return event->ignore();
    }
    event->accept();  // no mouse copy of the pen
}

double BoardView::contactMm(const QEventPoint& point) const {
    // Diameters come in logical pixels, and the screen's physical density in logical dots per inch.
    const double dpi = screen() ? screen()->physicalDotsPerInch() : 0;
    const QSizeF d = point.ellipseDiameters();
    return dpi > 0 ? std::max(d.width(), d.height()) / dpi * kMmPerInch : 0;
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
            for (const auto& [id, at] : touches) state_->interaction.pointerUp(state_->stamped(kTouchPointerBase + id, PointerType::Touch, 0, 0, at));
            touches.clear();
            event->accept();
            return true;
        }
        for (const QEventPoint& point : touch->points()) {
            PointerEvent e = state_->stamped(kTouchPointerBase + point.id(), PointerType::Touch, 0, point.pressure(), point.position(), touch);
            e.contactMm = contactMm(point);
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
    // Qt counts a turn away from the user as positive. The sign is flipped, so one such notch
    // arrives as -100 vertically.
    state_->interaction.wheel({event->position().x(), event->position().y()}, -delta.x(), -delta.y(), zoomKey);
    event->accept();
}

void BoardView::keyPressEvent(QKeyEvent* event) {
    BoardInteraction& board = state_->interaction;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (board.editingText()) {
        switch (event->key()) {
        case Qt::Key_Escape: board.endTextEdit(); break;
        case Qt::Key_Return:
        case Qt::Key_Enter: board.textKey(TextKey::newLine); break;
        case Qt::Key_Backspace: board.textKey(TextKey::backspace); break;
        case Qt::Key_Delete: board.textKey(TextKey::deleteForward); break;
        case Qt::Key_Left: board.textKey(TextKey::left); break;
        case Qt::Key_Right: board.textKey(TextKey::right); break;
        case Qt::Key_Home: board.textKey(TextKey::home); break;
        case Qt::Key_End: board.textKey(TextKey::end); break;
        default:
            if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return QWidget::keyPressEvent(event);
            board.typeText(event->text().toStdString());
        }
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImSurroundingText | Qt::ImCursorPosition);
        return event->accept();
    }
    if (enter && board.editSelectedText()) return event->accept();
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && state_->interaction.deleteSelection()) return event->accept();
    QWidget::keyPressEvent(event);
}

void BoardView::inputMethodEvent(QInputMethodEvent* event) {
    BoardInteraction& board = state_->interaction;
    if (board.editingText()) {
        if (!event->commitString().isEmpty()) board.typeText(event->commitString().toStdString());
        board.composeText(event->preeditString().toStdString());
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImSurroundingText | Qt::ImCursorPosition);
    }
    event->accept();
}

QVariant BoardView::inputMethodQuery(Qt::InputMethodQuery query) const {
    BoardInteraction& board = state_->interaction;
    switch (query) {
    case Qt::ImEnabled: return board.editingText();
    case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine | Qt::ImhNoPredictiveText);
    case Qt::ImCursorRectangle:
        if (auto caret = board.textCaret()) return QRectF(caret->x, caret->y, caret->w, caret->h);
        return QRectF();
    case Qt::ImSurroundingText: return QString::fromStdString(board.textAroundCaret().first);
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: {
        const auto [line, at] = board.textAroundCaret();
        return static_cast<int>(QString::fromUtf8(line.data(), static_cast<qsizetype>(at)).size());
    }
    default: return QWidget::inputMethodQuery(query);
    }
}

void BoardView::endTextEdit() { state_->interaction.endTextEdit(); }
bool BoardView::editSelectedText() { return state_->interaction.editSelectedText(); }
bool BoardView::editingText() const { return state_->interaction.editingText(); }

}  // namespace quorvel
