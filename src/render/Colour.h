// Colour texts of the board ("#2563eb", "rgba(24, 24, 27, 0.09)") as QColor, quickly: items are painted every frame.
#pragma once

#include "core/model/Document.h"
#include "core/model/Theme.h"

#include <QColor>

#include <string_view>

namespace quorvel {

/// "#rrggbb", "#rgb", "rgb(r, g, b)" and "rgba(r, g, b, a)"; other texts as Qt reads them
/// (an unreadable text gives an invalid colour, which paints nothing).
[[nodiscard]] QColor parseColour(std::string_view text);

/// An item's colour, "ink" (or none) being the theme's ink. No text is copied: it is asked for
/// every item of every frame.
[[nodiscard]] QColor itemColour(const Item& item, Theme theme);

}  // namespace quorvel
