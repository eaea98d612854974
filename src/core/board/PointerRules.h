// Which pointers may draw: the pen-only mode, a palm beside the pen, a contact too large for a finger.
//
//   PointerRules rules;
//   switch (rules.down(id, {PointerType::Touch, contactMm, now}, penOnly)) { … }
//   rules.up(id, now);
#pragma once

#include "core/board/PointerActions.h"

#include <optional>
#include <vector>

namespace quorvel {

/// Where a pointer that goes down is sent.
enum class PointerRoute : std::uint8_t {
    tool,    ///< the tool's own press (draw, select, the hand's pan)
    pan,     ///< moves the board; two such pointers pinch
    ignore,  ///< a hand resting on the board: neither draws nor moves it
};

/// A contact longer than this across is a palm or the side of a hand: fingertips touch 8–15 mm
/// across and a thumb pressed flat about 25 mm, a palm or hand edge 40 mm and more.
inline constexpr double palmContactMm = 30;
/// Touches this soon after the pen lifted belong to the hand that held it.
inline constexpr double penHandSeconds = 0.5;

struct PointerArrival {
    PointerType type = PointerType::Mouse;
    /// The contact's larger diameter in millimetres; 0 where the display reports none.
    double contactMm = 0;
    /// Seconds on a steady clock.
    double time = 0;
};

class PointerRules {
public:
    /// `penOnly`: only a pen or the mouse draws; fingers move and zoom the board in every tool.
    [[nodiscard]] PointerRoute down(int id, const PointerArrival& arrival, bool penOnly);
    /// The pointer lifted or was cancelled.
    void up(int id, double time);
    [[nodiscard]] bool penDown() const { return !pens_.empty(); }

private:
    std::vector<int> pens_;
    std::optional<double> penLifted_;
};

}  // namespace quorvel
