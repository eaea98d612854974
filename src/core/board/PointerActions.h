// What one pointer on the board does: one handler per drawing action of the tool table.
#pragma once

#include "core/board/LaserTrails.h"
#include "core/board/Picking.h"
#include "core/model/Tool.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quorvel {

enum class PointerType { Mouse, Pen, Touch };

/// Buttons as the board counts them: 0 primary, 1 middle, 2 right, 5 a pen's eraser end.
inline constexpr int eraserButton = 5;

/// What the board lends a handler: the note, the view, the commits and the tool's shared state.
class ToolContext {
public:
    virtual ~ToolContext() = default;
    [[nodiscard]] virtual const ItemList& items() const = 0;
    [[nodiscard]] virtual double zoom() = 0;
    [[nodiscard]] virtual Point toWorld(Point surface) = 0;
    virtual void commitAppend(ItemPtr item) = 0;
    virtual void commitRemove(const std::string& id) = 0;
    virtual void commitReplace(const std::string& id, ItemPtr item) = 0;
    /// Starts typing into `live`, a copy of `orig` or a new box when `orig` is null.
    virtual void editText(std::shared_ptr<Item> live, ItemPtr orig) = 0;
    /// The topmost text whose box holds world point `p`, or null.
    [[nodiscard]] virtual ItemPtr textAt(Point p) = 0;
    /// Removes every item of `ids` in one change.
    virtual void commitRemoveAll(std::vector<std::string> ids) = 0;
    /// Bounds and shape polylines of committed items, kept by item.
    [[nodiscard]] virtual PickCaches& picks() = 0;
    /// The angle whose first arm is drawn and whose second is still to come.
    [[nodiscard]] virtual std::shared_ptr<Item>& pendingAngle() = 0;
    /// The laser pointer's trails, and the time of the event being handled (seconds).
    [[nodiscard]] virtual LaserTrails& laserTrails() = 0;
    [[nodiscard]] virtual double now() const = 0;
};

/// Where an eraser's ring is drawn: its centre in surface points and the eraser's diameter in world units.
struct EraserRing {
    Point surface{};
    double size = 0;
};

/// One pointer's action from press to release. Made by a tool's press; every sample goes to
/// `move`, the release (or a cancel) to `finish`, which commits what the action made.
class PointerAction {
public:
    virtual ~PointerAction() = default;
    /// One sample: `world` is `surface` in world units.
    virtual void move(ToolContext& board, Point world, Point surface, double pressure) = 0;
    virtual void finish(ToolContext& board, Point surface) = 0;
    /// What a frame draws for this pointer; null for nothing.
    [[nodiscard]] virtual ItemPtr drawn() const = 0;
    /// The committed item this pointer shows in another place (a drag, a moved image), or null.
    [[nodiscard]] virtual const ItemPtr& replaces() const;
    /// Committed items this pointer has taken off the board until it is released.
    virtual void hides(std::unordered_set<std::string>&) const {}
    [[nodiscard]] virtual std::optional<EraserRing> eraserRing() const { return std::nullopt; }
    /// True for the angle tool, whose pending first arm this pointer now draws.
    [[nodiscard]] virtual bool drawsAngle() const { return false; }
};

/// A press as the tools see it.
struct ToolPress {
    Point surface{};
    Point world{};
    PointerType type = PointerType::Mouse;
    int button = 0;
    double pressure = 0;
    std::string color;
    double size = 6;
    EraserMode eraser = EraserMode::areas;
};

/// The handler of the tool's drawing action (`ToolRow::action`) started by a primary press. The
/// board's own presses (select, hand) start nothing here, nor does a shape tool of a kind that
/// is not drawn.
[[nodiscard]] std::unique_ptr<PointerAction> startDrawing(Tool tool, ToolContext& board, const ToolPress& press);

/// The hand tool's press on an image handle, or nothing (then the hand pans).
[[nodiscard]] std::unique_ptr<PointerAction> startImageHandle(ToolContext& board, const ToolPress& press);
enum class TextHandle { size, width };
/// The select tool's press on a selected text's handle: the corner scales it, the side sets the width it wraps at.
[[nodiscard]] std::unique_ptr<PointerAction> startTextHandle(ItemPtr text, TextHandle handle, Point world);
/// The select tool's press on `picked` (the item that follows the pointer).
[[nodiscard]] std::unique_ptr<PointerAction> startDrag(ItemPtr picked, Point world);

}  // namespace quorvel
