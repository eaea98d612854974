// What the main screen gives the board on every change.
#pragma once

#include "core/model/Document.h"
#include "core/model/Tool.h"

#include <string>

namespace quorvel {

struct BoardInputs {
    PagePtr page;                 ///< the current note
    Theme theme = Theme::light;
    Tool tool;
    std::string color = "ink";
    double size = 6;
    MeasureSettings measure;      ///< show false, unit cm when the document has none
};

}  // namespace quorvel
