// The board's input side as plain logic: pointers, gestures, tools, selection and image handles, without a widget.
#pragma once

#include "ui/board/BoardInputs.h"
#include "ui/board/Picking.h"
#include "ui/board/ViewState.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorvel {

enum class PointerType { Mouse, Pen, Touch };

/// Buttons as the board counts them: 0 primary, 1 middle, 2 right, 5 a pen's eraser end.
inline constexpr int eraserButton = 5;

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

/// What one pointer on the board is doing.
struct PointerAction {
    enum class Type { Item, Erase, Angle, Drag, Image };
    Type type = Type::Item;
    std::shared_ptr<Item> live;  ///< grows in place while the pointer is down (Item, Erase, Angle)
    ItemPtr item;                ///< Drag and Image: the copy that follows the pointer
    ItemPtr orig;                ///< Drag and Image: the committed item being changed
    bool magic = false;
    int stage = 1;
    Point screen{};
    Point start{};
    ImageMode mode = ImageMode::Move;

    [[nodiscard]] ItemPtr drawn() const { return live ? ItemPtr(live) : item; }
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
///   board.pointerDown(event); board.pointerMove(event); board.pointerUp(event, false);
class BoardInteraction {
public:
    using ItemsChange = std::function<ItemListPtr(const ItemListPtr&)>;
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
    void setView(ViewState view);
    [[nodiscard]] Point toWorld(Point surface);
    /// The zoom most recently set, for the zoom chip.
    [[nodiscard]] double chipZoom() const { return chipZoom_; }
    [[nodiscard]] bool angleHintShown() const { return pendingAngle_ != nullptr; }
    [[nodiscard]] const std::optional<std::string>& selection() const { return selection_; }
    [[nodiscard]] std::optional<ScreenBox> selectionBox();

    /// What a frame draws besides the note: live items in the order their actions began (and the
    /// pending angle), the ids of committed items shown elsewhere.
    [[nodiscard]] ItemList liveItems() const;
    [[nodiscard]] std::unordered_set<std::string> hiddenIds() const;
    [[nodiscard]] const std::vector<std::pair<int, PointerAction>>& actions() const { return actions_; }
    [[nodiscard]] bool isPanPointer(int id) const;
    [[nodiscard]] bool hasPointers() const { return !actions_.empty() || !panPointers_.empty(); }
    /// Two pointers or more pan and zoom the view together.
    [[nodiscard]] bool pinching() const { return panPointers_.size() >= 2; }

private:
    [[nodiscard]] const ItemList& items() const;
    [[nodiscard]] PointerAction* actionFor(int id);
    void panDown(int id, Point surface);
    void panMove(int id, Point surface);
    void anchorGesture();
    void selectPress(const PointerEvent& event, Point world);
    void startDrawing(const PointerEvent& event);
    void moveSample(PointerAction& action, Point surface, double pressure);
    void finish(PointerAction action);
    void commitAppend(ItemPtr item);
    void commitRemove(const std::string& id);
    void commitReplace(const std::string& id, ItemPtr item);
    void clearTransient();
    void validateSelection();
    void redraw() { if (callbacks_.redraw) callbacks_.redraw(); }

    PickCaches picks_;
    Callbacks callbacks_;
    BoardInputs inputs_;
    std::unordered_map<std::string, ViewState> views_;
    std::vector<std::pair<int, Point>> panPointers_;
    std::optional<PanGesture> gesture_;
    std::vector<std::pair<int, PointerAction>> actions_;
    std::shared_ptr<Item> pendingAngle_;
    std::optional<std::string> selection_;
    double chipZoom_ = 1;
};

}  // namespace quorvel
