// What one pointer on the board does: ink and shapes, the eraser, the angle tool, a drag, an image handle.
#include "core/board/PointerActions.h"

#include "core/geom/Measurements.h"
#include "core/geom/ShapeCatalogue.h"
#include "core/geom/ShapeConstraint.h"
#include "core/geom/ShapeRecognition.h"
#include "core/geom/TextLayout.h"
#include "core/geom/Vector.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvel {
namespace {

constexpr double kMinArm = 12;
constexpr double kMinShape = 3;

std::shared_ptr<Item> newItem(ItemKind kind, const ToolPress& press) {
    auto item = std::make_shared<Item>();
    item->id = newId();
    item->kind = kind;
    item->color = press.color;
    item->size = press.size;
    return item;
}

/// Pen, highlighter and magic pen strokes, and the shapes drawn by dragging.
class InkAction final : public PointerAction {
public:
    InkAction(std::shared_ptr<Item> live, bool magic) : live_(std::move(live)), magic_(magic) {}

    void move(ToolContext& board, Point q, Point, double pressure) override {
        if (!isPenLike(*live_)) {
            live_->b = vec::roundedTenth(constrainShapeEnd(live_->kind, *live_->a, q));
            return;
        }
        auto& pts = *live_->points;
        if (vec::dist(q, {pts.back().x, pts.back().y}) < 0.6 / board.zoom()) return;
        const double stored = live_->pen.value_or(false) ? std::floor(pressure * 100 + 0.5) / 100 : 0.5;
        pts.push_back({roundTenth(q[0]), roundTenth(q[1]), stored});
    }

    void finish(ToolContext& board, Point) override {
        if (magic_) {
            if (auto shape = recognizeShape(*live_->points, *live_)) board.commitAppend(std::make_shared<const Item>(std::move(*shape)));
            else board.commitAppend(live_);
        } else if (isPenLike(*live_) || vec::dist(*live_->a, *live_->b) >= kMinShape) {
            board.commitAppend(live_);
        }
    }

    [[nodiscard]] ItemPtr drawn() const override { return live_; }

private:
    std::shared_ptr<Item> live_;
    bool magic_;
};

class EraseAction final : public PointerAction {
public:
    EraseAction(std::shared_ptr<Item> live, Point surface) : live_(std::move(live)), screen_(surface) {}

    void move(ToolContext& board, Point q, Point surface, double) override {
        auto& pts = *live_->points;
        if (vec::dist(q, {pts.back().x, pts.back().y}) >= 1 / board.zoom()) pts.push_back({roundTenth(q[0]), roundTenth(q[1]), 0.5});
        screen_ = surface;
    }

    void finish(ToolContext& board, Point) override {
        // Erasing where only erasing is would store nothing anyone could see.
        const auto& list = board.items();
        if (std::any_of(list.begin(), list.end(), [](const ItemPtr& i) { return i->kind != ItemKind::erase; })) board.commitAppend(live_);
    }

    [[nodiscard]] ItemPtr drawn() const override { return live_; }
    [[nodiscard]] std::optional<EraserRing> eraserRing() const override { return EraserRing{screen_, live_->size.value_or(0)}; }

private:
    std::shared_ptr<Item> live_;
    Point screen_;
};

/// The eraser taking whole items away: every item its path touches leaves the board at once and
/// goes from the note, all in one change, at the release.
class StrokeEraseAction final : public PointerAction {
public:
    StrokeEraseAction(double diameter, Point world, Point surface) : diameter_(diameter), last_(world), screen_(surface) {}

    void move(ToolContext& board, Point q, Point surface, double) override {
        const ItemList& list = board.items();
        for (size_t k = 0; k < list.size(); ++k) {
            const std::string& id = list[k]->id;
            if (!touched_.contains(id) && eraserTouches(list, k, last_, q, diameter_, board.picks())) {
                touched_.insert(id);
                order_.push_back(id);
            }
        }
        last_ = q;
        screen_ = surface;
    }

    void finish(ToolContext& board, Point) override {
        if (!order_.empty()) board.commitRemoveAll(std::move(order_));
    }

    [[nodiscard]] ItemPtr drawn() const override { return nullptr; }
    void hides(std::unordered_set<std::string>& ids) const override { ids.insert(touched_.begin(), touched_.end()); }
    [[nodiscard]] std::optional<EraserRing> eraserRing() const override { return EraserRing{screen_, diameter_}; }

private:
    double diameter_;
    Point last_;
    Point screen_;
    std::unordered_set<std::string> touched_;
    std::vector<std::string> order_;
};

/// The angle tool draws in two presses: the first arm, then the second, which snaps.
class AngleAction final : public PointerAction {
public:
    AngleAction(std::shared_ptr<Item> live, int stage) : live_(std::move(live)), stage_(stage) {}

    void move(ToolContext&, Point q, Point, double) override {
        if (stage_ == 1) live_->a = vec::roundedTenth(q);
        else live_->b = vec::roundedTenth(snapAngleArm(*live_->v, *live_->a, q));
    }

    void finish(ToolContext& board, Point) override {
        const Item& angle = *live_;
        if (stage_ == 1) {
            board.pendingAngle() = vec::dist(*angle.a, *angle.v) > kMinArm ? live_ : nullptr;
            return;
        }
        board.pendingAngle().reset();
        if (vec::dist(*angle.b, *angle.v) > kMinArm) board.commitAppend(live_);
    }

    [[nodiscard]] ItemPtr drawn() const override { return live_; }
    [[nodiscard]] bool drawsAngle() const override { return true; }

private:
    std::shared_ptr<Item> live_;
    int stage_;
};

/// The select tool moves the picked item once the pointer left a small dead zone.
class DragAction final : public PointerAction {
public:
    DragAction(ItemPtr picked, Point start) : orig_(picked), item_(std::move(picked)), start_(start) {}

    void move(ToolContext& board, Point q, Point, double) override {
        const Point d{q[0] - start_[0], q[1] - start_[1]};
        if (item_ == orig_ && vec::len(d) < dragDeadZone / board.zoom()) return;
        item_ = translateItem(*orig_, d[0], d[1]);
    }

    void finish(ToolContext& board, Point) override {
        // Compares pointers: a press that never left the dead zone still holds the original, and
        // so only selects.
        if (item_ != orig_) board.commitReplace(orig_->id, item_);
    }

    [[nodiscard]] ItemPtr drawn() const override { return item_; }
    [[nodiscard]] const ItemPtr& replaces() const override { return orig_; }

private:
    ItemPtr orig_;
    ItemPtr item_;
    Point start_;
};

/// The hand tool's image handles: move, resize by the corner, delete by the badge.
class ImageAction final : public PointerAction {
public:
    ImageAction(ImageHandle handle, Point start)
        : orig_(handle.orig), item_(std::make_shared<const Item>(*handle.orig)), start_(start), mode_(handle.mode) {}

    void move(ToolContext&, Point q, Point, double) override {
        const Point d{q[0] - start_[0], q[1] - start_[1]};
        const Item& o = *orig_;
        auto next = std::make_shared<Item>(o);
        if (mode_ == ImageMode::Move) {
            next->x = roundTenth(o.x.value_or(0) + d[0]);
            next->y = roundTenth(o.y.value_or(0) + d[1]);
        } else if (mode_ == ImageMode::Resize) {
            const double ow = o.w.value_or(0), oh = o.h.value_or(0);
            // Only sideways movement resizes, and the height keeps the proportions. A 200 by 100
            // image dragged 60 to the left becomes 140 by 70; dragged 130 it stops at 80 by 40.
            // Without an original width there is no ratio, so the height stays.
            const double w = std::max(minImageWidth, ow + d[0]);
            next->w = roundTenth(w);
            next->h = roundTenth(ow > 0 ? w * oh / ow : oh);
        } else {
            // The badge leaves the image as it is while the pointer moves; finish() decides by
            // where it is released.
            return;
        }
        item_ = std::move(next);
    }

    void finish(ToolContext& board, Point surface) override {
        const Item &o = *orig_, &n = *item_;
        if (mode_ == ImageMode::Delete) {
            // Only a release still on the badge deletes: sliding off it is a change of mind.
            const Point corner{o.x.value_or(0) + o.w.value_or(0), o.y.value_or(0)};
            if (vec::dist(board.toWorld(surface), corner) <= 1.2 * handleSize / board.zoom()) board.commitRemove(o.id);
            return;
        }
        if (n.x != o.x || n.y != o.y || n.w != o.w) board.commitReplace(o.id, item_);
    }

    [[nodiscard]] ItemPtr drawn() const override { return item_; }
    [[nodiscard]] const ItemPtr& replaces() const override { return orig_; }

private:
    ItemPtr orig_;
    ItemPtr item_;
    Point start_;
    ImageMode mode_;
};

/// The text tool's tap: a new box where it lands, or the text it lands on to edit, once the
/// pointer lifts without having wandered.
class PlaceTextAction final : public PointerAction {
public:
    PlaceTextAction(std::shared_ptr<Item> box, ItemPtr orig, Point surface) : box_(std::move(box)), orig_(std::move(orig)), press_(surface) {}

    void move(ToolContext&, Point, Point, double) override {}

    void finish(ToolContext& board, Point surface) override {
        if (vec::dist(surface, press_) <= dragDeadZone) board.editText(box_, orig_);
    }

    [[nodiscard]] ItemPtr drawn() const override { return nullptr; }

private:
    std::shared_ptr<Item> box_;
    ItemPtr orig_;
    Point press_;
};

/// A selected text's handles: the corner scales the text (its width with it), the side sets its wrapping width.
class TextHandleAction final : public PointerAction {
public:
    TextHandleAction(ItemPtr text, TextHandle handle, Point start) : orig_(text), item_(std::move(text)), start_(start), handle_(handle) {}

    void move(ToolContext&, Point q, Point, double) override {
        const Item& o = *orig_;
        const double size = o.size.value_or(0);
        const double width = layoutText(o).width;
        if (size <= 0 || width <= 0) return;
        const double dx = q[0] - start_[0];
        auto next = std::make_shared<Item>(o);
        if (handle_ == TextHandle::size) {
            const double k = std::max(kMinTextSize / size, (width + dx) / width);
            next->size = roundTenth(size * k);
            if (o.w) next->w = roundTenth(*o.w * k);
        } else {
            next->w = roundTenth(std::max(kTextMinWidth * size, width + dx));
        }
        item_ = std::move(next);
    }

    void finish(ToolContext& board, Point) override {
        if (item_->size != orig_->size || item_->w != orig_->w) board.commitReplace(orig_->id, item_);
    }

    [[nodiscard]] ItemPtr drawn() const override { return item_; }
    [[nodiscard]] const ItemPtr& replaces() const override { return orig_; }

private:
    static constexpr double kMinTextSize = 8;
    ItemPtr orig_;
    ItemPtr item_;
    Point start_;
    TextHandle handle_;
};

/// The laser pointer: a trail that follows the pointer and fades; nothing is drawn into the note.
class LaserAction final : public PointerAction {
public:
    explicit LaserAction(int trail) : trail_(trail) {}

    void move(ToolContext& board, Point q, Point, double) override { board.laserTrails().extend(trail_, q, board.now()); }
    void finish(ToolContext& board, Point) override { board.laserTrails().end(trail_, board.now()); }
    [[nodiscard]] ItemPtr drawn() const override { return nullptr; }

private:
    int trail_;
};

std::unique_ptr<PointerAction> startInk(Tool tool, ToolContext&, const ToolPress& press) {
    const Point p = vec::roundedTenth(press.world);
    const bool pressure = press.type == PointerType::Pen && press.pressure > 0;
    auto item = newItem(tool.is(ToolKind::highlighter) ? ItemKind::highlighter : ItemKind::pen, press);
    item->pen = pressure;
    item->points = std::vector<Sample>{{p[0], p[1], pressure ? press.pressure : 0.5}};
    return std::make_unique<InkAction>(std::move(item), tool.is(ToolKind::magic));
}

std::unique_ptr<PointerAction> startErase(Tool, ToolContext& board, const ToolPress& press) {
    if (press.eraser == EraserMode::strokes) {
        auto action = std::make_unique<StrokeEraseAction>(press.size * 6, press.world, press.surface);
        action->move(board, press.world, press.surface, 0);  // a tap takes away what lies under it
        return action;
    }
    const Point p = vec::roundedTenth(press.world);
    auto item = std::make_shared<Item>();
    item->id = newId();
    item->kind = ItemKind::erase;
    item->size = press.size * 6;
    item->points = std::vector<Sample>{{p[0], p[1], 0.5}};
    item->pointPairs = true;
    return std::make_unique<EraseAction>(std::move(item), press.surface);
}

std::unique_ptr<PointerAction> startAngle(Tool, ToolContext& board, const ToolPress& press) {
    const Point p = vec::roundedTenth(press.world);
    if (const auto& pending = board.pendingAngle()) {
        auto item = std::make_shared<Item>(*pending);  // the same id: the pending angle gets its second arm
        item->b = vec::roundedTenth(snapAngleArm(*pending->v, *pending->a, p));
        return std::make_unique<AngleAction>(std::move(item), 2);
    }
    auto item = newItem(ItemKind::angle, press);
    item->v = item->a = item->b = p;
    return std::make_unique<AngleAction>(std::move(item), 1);
}

std::unique_ptr<PointerAction> startShape(Tool tool, ToolContext& board, const ToolPress& press) {
    if (tool.shape == ItemKind::angle) return startAngle(tool, board, press);
    if (!isTwoPointKind(tool.shape)) return nullptr;
    auto item = newItem(tool.shape, press);
    item->a = item->b = vec::roundedTenth(press.world);
    return std::make_unique<InkAction>(std::move(item), false);
}

std::unique_ptr<PointerAction> startText(Tool, ToolContext& board, const ToolPress& press) {
    if (ItemPtr text = board.textAt(press.world)) return std::make_unique<PlaceTextAction>(std::make_shared<Item>(*text), text, press.surface);
    auto box = newItem(ItemKind::text, press);
    box->size = textSizeFor(press.size);
    // The tap marks the middle of the first line, where the caret shows.
    box->x = roundTenth(press.world[0]);
    box->y = roundTenth(press.world[1] - *box->size * kTextLineHeight / 2);
    box->text = std::string();
    return std::make_unique<PlaceTextAction>(std::move(box), nullptr, press.surface);
}

std::unique_ptr<PointerAction> startLaser(Tool, ToolContext& board, const ToolPress& press) {
    return std::make_unique<LaserAction>(board.laserTrails().begin(press.world, board.now()));
}

using Start = std::unique_ptr<PointerAction> (*)(Tool, ToolContext&, const ToolPress&);
struct Handler {
    ToolAction action;
    Start start;
};
// The drawing actions of the tool table.
constexpr auto kHandlers = std::to_array<Handler>({
    {ToolAction::ink, startInk},
    {ToolAction::erase, startErase},
    {ToolAction::shape, startShape},
    {ToolAction::text, startText},
    {ToolAction::laser, startLaser},
});

}  // namespace

// A shared null pointer lets the default return a reference; callers read it as an action that
// hides no committed item.
const ItemPtr& PointerAction::replaces() const {
    static const ItemPtr none;
    return none;
}

std::unique_ptr<PointerAction> startDrawing(Tool tool, ToolContext& board, const ToolPress& press) {
    const ToolAction action = toolRow(tool).action;
    for (const Handler& handler : kHandlers)
        if (handler.action == action) return handler.start(tool, board, press);
    return nullptr;
}

std::unique_ptr<PointerAction> startImageHandle(ToolContext& board, const ToolPress& press) {
    auto handle = imageHandleAt(board.items(), press.world, board.zoom());
    // Null tells pointerDown() that no image was touched, and the press becomes a pan.
    if (!handle) return nullptr;
    return std::make_unique<ImageAction>(std::move(*handle), press.world);
}

std::unique_ptr<PointerAction> startTextHandle(ItemPtr text, TextHandle handle, Point world) {
    return std::make_unique<TextHandleAction>(std::move(text), handle, world);
}

std::unique_ptr<PointerAction> startDrag(ItemPtr picked, Point world) { return std::make_unique<DragAction>(std::move(picked), world); }

}  // namespace quorvel
