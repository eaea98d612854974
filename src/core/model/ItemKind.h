// What an item is: parsed once where the document is read, so the rest of the code never compares texts.
#pragma once

#include "core/base/Names.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace quorvel {

/// Every kind this version draws. `unknown` is a kind from elsewhere (a newer version, a hand-made
/// file): such an item keeps its stored text (`Item::unknownKind`) and is written back as it came.
enum class ItemKind : std::uint8_t {
    unknown,
    pen,
    highlighter,
    erase,
    image,
    angle,
    polygon,
    // The shape catalogue's two-point kinds, from here to the end.
    line,
    arrow,
    doubleArrow,
    ruler,
    rect,
    square,
    circle,
    ellipse,
    triangle,
    rightTriangle,
    parallelogram,
    rhombus,
    trapezium,
    pentagon,
    hexagon,
    octagon,
    semicircle,
    cube,
    cuboid,
    cylinder,
    cone,
    sphere,
    hemisphere,
    pyramid,
    axes,
    numberLine,
};

inline constexpr std::array<std::string_view, 33> kItemKindNames{
    "",          "pen",       "highlighter", "erase",   "image",     "angle",         "polygon",       "line",    "arrow",
    "doubleArrow", "ruler",   "rect",        "square",  "circle",    "ellipse",       "triangle",      "rightTriangle",
    "parallelogram", "rhombus", "trapezium", "pentagon", "hexagon",  "octagon",       "semicircle",    "cube",    "cuboid",
    "cylinder",  "cone",      "sphere",      "hemisphere", "pyramid", "axes",         "numberLine",
};
static_assert(kItemKindNames.size() == static_cast<size_t>(ItemKind::numberLine) + 1);

/// The stored text of a known kind; empty for `unknown`.
[[nodiscard]] constexpr std::string_view kindName(ItemKind kind) { return kItemKindNames[static_cast<size_t>(kind)]; }

/// The kind a stored text names; `unknown` for any other text.
[[nodiscard]] constexpr ItemKind parseItemKind(std::string_view text) {
    const auto i = indexOfName(kItemKindNames, text, 1);  // the empty name of `unknown` is no kind
    return i ? static_cast<ItemKind>(*i) : ItemKind::unknown;
}

/// A kind of the shape catalogue that is drawn from two points (every catalogue kind but `angle`).
[[nodiscard]] constexpr bool isTwoPointKind(ItemKind kind) { return kind >= ItemKind::line; }

}  // namespace quorvel
