// The board's input side as plain logic.
#include "ui/board/BoardInteraction.h"

#include "ui/geometry/Measurements.h"
#include "ui/geometry/ShapeCatalogue.h"
#include "ui/geometry/ShapeConstraint.h"
#include "ui/geometry/ShapeRecognition.h"

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

// Works in surface pixels or in world units, but both points must be in the same space.
double distance(Point a, Point b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }
Point rounded(Point p) { return {roundTenth(p[0]), roundTenth(p[1])}; }

// Both minimums are compared with world distances, so their size on screen grows with the zoom: an
// arm of 12 units is 24 pixels long at zoom 2.
constexpr double kMinArm = 12;
constexpr double kMinShape = 3;
// Used as an exponent, so equal wheel steps scale by equal factors: a delta of 100 multiplies the
// zoom by exp(-1), about 0.37, and -100 by about 2.72.
constexpr double kWheelZoomRate = 0.01;

}  // namespace

double clampZoom(double zoom) { return std::clamp(zoom, minZoom, maxZoom); }

BoardInteraction::BoardInteraction(BoundsCache& bounds, Callbacks callbacks) : picks_(bounds), callbacks_(std::move(callbacks)) {}

// The static empty list gives callers a valid reference when there is no page. Otherwise the
// reference points into the current page's list, so don't hold it across setInputs.
const ItemList& BoardInteraction::items() const {
    static const ItemList empty;
    return inputs_.page ? *inputs_.page->items : empty;
}

void BoardInteraction::setInputs(BoardInputs next) {
    // The comparisons must run before inputs_ is overwritten. A missing page on either side counts
    // as a change of note, even when both are missing.
    const bool noteChanged = !inputs_.page || !next.page || inputs_.page->id != next.page->id;
    const bool toolChanged = inputs_.tool != next.tool;
    // A change of color or size alone asks for no redraw, because startDrawing reads them only at
    // the next press.
    const bool drawn = noteChanged || toolChanged || inputs_.page != next.page || inputs_.theme != next.theme ||
                       inputs_.measure.show != next.measure.show || inputs_.measure.unit != next.measure.unit;
    inputs_ = std::move(next);
    if (noteChanged || toolChanged) clearTransient();
    // The same note can arrive with a new list that no longer holds the selected item, so the
    // selection is checked on every update.
    validateSelection();
    if (inputs_.page) chipZoom_ = pageView().zoom;
    if (drawn) redraw();
}

void BoardInteraction::clearTransient() {
    pendingAngle_.reset();
    selection_.reset();
}

void BoardInteraction::validateSelection() {
    if (!selection_) return;
    const auto& list = items();
    if (std::none_of(list.begin(), list.end(), [&](const ItemPtr& i) { return i->id == *selection_; })) selection_.reset();
}

// The first look at a page stores a default view for it, which is why this can't be const. The
// result is a copy; changes have to go through setView.
ViewState BoardInteraction::pageView() {
    if (!inputs_.page) return {};
    return views_.try_emplace(inputs_.page->id, ViewState{}).first->second;
}

// Views are kept by page id, so each note gets back its own position and zoom. Without a page only
// the chip's zoom changes.
void BoardInteraction::setView(ViewState view) {
    view.zoom = clampZoom(view.zoom);
    if (inputs_.page) views_[inputs_.page->id] = view;
    chipZoom_ = view.zoom;
    redraw();
}

// The view holds the world point at the board's top-left corner: with x 10 and zoom 2, surface x
// 100 becomes 100 / 2 + 10 = 60.
Point BoardInteraction::toWorld(Point s) {
    const ViewState v = pageView();
    return {s[0] / v.zoom + v.x, s[1] / v.zoom + v.y};
}

bool BoardInteraction::isPanPointer(int id) const {
    return std::any_of(panPointers_.begin(), panPointers_.end(), [&](const auto& p) { return p.first == id; });
}

// The result points into the actions_ vector, so adding or erasing an action makes it invalid.
PointerAction* BoardInteraction::actionFor(int id) {
    for (auto& [pid, action] : actions_)
        if (pid == id) return &action;
    return nullptr;
}

// Gestures -----------------------------------------------------------------

void BoardInteraction::anchorGesture() {
    // Runs whenever a pan pointer arrives or leaves. panMove measures from this anchor, so without
    // a fresh one the view would jump when a pinch turns into a one-finger pan or back.
    if (panPointers_.empty()) {
        gesture_.reset();
        return;
    }
    PanGesture g;
    g.view = pageView();
    g.zoom = g.view.zoom;
    // The two earliest pointers define the pinch; a third is tracked but has no effect until one
    // of them lifts.
    if (panPointers_.size() >= 2) {
        const Point p = panPointers_[0].second, q = panPointers_[1].second;
        g.dist = distance(p, q);
        g.mid = {(p[0] + q[0]) / 2, (p[1] + q[1]) / 2};
    } else {
        g.mid = panPointers_[0].second;
    }
    gesture_ = g;
}

void BoardInteraction::panDown(int id, Point surface) {
    panPointers_.emplace_back(id, surface);
    anchorGesture();
}

void BoardInteraction::panMove(int id, Point surface) {
    for (auto& [pid, point] : panPointers_)
        if (pid == id) point = surface;
    if (!gesture_) return;
    // Each move is worked out from the anchored view and not from the previous move, so rounding
    // errors don't add up.
    const PanGesture& g = *gesture_;
    if (panPointers_.size() >= 2) {
        // Pointers that began on the same spot give no ratio to scale by.
        if (g.dist <= 0) return;
        const Point p = panPointers_[0].second, q = panPointers_[1].second;
        const Point m{(p[0] + q[0]) / 2, (p[1] + q[1]) / 2};
        // Fingers that were 100 pixels apart and are now 200 apart double the anchored zoom. It is
        // clamped here, before the offset is derived from it, so that both agree at the limits.
        const double z = clampZoom(g.zoom * distance(p, q) / g.dist);
        // w is the world point that lay under the anchored midpoint. The new offset solves m / z +
        // x = w, which keeps that point between the fingers.
        const Point w{g.mid[0] / g.view.zoom + g.view.x, g.mid[1] / g.view.zoom + g.view.y};
        setView({w[0] - m[0] / z, w[1] - m[1] / z, z});
    } else {
        const Point p = panPointers_[0].second;
        // The content follows the finger, so the view moves the other way: 50 pixels to the right
        // at zoom 2 lowers x by 25.
        setView({g.view.x - (p[0] - g.mid[0]) / g.view.zoom, g.view.y - (p[1] - g.mid[1]) / g.view.zoom, g.view.zoom});
    }
}

void BoardInteraction::wheel(Point c, double dx, double dy, bool zoomKey) {
    const ViewState v = pageView();
    if (zoomKey) {
        const double z = clampZoom(v.zoom * std::exp(-dy * kWheelZoomRate));
        // The world point under the cursor is taken at the old zoom, then the offset is chosen so
        // that it stays under the cursor at the new one.
        const Point w{c[0] / v.zoom + v.x, c[1] / v.zoom + v.y};
        setView({w[0] - c[0] / z, w[1] - c[1] / z, z});
    } else {
        setView({v.x + dx / v.zoom, v.y + dy / v.zoom, v.zoom});
    }
}

// Pointers -----------------------------------------------------------------

void BoardInteraction::pointerDown(const PointerEvent& e) {
    // Fires for each press, even when there is no page to act on.
    if (callbacks_.pointerStart) callbacks_.pointerStart();
    if (!inputs_.page) return;
    const std::string& tool = inputs_.tool;
    if (tool == "select" && e.button == 0 && panPointers_.empty()) {
        selectPress(e, toWorld(e.surface));
        return;
    }
    // Once a pointer is panning, a second one skips the image handles and joins the pan below,
    // which makes a pinch.
    if (tool == "hand" && e.button == 0 && panPointers_.empty()) {
        const ViewState v = pageView();
        const Point p = toWorld(e.surface);
        if (auto handle = imageHandleAt(items(), p, v.zoom)) {
            PointerAction a;
            a.type = PointerAction::Type::Image;
            a.mode = handle->mode;
            a.orig = handle->orig;
            // Starts as a copy of the original, so finish can compare fields even if the pointer
            // never moved.
            a.item = std::make_shared<const Item>(*handle->orig);
            a.start = p;
            actions_.emplace_back(e.id, std::move(a));
            redraw();
            return;
        }
    }
    // The middle and right buttons pan with any tool.
    if (tool == "hand" || e.button == 1 || e.button == 2) {
        panDown(e.id, e.surface);
        return;
    }
    // Only the mouse is held to its primary button; a pen's eraser end must get through to
    // startDrawing.
    if (e.type == PointerType::Mouse && e.button != 0) return;
    startDrawing(e);
    redraw();
}

void BoardInteraction::startDrawing(const PointerEvent& e) {
    const std::string& tool = inputs_.tool;
    const Point q = toWorld(e.surface);
    const Point p = rounded(q);
    auto item = std::make_shared<Item>();
    item->id = newId();
    PointerAction a;
    // live and item are the same object, so what the branches below fill in is already part of the
    // action.
    a.live = item;
    // The eraser end of a pen erases whichever drawing tool is chosen.
    if (tool == "eraser" || e.button == eraserButton) {
        item->kind = "erase";
        item->size = inputs_.size * 6;
        item->points = std::vector<Sample>{{p[0], p[1], 0.5}};
        item->pointPairs = true;
        a.type = PointerAction::Type::Erase;
        a.screen = e.surface;
    } else if (tool == "pen" || tool == "highlighter" || tool == "magic") {
        // A pen that reports zero pressure is treated like a mouse or finger: each sample then
        // gets the fixed value 0.5.
        const bool pressure = e.type == PointerType::Pen && e.pressure > 0;
        item->kind = tool == "highlighter" ? "highlighter" : "pen";
        item->color = inputs_.color;
        item->size = inputs_.size;
        item->pen = pressure;
        item->points = std::vector<Sample>{{p[0], p[1], pressure ? e.pressure : 0.5}};
        a.type = PointerAction::Type::Item;
        a.magic = tool == "magic";
    } else if (tool == "angle") {
        a.type = PointerAction::Type::Angle;
        // An angle takes two presses. The first places the vertex v and drags arm a, which finish
        // keeps in pendingAngle_; the second drags arm b from there.
        if (pendingAngle_) {
            *item = *pendingAngle_;  // the same id: the pending angle gets its second arm
            item->b = rounded(snapAngleArm(*pendingAngle_->v, *pendingAngle_->a, p));
            a.stage = 2;
        } else {
            item->kind = "angle";
            item->color = inputs_.color;
            item->size = inputs_.size;
            // All three points start together, so a press without a drag has an arm of zero length
            // and finish drops it.
            item->v = item->a = item->b = p;
            a.stage = 1;
        }
    } else if (isShapeKind(tool)) {
        item->kind = tool;
        item->color = inputs_.color;
        item->size = inputs_.size;
        item->a = item->b = p;
        a.type = PointerAction::Type::Item;
    } else {
        return;  // e.g. a second finger with the select tool while another pans
    }
    actions_.emplace_back(e.id, std::move(a));
}

// Tries the delete badge first, then an item to drag, and pans when neither is hit.
void BoardInteraction::selectPress(const PointerEvent& e, Point p) {
    const Point s = e.surface;
    const auto box = selectionBox();
    // The box is in surface pixels, hence s and not p. The badge is centred on the top-right
    // corner and reaches outside the box, so it can't wait for the test of the box below.
    if (box && distance(s, {box->x + box->w, box->y}) < handleSize) {
        deleteSelection();  // the badge
        return;
    }
    const ViewState v = pageView();
    // Dividing by the zoom keeps the tolerance the same size on screen.
    ItemPtr c = pickItem(items(), p[0], p[1], pickTolerance / v.zoom, picks_);
    if (box && s[0] >= box->x && s[0] <= box->x + box->w && s[1] >= box->y && s[1] <= box->y + box->h) {
        ItemPtr k;
        for (const auto& item : items())
            if (item->id == *selection_) k = item;
        // Inside its box the selected item wins unless the item hit is smaller. With a selected
        // area of 400, a hit of area 100 takes over, while one of 400 or 900 leaves the selection
        // as it is.
        if (k && (!c || pickArea(c, picks_) >= pickArea(k, picks_))) c = k;
    }
    if (c) {
        // The press selects at once and also begins a drag; a release within the dead zone leaves
        // just the selection.
        selection_ = c->id;
        PointerAction a;
        a.type = PointerAction::Type::Drag;
        a.orig = c;
        a.item = c;
        a.start = p;
        actions_.emplace_back(e.id, std::move(a));
        redraw();
        return;
    }
    // panDown doesn't redraw, so the vanished selection frame has to ask for it.
    const bool hadSelection = selection_.has_value();
    selection_.reset();
    panDown(e.id, s);
    if (hadSelection) redraw();
}

void BoardInteraction::pointerMove(const PointerEvent& e) {
    if (isPanPointer(e.id)) {
        panMove(e.id, e.surface);
        return;
    }
    PointerAction* action = actionFor(e.id);
    if (!action) return;
    if (e.samples.empty()) {
        moveSample(*action, e.surface, e.pressure);
    } else {
        // Coalesced samples are all fed in, in order, so fast strokes keep their shape; the
        // event's own position is then not used.
        for (const PointerSample& s : e.samples) moveSample(*action, s.surface, s.pressure);
    }
    redraw();
}

void BoardInteraction::moveSample(PointerAction& a, Point surface, double pressure) {
    const ViewState v = pageView();
    const Point q = toWorld(surface);
    switch (a.type) {
    case PointerAction::Type::Angle:
        if (a.stage == 1) a.live->a = rounded(q);
        else a.live->b = rounded(snapAngleArm(*a.live->v, *a.live->a, q));
        return;
    case PointerAction::Type::Erase: {
        auto& pts = *a.live->points;
        // Samples closer than one screen pixel are skipped, which at zoom 4 means 0.25 world
        // units.
        if (distance(q, {pts.back().x, pts.back().y}) >= 1 / v.zoom) pts.push_back({roundTenth(q[0]), roundTenth(q[1]), 0.5});
        a.screen = surface;
        return;
    }
    case PointerAction::Type::Item:
        if (isPenLike(*a.live)) {
            auto& pts = *a.live->points;
            if (distance(q, {pts.back().x, pts.back().y}) < 0.6 / v.zoom) return;
            // Pressure is kept to two decimals: 0.4567 becomes floor(46.17) / 100 = 0.46.
            const double stored = a.live->pen.value_or(false) ? std::floor(pressure * 100 + 0.5) / 100 : 0.5;
            pts.push_back({roundTenth(q[0]), roundTenth(q[1]), stored});
        } else {
            a.live->b = rounded(constrainShapeEnd(a.live->kind, *a.live->a, q));
        }
        return;
    case PointerAction::Type::Drag: {
        const Point d{q[0] - a.start[0], q[1] - a.start[1]};
        // The dead zone holds only until the first real move. After that item differs from orig,
        // so the copy follows the pointer even back to its start.
        if (a.item == a.orig && std::hypot(d[0], d[1]) < dragDeadZone / v.zoom) return;
        // Shifts the original by the whole offset, never the previous copy, so rounding doesn't
        // accumulate.
        a.item = translateItem(*a.orig, d[0], d[1]);
        return;
    }
    case PointerAction::Type::Image: {
        const Point d{q[0] - a.start[0], q[1] - a.start[1]};
        const Item& o = *a.orig;
        auto next = std::make_shared<Item>(o);
        if (a.mode == ImageMode::Move) {
            next->x = roundTenth(o.x.value_or(0) + d[0]);
            next->y = roundTenth(o.y.value_or(0) + d[1]);
        } else if (a.mode == ImageMode::Resize) {
            const double ow = o.w.value_or(0), oh = o.h.value_or(0);
            // Only horizontal movement counts, and the height follows in proportion: a 200 by 100
            // image dragged 50 to the right becomes 250 by 125. A width of zero gives no ratio, so
            // the height stays.
            const double w = std::max(minImageWidth, ow + d[0]);
            next->w = roundTenth(w);
            next->h = roundTenth(ow > 0 ? w * oh / ow : oh);
        } else {
            // The delete handle changes nothing while moving; pointerUp decides.
            return;
        }
        a.item = std::move(next);
        a.screen = surface;
        return;
    }
    }
}

void BoardInteraction::pointerUp(const PointerEvent& e) {
    if (isPanPointer(e.id)) {
        std::erase_if(panPointers_, [&](const auto& p) { return p.first == e.id; });
        // A finger that stays down goes on panning from its present position.
        anchorGesture();
        return;
    }
    auto it = std::find_if(actions_.begin(), actions_.end(), [&](const auto& a) { return a.first == e.id; });
    if (it == actions_.end()) return;
    // Taken out before finish runs, so a commit callback that asks for liveItems or hiddenIds no
    // longer sees this action.
    PointerAction action = std::move(it->second);
    actions_.erase(it);
    if (action.type == PointerAction::Type::Image) action.screen = e.surface;
    if (action.type == PointerAction::Type::Image && action.mode == ImageMode::Delete) {
        const Item& o = *action.orig;
        const Point corner{o.x.value_or(0) + o.w.value_or(0), o.y.value_or(0)};
        // The release must still be near the image's top-right corner; sliding away first cancels
        // the deletion.
        if (distance(toWorld(e.surface), corner) <= 1.2 * handleSize / pageView().zoom) commitRemove(o.id);
        redraw();
        return;
    }
    finish(std::move(action));
    redraw();
}

void BoardInteraction::finish(PointerAction a) {
    switch (a.type) {
    case PointerAction::Type::Angle: {
        const Item& angle = *a.live;
        if (a.stage == 1) {
            // The first arm commits nothing. It waits for the second press if longer than kMinArm,
            // otherwise the angle is forgotten.
            pendingAngle_ = distance(*angle.a, *angle.v) > kMinArm ? a.live : nullptr;
        } else {
            pendingAngle_.reset();
            if (distance(*angle.b, *angle.v) > kMinArm) commitAppend(a.live);
        }
        return;
    }
    case PointerAction::Type::Erase: {
        const auto& list = items();
        // An eraser stroke is stored as an item of its own, and is dropped when the note holds
        // nothing it could erase.
        if (std::any_of(list.begin(), list.end(), [](const ItemPtr& i) { return i->kind != "erase"; })) commitAppend(a.live);
        return;
    }
    case PointerAction::Type::Item:
        if (a.magic) {
            // When no shape is recognized, the stroke is kept as drawn.
            if (auto shape = recognizeShape(*a.live->points, *a.live)) commitAppend(std::make_shared<const Item>(std::move(*shape)));
            else commitAppend(a.live);
        } else if (isPenLike(*a.live)) {
            commitAppend(a.live);
        } else if (distance(*a.live->a, *a.live->b) >= kMinShape) {
            commitAppend(a.live);
        }
        return;
    case PointerAction::Type::Drag:
        // Comparing pointers is enough, because moveSample makes a new object once the dead zone
        // is left.
        if (a.item != a.orig) commitReplace(a.orig->id, a.item);
        return;
    case PointerAction::Type::Image: {
        const Item &o = *a.orig, &n = *a.item;
        // The height changes only along with the width, so it needs no test of its own.
        if (n.x != o.x || n.y != o.y || n.w != o.w) commitReplace(o.id, a.item);
        return;
    }
    }
}

bool BoardInteraction::deleteSelection() {
    if (!selection_) return false;
    // Copied first, since the reset destroys the string.
    const std::string id = *selection_;
    selection_.reset();
    commitRemove(id);
    redraw();
    return true;
}

std::optional<ScreenBox> BoardInteraction::selectionBox() {
    if (inputs_.tool != "select" || !selection_) return std::nullopt;
    // A dragged item's frame must follow the moving copy, not the committed item that is still in
    // the list.
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
        const PointerAction& a = it->second;
        // A moved copy is live: its bounds are taken afresh, never kept.
        if (a.type == PointerAction::Type::Drag && a.orig->id == *selection_)
            return selectionBoxOf(a.item == a.orig ? picks_.bounds(a.orig) : computeItemBounds(*a.item), pageView());
    }
    for (const auto& i : items())
        if (i->id == *selection_) return selectionBoxOf(picks_.bounds(i), pageView());
    return std::nullopt;
}

ItemList BoardInteraction::liveItems() const {
    ItemList live;
    bool angleAction = false;
    for (const auto& [id, a] : actions_) {
        live.push_back(a.drawn());
        angleAction = angleAction || a.type == PointerAction::Type::Angle;
    }
    // An angle in progress already carries the pending one's first arm, so adding both would draw
    // it twice.
    if (pendingAngle_ && !angleAction) live.push_back(pendingAngle_);
    return live;
}

// liveItems supplies the moving copies of these items; drawing the committed originals too would
// show them doubled.
std::unordered_set<std::string> BoardInteraction::hiddenIds() const {
    std::unordered_set<std::string> hidden;
    for (const auto& [id, a] : actions_)
        if (a.type == PointerAction::Type::Drag || a.type == PointerAction::Type::Image) hidden.insert(a.orig->id);
    return hidden;
}

// Commits --------------------------------------------------------------------

void BoardInteraction::commitAppend(ItemPtr item) {
    if (!callbacks_.commit) return;
    // Commits hand over a function and not a finished list, so the change applies to whatever list
    // the callback passes in. That list is copied and never altered, while the items themselves
    // are shared.
    callbacks_.commit([item = std::move(item)](const ItemListPtr& list) {
        auto next = std::make_shared<ItemList>(*list);
        next->push_back(item);
        return ItemListPtr(std::move(next));
    });
}

void BoardInteraction::commitRemove(const std::string& id) {
    if (!callbacks_.commit) return;
    callbacks_.commit([id](const ItemListPtr& list) {
        // Returning the very same pointer shows that nothing changed.
        if (std::none_of(list->begin(), list->end(), [&](const ItemPtr& i) { return i->id == id; })) return list;
        auto next = std::make_shared<ItemList>();
        next->reserve(list->size());
        for (const auto& i : *list)
            if (i->id != id) next->push_back(i);
        return ItemListPtr(std::move(next));
    });
}

void BoardInteraction::commitReplace(const std::string& id, ItemPtr item) {
    if (!callbacks_.commit) return;
    callbacks_.commit([id, item = std::move(item)](const ItemListPtr& list) {
        auto next = std::make_shared<ItemList>(*list);
        // Replacing in place keeps the item's position in the list.
        for (auto& i : *next)
            if (i->id == id) i = item;
        return ItemListPtr(std::move(next));
    });
}

}  // namespace quorvel
