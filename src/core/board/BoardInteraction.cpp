// The board's input side as plain logic.
#include "core/board/BoardInteraction.h"

#include "core/geom/Vector.h"

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

// A wheel delta of 100 scales the zoom by exp(-1), about 0.37, and -100 by about 2.72, so equal
// turns in opposite directions cancel out between the limits.
constexpr double kWheelZoomRate = 0.01;

}  // namespace

double clampZoom(double zoom) { return std::clamp(zoom, minZoom, maxZoom); }

BoardInteraction::BoardInteraction(BoundsCache& bounds, Callbacks callbacks) : picks_(bounds), callbacks_(std::move(callbacks)) {}

const ItemList& BoardInteraction::items() const {
    static const ItemList empty;
    return inputs_.page ? *inputs_.page->items : empty;
}

void BoardInteraction::setInputs(BoardInputs next) {
    const bool noteChanged = !inputs_.page || !next.page || inputs_.page->id != next.page->id;
    const bool toolChanged = inputs_.tool != next.tool;
    const bool drawn = noteChanged || toolChanged || inputs_.page != next.page || inputs_.theme != next.theme ||
                       inputs_.measure.show != next.measure.show || inputs_.measure.unit != next.measure.unit;
    if (text_) {
        // The main screen ends a box before it changes the note: one still open here has no note to go to.
        if (noteChanged) text_.reset();
        else if (toolChanged) endTextEdit();
        else if (inputs_.color != next.color || inputs_.size != next.size) text_->setStyle(next.color, textSizeFor(next.size));
        if (!text_ && onTextEditing_) onTextEditing_(false);
    }
    inputs_ = std::move(next);
    if (noteChanged || toolChanged) clearTransient();
    validateSelection();
    if (inputs_.page) chipZoom_ = pageView().zoom;
    if (drawn) redraw();
}

void BoardInteraction::clearTransient() {
    pendingAngle_.reset();
    selection_.reset();
    lastTap_.reset();
}

// Drops a selection whose item is no longer in the current list, for example after a new page
// object arrived without it.
void BoardInteraction::validateSelection() {
    if (!selection_) return;
    const auto& list = items();
    if (std::none_of(list.begin(), list.end(), [&](const ItemPtr& i) { return i->id == *selection_; })) selection_.reset();
}

ViewState BoardInteraction::viewOf(const std::string& pageId) const {
    if (const auto found = views_.find(pageId); found != views_.end()) return found->second;
    // A note still to be fitted is built ahead at the view it will first show.
    if (const auto fit = fits_.find(pageId); fit != fits_.end() && surface_.width > 0 && surface_.height > 0)
        return fittedView(fit->second.page, surface_, insets_, fit->second.sharpestZoom);
    return {};
}

ViewState BoardInteraction::pageView() {
    if (!inputs_.page) return {};
    const std::string& id = inputs_.page->id;
    if (const auto found = views_.find(id); found != views_.end()) return found->second;
    ViewState first;
    if (const auto fit = fits_.find(id); fit != fits_.end()) {
        // Until the board knows its size there is nothing to fit into: the fit waits.
        if (!(surface_.width > 0) || !(surface_.height > 0)) return first;
        first = fittedView(fit->second.page, surface_, insets_, fit->second.sharpestZoom);
        fits_.erase(fit);
    }
    return views_.emplace(id, first).first->second;
}

void BoardInteraction::fitWhenFirstShown(const std::string& pageId, PageRect page, double sharpestZoom) {
    if (views_.contains(pageId)) return;
    fits_[pageId] = {page, sharpestZoom};
}

void BoardInteraction::fitNow(PageRect page, double sharpestZoom) {
    if (!inputs_.page || !(surface_.width > 0) || !(surface_.height > 0)) return;
    setView(fittedView(page, surface_, insets_, sharpestZoom));
}

// Without a page the view itself is not stored, but the chip's zoom still changes and a redraw is
// asked for.
void BoardInteraction::setView(ViewState view) {
    view.zoom = clampZoom(view.zoom);
    if (inputs_.page) views_[inputs_.page->id] = view;
    chipZoom_ = view.zoom;
    redraw();
}

// At zoom 2 with the view's x at 100, surface x 50 is world x 125.
Point BoardInteraction::toWorld(Point s) {
    const ViewState v = pageView();
    return {s[0] / v.zoom + v.x, s[1] / v.zoom + v.y};
}

bool BoardInteraction::isPanPointer(int id) const {
    return std::any_of(panPointers_.begin(), panPointers_.end(), [&](const auto& p) { return p.first == id; });
}

PointerAction* BoardInteraction::handlerFor(int id) {
    for (auto& [pid, action] : actions_)
        if (pid == id) return action.get();
    return nullptr;
}

// Gestures -----------------------------------------------------------------

void BoardInteraction::anchorGesture() {
    if (panPointers_.empty()) {
        gesture_.reset();
        return;
    }
    PanGesture g;
    g.view = pageView();
    g.zoom = g.view.zoom;
    if (panPointers_.size() >= 2) {
        const Point p = panPointers_[0].second, q = panPointers_[1].second;
        g.dist = vec::dist(p, q);
        g.mid = vec::mid(p, q);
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
    const PanGesture& g = *gesture_;
    if (panPointers_.size() >= 2) {
        if (g.dist <= 0) return;
        const Point p = panPointers_[0].second, q = panPointers_[1].second;
        const Point m = vec::mid(p, q);
        const double z = clampZoom(g.zoom * vec::dist(p, q) / g.dist);
        const Point w{g.mid[0] / g.view.zoom + g.view.x, g.mid[1] / g.view.zoom + g.view.y};
        setView({w[0] - m[0] / z, w[1] - m[1] / z, z});
    } else {
        const Point p = panPointers_[0].second;
        setView({g.view.x - (p[0] - g.mid[0]) / g.view.zoom, g.view.y - (p[1] - g.mid[1]) / g.view.zoom, g.view.zoom});
    }
}

void BoardInteraction::wheel(Point c, double dx, double dy, bool zoomKey) {
    const ViewState v = pageView();
    if (zoomKey) {
        // Clamped here although setView() clamps too, because the origin below is worked out from
        // z: at a zoom limit an unclamped value would shift the view instead of leaving it still.
        const double z = clampZoom(v.zoom * std::exp(-dy * kWheelZoomRate));
        const Point w{c[0] / v.zoom + v.x, c[1] / v.zoom + v.y};
        setView({w[0] - c[0] / z, w[1] - c[1] / z, z});
    } else {
        setView({v.x + dx / v.zoom, v.y + dy / v.zoom, v.zoom});
    }
}

// Pointers -----------------------------------------------------------------

ToolPress BoardInteraction::pressOf(const PointerEvent& e) {
    return {e.surface, toWorld(e.surface), e.type, e.button, e.pressure, inputs_.color, inputs_.size, inputs_.eraser};
}

void BoardInteraction::pointerDown(const PointerEvent& e) {
    now_ = e.time;
    const PointerRoute route = rules_.down(e.id, {e.type, e.contactMm, e.time}, inputs_.penOnly);
    if (route == PointerRoute::ignore) return;
    if (e.type == PointerType::Pen && callbacks_.penDown) callbacks_.penDown();
    if (callbacks_.pointerStart) callbacks_.pointerStart();
    if (!inputs_.page) return;
    if (route == PointerRoute::pan) {
        panDown(e.id, e.surface);
        return;
    }
    const Tool tool = inputs_.tool;
    const ToolAction press = toolRow(tool).action;
    if (text_ && e.button == 0 && panPointers_.empty()) {
        const Point p = toWorld(e.surface);
        if (text_->contains(p, dragDeadZone / pageView().zoom)) {
            text_->placeCaret(p);
            redraw();
            return;
        }
        // A tap elsewhere ends the box; with the text tool that is all it does.
        endTextEdit();
        if (press == ToolAction::text) return;
    }
    if (press == ToolAction::select && e.button == 0 && panPointers_.empty()) {
        selectPress(e, toWorld(e.surface));
        return;
    }
    if (press == ToolAction::hand && e.button == 0 && panPointers_.empty()) {
        if (auto handle = startImageHandle(*this, pressOf(e))) {
            actions_.emplace_back(e.id, std::move(handle));
            redraw();
            return;
        }
    }
    if (press == ToolAction::hand || e.button == 1 || e.button == 2) {
        panDown(e.id, e.surface);
        return;
    }
    if (e.type == PointerType::Mouse && e.button != 0) return;
    // A pen's eraser end erases whatever the tool.
    if (auto action = startDrawing(e.button == eraserButton ? Tool{ToolKind::eraser} : tool, *this, pressOf(e)))
        actions_.emplace_back(e.id, std::move(action));
    redraw();
}

void BoardInteraction::selectPress(const PointerEvent& e, Point p) {
    const Point s = e.surface;
    const auto box = selectionBox();
    if (box && vec::dist(s, {box->x + box->w, box->y}) < handleSize) {
        deleteSelection();  // the badge
        return;
    }
    if (textHandlePress(e, p)) return;
    const ViewState v = pageView();
    ItemPtr c = pickItem(items(), p[0], p[1], pickTolerance / v.zoom, picks_);
    if (box && s[0] >= box->x && s[0] <= box->x + box->w && s[1] >= box->y && s[1] <= box->y + box->h) {
        ItemPtr k;
        for (const auto& item : items())
            if (item->id == *selection_) k = item;
        if (k && (!c || pickArea(c, picks_) >= pickArea(k, picks_))) c = k;
    }
    if (c && kindTraits(c->kind).drawn == Drawn::lines && lastTap_ && lastTap_->id == c->id && e.timeMs - lastTap_->timeMs <= kDoubleTapMs &&
        vec::dist(s, lastTap_->surface) <= pickTolerance) {
        lastTap_.reset();
        editText(std::make_shared<Item>(*c), c);
        return;
    }
    if (c) lastTap_ = Tap{c->id, e.timeMs, s};
    else lastTap_.reset();
    if (c) {
        selection_ = c->id;
        actions_.emplace_back(e.id, startDrag(c, p));
        redraw();
        return;
    }
    const bool hadSelection = selection_.has_value();
    selection_.reset();
    panDown(e.id, s);
    if (hadSelection) redraw();
}

void BoardInteraction::pointerMove(const PointerEvent& e) {
    now_ = e.time;
    if (isPanPointer(e.id)) {
        panMove(e.id, e.surface);
        return;
    }
    PointerAction* action = handlerFor(e.id);
    if (!action) return;
    if (e.samples.empty()) {
        action->move(*this, toWorld(e.surface), e.surface, e.pressure);
    } else {
        for (const PointerSample& s : e.samples) action->move(*this, toWorld(s.surface), s.surface, s.pressure);
    }
    redraw();
}

void BoardInteraction::pointerUp(const PointerEvent& e) {
    now_ = e.time;
    rules_.up(e.id, e.time);
    if (isPanPointer(e.id)) {
        std::erase_if(panPointers_, [&](const auto& p) { return p.first == e.id; });
        anchorGesture();
        return;
    }
    auto it = std::find_if(actions_.begin(), actions_.end(), [&](const auto& a) { return a.first == e.id; });
    if (it == actions_.end()) return;
    std::unique_ptr<PointerAction> action = std::move(it->second);
    actions_.erase(it);
    action->finish(*this, e.surface);
    redraw();
}

bool BoardInteraction::deleteSelection() {
    if (!selection_ || text_) return false;
    const std::string id = *selection_;
    selection_.reset();
    commitRemove(id);
    redraw();
    return true;
}

ItemPtr BoardInteraction::selectedItem() const {
    if (!selection_) return nullptr;
    for (const auto& item : items())
        if (item->id == *selection_) return item;
    return nullptr;
}

std::optional<ScreenBox> BoardInteraction::textHandlesBox() {
    const ItemPtr selected = selectedItem();
    if (!selected || kindTraits(selected->kind).drawn != Drawn::lines) return std::nullopt;
    return selectionBox();
}

bool BoardInteraction::textHandlePress(const PointerEvent& e, Point world) {
    const auto box = textHandlesBox();
    if (!box) return false;
    const Point s = e.surface;
    const double right = box->x + box->w;
    std::optional<TextHandle> handle;
    if (vec::dist(s, {right, box->y + box->h}) < handleSize) handle = TextHandle::size;
    else if (vec::dist(s, {right, box->y + box->h / 2}) < handleSize) handle = TextHandle::width;
    if (!handle) return false;
    actions_.emplace_back(e.id, startTextHandle(selectedItem(), *handle, world));
    redraw();
    return true;
}

// Text -------------------------------------------------------------------------

void BoardInteraction::editText(std::shared_ptr<Item> live, ItemPtr orig) {
    if (text_) endTextEdit();
    selection_.reset();
    text_.emplace(std::move(live), std::move(orig));
    if (onTextEditing_) onTextEditing_(true);
    redraw();
}

ItemPtr BoardInteraction::textAt(Point p) {
    const ItemList& list = items();
    for (size_t k = list.size(); k-- > 0;) {
        const ItemPtr& item = list[k];
        if (kindTraits(item->kind).drawn != Drawn::lines) continue;
        const Bounds& b = picks_.bounds(item);
        if (p[0] >= b.minX && p[0] <= b.maxX && p[1] >= b.minY && p[1] <= b.maxY && !erasedAt(list, k, p[0], p[1])) return item;
    }
    return nullptr;
}

void BoardInteraction::typeText(std::string_view utf8) {
    if (!text_) return;
    text_->type(utf8);
    redraw();
}

void BoardInteraction::composeText(std::string utf8) {
    if (!text_) return;
    text_->setPreedit(std::move(utf8));
    redraw();
}

std::pair<std::string, size_t> BoardInteraction::textAroundCaret() const {
    if (!text_) return {};
    const std::string& text = *text_->live()->text;
    const size_t caret = text_->caret();
    const size_t newline = caret == 0 ? std::string::npos : text.rfind('\n', caret - 1);
    const size_t begin = newline == std::string::npos ? 0 : newline + 1;
    const size_t end = std::min(text.find('\n', caret), text.size());
    return {text.substr(begin, end - begin), caret - begin};
}

void BoardInteraction::textKey(TextKey key) {
    if (!text_) return;
    text_->key(key);
    redraw();
}

void BoardInteraction::endTextEdit() {
    if (!text_) return;
    TextEdit edit = std::move(*text_);
    text_.reset();
    ItemPtr done = edit.live();
    switch (edit.outcome()) {
        case TextEdit::Outcome::nothing: break;
        case TextEdit::Outcome::append: commitAppend(std::move(done)); break;
        case TextEdit::Outcome::replace: commitReplace(edit.orig()->id, std::move(done)); break;
        case TextEdit::Outcome::remove: commitRemove(edit.orig()->id); break;
    }
    if (onTextEditing_) onTextEditing_(false);
    redraw();
}

bool BoardInteraction::editSelectedText() {
    if (toolRow(inputs_.tool).action != ToolAction::select) return false;
    const ItemPtr selected = selectedItem();
    if (!selected || kindTraits(selected->kind).drawn != Drawn::lines) return false;
    editText(std::make_shared<Item>(*selected), selected);
    return true;
}

std::optional<ScreenBox> BoardInteraction::textEditBox() {
    if (!text_) return std::nullopt;
    const ItemPtr shown = text_->shown();
    const Item& item = *shown;
    const TextLayout layout = layoutText(item);
    const ViewState v = pageView();
    const double w = std::max(layout.width, item.size.value_or(0) * 0.5);
    const double h = layout.lineHeight * static_cast<double>(layout.lines.size());
    return ScreenBox{(item.x.value_or(0) - v.x) * v.zoom - 6, (item.y.value_or(0) - v.y) * v.zoom - 4, w * v.zoom + 12, h * v.zoom + 8};
}

std::optional<ScreenBox> BoardInteraction::textCaret() {
    if (!text_) return std::nullopt;
    const TextCaret c = text_->caretBox();
    const ViewState v = pageView();
    return ScreenBox{(c.x - v.x) * v.zoom, (c.y - v.y) * v.zoom, 2, c.height * v.zoom};
}

std::optional<ScreenBox> BoardInteraction::selectionBox() {
    if (toolRow(inputs_.tool).action != ToolAction::select || !selection_) return std::nullopt;
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
        const ItemPtr& orig = it->second->replaces();
        const ItemPtr shown = it->second->drawn();
        // A moved copy is live: its bounds are taken afresh, never kept.
        if (orig && orig->id == *selection_) return selectionBoxOf(shown == orig ? picks_.bounds(orig) : computeItemBounds(*shown), pageView());
    }
    for (const auto& i : items())
        if (i->id == *selection_) return selectionBoxOf(picks_.bounds(i), pageView());
    return std::nullopt;
}

ItemList BoardInteraction::liveItems() const {
    ItemList live;
    bool angleAction = false;
    for (const auto& [id, a] : actions_) {
        if (ItemPtr shown = a->drawn()) live.push_back(std::move(shown));
        angleAction = angleAction || a->drawsAngle();
    }
    if (pendingAngle_ && !angleAction) live.push_back(pendingAngle_);
    if (text_) live.push_back(text_->shown());
    return live;
}

std::unordered_set<std::string> BoardInteraction::hiddenIds() const {
    std::unordered_set<std::string> hidden;
    for (const auto& [id, a] : actions_) {
        if (const ItemPtr& orig = a->replaces()) hidden.insert(orig->id);
        a->hides(hidden);
    }
    if (text_ && text_->orig()) hidden.insert(text_->orig()->id);
    return hidden;
}

ItemPtr BoardInteraction::shownInstead(const std::string& itemId) const {
    ItemPtr shown;
    for (const auto& [id, a] : actions_)
        if (const ItemPtr& orig = a->replaces(); orig && orig->id == itemId) shown = a->drawn();
    return shown;
}

std::vector<EraserRing> BoardInteraction::eraserRings() const {
    std::vector<EraserRing> rings;
    for (const auto& [id, a] : actions_)
        if (auto ring = a->eraserRing()) rings.push_back(*ring);
    return rings;
}

// Commits --------------------------------------------------------------------

void BoardInteraction::commitAppend(ItemPtr item) {
    if (!callbacks_.commit) return;
    callbacks_.commit([item = std::move(item)](const ItemListPtr& list) {
        auto next = std::make_shared<ItemList>(*list);
        next->push_back(item);
        return ItemListPtr(std::move(next));
    });
}

void BoardInteraction::commitRemove(const std::string& id) {
    if (!callbacks_.commit) return;
    callbacks_.commit([id](const ItemListPtr& list) {
        // An unknown id returns the very same list pointer, so the receiver can tell that nothing
        // changed.
        if (std::none_of(list->begin(), list->end(), [&](const ItemPtr& i) { return i->id == id; })) return list;
        auto next = std::make_shared<ItemList>();
        next->reserve(list->size());
        for (const auto& i : *list)
            if (i->id != id) next->push_back(i);
        return ItemListPtr(std::move(next));
    });
}

void BoardInteraction::commitRemoveAll(std::vector<std::string> ids) {
    if (!callbacks_.commit || ids.empty()) return;
    callbacks_.commit([ids = std::unordered_set<std::string>(ids.begin(), ids.end())](const ItemListPtr& list) {
        auto next = std::make_shared<ItemList>();
        next->reserve(list->size());
        for (const auto& i : *list)
            if (!ids.contains(i->id)) next->push_back(i);
        // Nothing of it left on this note (the note changed meanwhile): no change, no undo step.
        if (next->size() == list->size()) return list;
        return ItemListPtr(std::move(next));
    });
}

void BoardInteraction::commitReplace(const std::string& id, ItemPtr item) {
    if (!callbacks_.commit) return;
    callbacks_.commit([id, item = std::move(item)](const ItemListPtr& list) {
        // The new item takes the old one's position, which keeps its stacking order and which
        // erase items come after it. An unknown id yields an equal copy.
        auto next = std::make_shared<ItemList>(*list);
        for (auto& i : *next)
            if (i->id == id) i = item;
        return ItemListPtr(std::move(next));
    });
}

}  // namespace quorvel
