// What the main screen gives the board on every change.
#pragma once

#include "core/model/Document.h"
#include "core/model/Tool.h"

#include <string>
#include <vector>

namespace quorvel {

struct BoardInputs {
    PagePtr page;                 ///< the current note
    Theme theme = Theme::light;
    Tool tool;
    std::string color = "ink";
    double size = 6;
    MeasureSettings measure;      ///< show false, unit cm when the document has none
    /// Only a pen or the mouse draws; fingers move and zoom the board.
    bool penOnly = false;
    EraserMode eraser = EraserMode::areas;
    /// The notes next to the current one, the next first: the board prepares them to be shown.
    std::vector<PagePtr> nearby;
};

}  // namespace quorvel
