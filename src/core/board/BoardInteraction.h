// The board's input side as plain logic: pointers, gestures, tools, selection and image handles, without a widget.
#pragma once

#include "core/board/BoardInputs.h"
#include "core/board/Picking.h"
#include "core/board/PointerActions.h"
#include "core/board/TextEditing.h"
#include "core/board/PointerRules.h"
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
    double timeMs = 0;     ///< the platform's stamp of a press, in ms: what tells a double tap
    double time = 0;       ///< seconds on the view's clock, which its frames share
    double contactMm = 0;  ///< a touch's larger contact diameter in millimetres; 0 where none is reported
};

/// Two select-tool taps on one text at most this far apart in time edit it.
inline constexpr double kDoubleTapMs = 400;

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
        /// A pen went down on the board (before it is dispatched).
        std::function<void()> penDown;
    };

    BoardInteraction(BoundsCache& bounds, Callbacks callbacks);

    /// Newest inputs; a change of tool or note clears the pending angle and the selection.
    void setInputs(BoardInputs inputs);
    [[nodiscard]] const BoardInputs& inputs() const { return inputs_; }
    void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
    /// Told when a text box begins (true) or ends (false) taking typed text.
    void setOnTextEditing(std::function<void(bool)> onTextEditing) { onTextEditing_ = std::move(onTextEditing); }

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
    /// The selection box when the selection is a text, whose handles it then shows.
    [[nodiscard]] std::optional<ScreenBox> textHandlesBox();

    /// Typing into a text box: the keys and text go to it until it ends.
    [[nodiscard]] bool editingText() const { return text_.has_value(); }
    void typeText(std::string_view utf8);
    void textKey(TextKey key);
    /// The input method's text still being composed, shown at the caret.
    void composeText(std::string utf8);
    /// The line the caret is on and the caret's place in it (in bytes), for the input method.
    [[nodiscard]] std::pair<std::string, size_t> textAroundCaret() const;
    /// Commits the box being typed into (nothing for an empty new one) and ends it.
    void endTextEdit();
    /// Edits the selected text in place; false when the selection is not a text.
    bool editSelectedText();
    /// The box being typed into and its caret, in logical pixels.
    [[nodiscard]] std::optional<ScreenBox> textEditBox();
    [[nodiscard]] std::optional<ScreenBox> textCaret();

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
    /// The laser pointer's trails on show at `now` (seconds, the clock of the events), and whether
    /// a later frame would show them otherwise.
    [[nodiscard]] std::vector<LaserTrail> laserShown(double now) { return laser_.shown(now); }
    [[nodiscard]] bool laserFading(double now) const { return laser_.fading(now); }
    /// Two pointers or more pan and zoom the view together.
    [[nodiscard]] bool pinching() const { return panPointers_.size() >= 2; }

private:
    [[nodiscard]] const ItemList& items() const override;
    [[nodiscard]] double zoom() override { return pageView().zoom; }
    [[nodiscard]] std::shared_ptr<Item>& pendingAngle() override { return pendingAngle_; }
    void editText(std::shared_ptr<Item> live, ItemPtr orig) override;
    [[nodiscard]] ItemPtr textAt(Point p) override;
    [[nodiscard]] ItemPtr selectedItem() const;
    [[nodiscard]] bool textHandlePress(const PointerEvent& event, Point world);
    [[nodiscard]] LaserTrails& laserTrails() override { return laser_; }
    [[nodiscard]] double now() const override { return now_; }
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
    std::function<void(bool)> onTextEditing_;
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
    std::optional<TextEdit> text_;
    struct Tap {
        std::string id;
        double timeMs = 0;
        Point surface{};
    };
    std::optional<Tap> lastTap_;
    double chipZoom_ = 1;
    PointerRules rules_;
    LaserTrails laser_;
    double now_ = 0;
};

}  // namespace quorvel
