// The board colour and the note's background pattern, anchored at world (0, 0).
#pragma once

#include "core/geom/ViewState.h"
#include "core/model/Theme.h"

#include <QPainter>

#include <string>

namespace quorvel {

/// Pattern spacing on screen: 40 × zoom, doubled until it is at least 16.
[[nodiscard]] double patternSpacing(double zoom);
/// Dot radius of the `dots` background.
[[nodiscard]] double dotRadius(double zoom);

/// Fills (0, 0, width, height) in the painter's current (logical) transform with the board
/// colour and the pattern of `background`; anything but plain, grid and dots is ruled.
void paintBackground(QPainter& painter, Background background, Theme theme, const ViewState& view, double width,
                     double height);
/// The same in the colours `colours` (a handout's paper).
void paintBackground(QPainter& painter, Background background, const BoardTheme& colours, const ViewState& view, double width,
                     double height);

}  // namespace quorvel
