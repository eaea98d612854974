// Where the main screen's floating parts go for a window size: button size, dock rows, popovers, toast.
//
//   const int button = buttonSizeFor(window.width());
//   std::vector<QRect> panels = dockLayout(window, button, {panel1, panel2, panel3});
#pragma once

#include <QRect>
#include <QSize>

#include <span>
#include <vector>

namespace quorvel {

/// Distance of the rail and the dock from the window's edges.
inline constexpr int screenMargin = 16;
/// Space between the dock's panels and between its rows.
inline constexpr int dockGap = 12;
/// Space between a popover and what opened it.
inline constexpr int popoverGap = 14;

/// 56 px; 50 px up to 1800 px of window width; 46 px up to 1100 px.
[[nodiscard]] int buttonSizeFor(int windowWidth);
/// The brand's word needs room only wide windows have.
[[nodiscard]] bool brandWordShown(int windowWidth);
/// How far the toast's bottom sits above the window's bottom: 104 px, 180 px up to 1100 px.
[[nodiscard]] int toastBottomGap(int windowWidth);
/// The toast's widest: min(640, window width − 32).
[[nodiscard]] int toastMaxWidth(int windowWidth);

/// The dock's panels, in order, right- and bottom-aligned 16 px from the window's bottom right
/// corner and 12 px apart. The rows fill from the bottom: a panel that no longer fits in a row
/// (the dock may reach left to 2 × button + 48 px) starts a new row above, again right-aligned.
[[nodiscard]] std::vector<QRect> dockLayout(QSize window, int buttonSize, std::span<const QSize> panels);

/// A rail popover: 14 px right of the rail, its bottom level with the rail's bottom.
[[nodiscard]] QRect railPopoverRect(QRect rail, QSize popover, QSize window);

enum class PopoverAlign { LeftEdges, RightEdges };
/// A dock popover: its bottom 14 px above the button; its left edge on the button's left edge,
/// or (RightEdges) its right edge 6 px right of the button's right edge.
[[nodiscard]] QRect dockPopoverRect(QRect button, QSize popover, PopoverAlign align, QSize window);

}  // namespace quorvel
