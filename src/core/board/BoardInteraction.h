// The board's input side as plain logic: pointers, gestures, tools, selection and image handles, without a widget.
#pragma once

#include "core/board/BoardInputs.h"
#include "core/board/Picking.h"
#include "core/board/PointerActions.h"
#include "core/geom/FittedView.h"
#include "core/geom/ViewState.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorvel {

struct PointerSample {
    Point surface{};  ///< logical pixels from the board's top-left corner
    double pressure = 0;
};

/// One pointer event, made from a platform event at the widget edge.
struct PointerEvent {
    int id = 0;
    PointerType type = PointerType::Mouse;
    int button = 0;
    double pressure = 0;
    Point surface{};
    std::vector<PointerSample> samples;  ///< coalesced samples since the last event; may be empty
};

/// The anchor of the current pan or pinch.
struct PanGesture {
    double dist = 0;
    Point mid{};
    double zoom = 1;
    ViewState view;
};

inline constexpr double minZoom = 0.25;
inline constexpr double maxZoom = 4;
[[nodiscard]] double clampZoom(double zoom);

///   BoardInteraction board(bounds, {commit, pointerStart, redraw});
///   board.setInputs(inputs);
///   board.pointerDown(event); board.pointerMove(event); board.pointerUp(event);
///
/// Gestures, the selection and the pointers in flight live here; what a pointer does with a
/// tool lives in its handler (PointerActions.h).
class BoardInteraction final : private ToolContext {
public:
    struct Callbacks {
        std::function<void(const ItemsChange&)> commit;
        std::function<void()> pointerStart;
        std::function<void()> redraw;
    };

    BoardInteraction(BoundsCache& bounds, Callbacks callbacks);

    /// Newest inputs; a change of tool or note clears the pending angle and the selection.
    void setInputs(BoardInputs inputs);
    [[nodiscard]] const BoardInputs& inputs() const { return inputs_; }
    void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }

    void pointerDown(const PointerEvent& event);
    void pointerMove(const PointerEvent& event);
    /// A cancelled pointer ends exactly like a released one.
    void pointerUp(const PointerEvent& event);
    /// Control (or command) held: zoom about the cursor; else pan.
    void wheel(Point surface, double deltaX, double deltaY, bool zoomKey);
    /// Deletes the selected item; false when nothing is selected.
    bool deleteSelection();

    [[nodiscard]] ViewState pageView();
    /// The view note `pageId` was last shown at, or would first be.
    [[nodiscard]] ViewState viewOf(const std::string& pageId) const;
    void setView(ViewState view);
    /// The board surface's size, and how far the panels over it reach in: what a fitted view fills.
    void setSurface(SurfaceSize surface) { surface_ = surface; }
    void setFreeInsets(FreeInsets insets) { insets_ = insets; }
    /// The first time note `pageId` is shown, its view shows `page` whole in the free area
    /// (`fittedView`), at most at `sharpestZoom`; a note already shown keeps its view.
    void fitWhenFirstShown(const std::string& pageId, PageRect page, double sharpestZoom);
    /// The current note's view shows `page` whole in the free area now.
    void fitNow(PageRect page, double sharpestZoom);
    [[nodiscard]] Point toWorld(Point surface) override;
    /// The zoom most recently set, for the zoom chip.
    [[nodiscard]] double chipZoom() const { return chipZoom_; }
    [[nodiscard]] bool angleHintShown() const { return pendingAngle_ != nullptr; }
    [[nodiscard]] const std::optional<std::string>& selection() const { return selection_; }
    [[nodiscard]] std::optional<ScreenBox> selectionBox();

    /// What a frame draws besides the note: live items in the order their actions began (and the
    /// pending angle), the ids of committed items shown elsewhere.
    [[nodiscard]] ItemList liveItems() const;
    [[nodiscard]] std::unordered_set<std::string> hiddenIds() const;
    /// The item shown in place of committed item `id` while a pointer moves or resizes it, or null.
    [[nodiscard]] ItemPtr shownInstead(const std::string& id) const;
    /// The rings of the erasers in use.
    [[nodiscard]] std::vector<EraserRing> eraserRings() const;
    [[nodiscard]] bool isPanPointer(int id) const;
    [[nodiscard]] bool hasPointers() const { return !actions_.empty() || !panPointers_.empty(); }
    /// Two pointers or more pan and zoom the view together.
    [[nodiscard]] bool pinching() const { return panPointers_.size() >= 2; }

private:
    [[nodiscard]] const ItemList& items() const override;
    [[nodiscard]] double zoom() override { return pageView().zoom; }
    [[nodiscard]] std::shared_ptr<Item>& pendingAngle() override { return pendingAngle_; }
    [[nodiscard]] PointerAction* handlerFor(int id);
    void panDown(int id, Point surface);
    void panMove(int id, Point surface);
    void anchorGesture();
    void selectPress(const PointerEvent& event, Point world);
    [[nodiscard]] ToolPress pressOf(const PointerEvent& event);
    void commitAppend(ItemPtr item) override;
    void commitRemove(const std::string& id) override;
    void commitReplace(const std::string& id, ItemPtr item) override;
    void commitRemoveAll(std::vector<std::string> ids) override;
    [[nodiscard]] PickCaches& picks() override { return picks_; }
    void clearTransient();
    void validateSelection();
    void redraw() { if (callbacks_.redraw) callbacks_.redraw(); }

    PickCaches picks_;
    Callbacks callbacks_;
    BoardInputs inputs_;
    std::unordered_map<std::string, ViewState> views_;
    struct Fit {
        PageRect page;
        double sharpestZoom = 1;
    };
    std::unordered_map<std::string, Fit> fits_;
    SurfaceSize surface_;
    FreeInsets insets_;
    std::vector<std::pair<int, Point>> panPointers_;
    std::optional<PanGesture> gesture_;
    std::vector<std::pair<int, std::unique_ptr<PointerAction>>> actions_;
    std::shared_ptr<Item> pendingAngle_;
    std::optional<std::string> selection_;
    double chipZoom_ = 1;
};

}  // namespace quorvel
