// The colours of the floating panels in both themes: the shell's panels, and the chips the board
// shows over itself.
#pragma once

#include "core/model/Theme.h"

#include <QColor>

#include <string_view>

namespace quorvel {

/// One drop shadow: offset down, blur radius (as a CSS box-shadow), colour.
struct PanelShadow {
    qreal dy;
    qreal blur;
    QColor color;
};

struct PanelPalette {
    /// The panel colour as the style gives it (translucent).
    QColor panel;
    /// What a panel is filled with: the panel colour over the bare board. The style blurs what
    /// lies behind a panel; without a backdrop blur, letting the board's ink and other panels
    /// show through unblurred reads as clutter, so panels are opaque in that colour.
    QColor panelFill;
    QColor border;
    PanelShadow shadows[2];
    int shadowCount;
    QColor text;
    QColor muted;
    QColor hover;
    QColor active;
    QColor activeText;
    QColor divider;
    QColor danger;
};

/// `chalk` gives the dark panels; every other theme the light ones.
[[nodiscard]] const PanelPalette& panelPalette(Theme theme);

/// A "#rrggbbaa" text as a colour (alpha last, as the style values are written).
[[nodiscard]] QColor cssColor(std::string_view text);

}  // namespace quorvel
