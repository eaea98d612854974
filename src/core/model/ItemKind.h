// What an item is, and what each kind is to the code that paints, picks, logs and measures it: one
// row per kind. The kind is parsed once where the document is read, so the rest of the code never
// compares texts; it asks the kind's row instead of naming kinds.
#pragma once

#include <array>
#include <cstddef>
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
    // The shape catalogue's two-point kinds (`ShapeKindTable.cpp` has their drawing lists).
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
    text,
};

/// What an item is drawn from.
enum class Drawn : std::uint8_t {
    nothing,    ///< a kind this version does not know
    samples,    ///< `points`, along which it paints
    box,        ///< `x`, `y`, `w`, `h`
    twoPoints,  ///< `a` and `b`: the shape catalogue's kinds
    vertex,     ///< `v` with an arm to each of `a` and `b`
    vertices,   ///< `pts`, closed
    lines,      ///< `text` from its top-left `x`, `y` at height `size`, wrapped at `w` when it has one
};

/// The kept layer an item paints in: the base under all ink, or the ink.
enum class Layer : std::uint8_t { base, ink };

/// How far beyond its bounds an item's painting reaches: not at all, or by its labels and
/// arrowheads, up to the label margin.
enum class Reach : std::uint8_t { bounds, labels };

/// Measurement labels: none, only while measurements are shown, or always.
enum class Labels : std::uint8_t { none, whenShown, always };

/// Where a finger picks it: never; only near its lines; near its lines or inside its box; anywhere
/// in its box, but after every other kind there, and never cut by an erase stroke.
enum class Pick : std::uint8_t { never, lines, linesOrBox, box };

struct ItemKindRow {
    ItemKind kind;
    std::string_view name;  ///< the stored text; empty for `unknown`
    Drawn drawn;
    Layer layer;
    /// Takes away the ink before it (and the labels before it), rather than adding ink.
    bool erases;
    Reach reach;
    Labels labels;
    /// Goes to a linked board's change log.
    bool logged;
    Pick pick;
    /// Its drawn width as a multiple of its size.
    double widthScale;
};

inline constexpr std::array<ItemKindRow, 34> kItemKinds{{
    // kind, name, drawn from, layer, erases, reach, labels, logged, picked, width
    {ItemKind::unknown, "", Drawn::nothing, Layer::ink, false, Reach::labels, Labels::none, true, Pick::linesOrBox, 1},
    {ItemKind::pen, "pen", Drawn::samples, Layer::ink, false, Reach::bounds, Labels::none, true, Pick::lines, 1},
    {ItemKind::highlighter, "highlighter", Drawn::samples, Layer::ink, false, Reach::bounds, Labels::none, true, Pick::lines, 3},
    {ItemKind::erase, "erase", Drawn::samples, Layer::ink, true, Reach::bounds, Labels::none, true, Pick::never, 1},
    {ItemKind::image, "image", Drawn::box, Layer::base, false, Reach::bounds, Labels::none, false, Pick::box, 0},
    {ItemKind::angle, "angle", Drawn::vertex, Layer::ink, false, Reach::labels, Labels::always, true, Pick::lines, 1},
    {ItemKind::polygon, "polygon", Drawn::vertices, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::line, "line", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::lines, 1},
    {ItemKind::arrow, "arrow", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::lines, 1},
    {ItemKind::doubleArrow, "doubleArrow", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::lines, 1},
    {ItemKind::ruler, "ruler", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::always, true, Pick::lines, 1},
    {ItemKind::rect, "rect", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::square, "square", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::circle, "circle", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::ellipse, "ellipse", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::triangle, "triangle", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::rightTriangle, "rightTriangle", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::parallelogram, "parallelogram", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::rhombus, "rhombus", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::trapezium, "trapezium", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::pentagon, "pentagon", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::hexagon, "hexagon", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::octagon, "octagon", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::semicircle, "semicircle", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::cube, "cube", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::cuboid, "cuboid", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::cylinder, "cylinder", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::cone, "cone", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::sphere, "sphere", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::hemisphere, "hemisphere", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::pyramid, "pyramid", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::whenShown, true, Pick::linesOrBox, 1},
    {ItemKind::axes, "axes", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::none, true, Pick::lines, 1},
    {ItemKind::numberLine, "numberLine", Drawn::twoPoints, Layer::ink, false, Reach::labels, Labels::none, true, Pick::lines, 1},
    {ItemKind::text, "text", Drawn::lines, Layer::ink, false, Reach::bounds, Labels::none, true, Pick::linesOrBox, 0},
}};

namespace detail {
constexpr bool rowsInEnumOrder() {
    for (std::size_t i = 0; i < kItemKinds.size(); ++i)
        if (static_cast<std::size_t>(kItemKinds[i].kind) != i) return false;
    return true;
}
}  // namespace detail
static_assert(detail::rowsInEnumOrder(), "one row per kind, in the enum's order");

/// The row of `kind`.
[[nodiscard]] constexpr const ItemKindRow& kindTraits(ItemKind kind) { return kItemKinds[static_cast<std::size_t>(kind)]; }

/// The stored text of a known kind; empty for `unknown`.
[[nodiscard]] constexpr std::string_view kindName(ItemKind kind) { return kindTraits(kind).name; }

/// The kind a stored text names; `unknown` for any other text.
[[nodiscard]] constexpr ItemKind parseItemKind(std::string_view text) {
    for (std::size_t i = 1; i < kItemKinds.size(); ++i)  // the empty name of `unknown` is no kind
        if (kItemKinds[i].name == text) return kItemKinds[i].kind;
    return ItemKind::unknown;
}

/// A kind of the shape catalogue that is drawn from two points (every catalogue kind but `angle`).
[[nodiscard]] constexpr bool isTwoPointKind(ItemKind kind) { return kindTraits(kind).drawn == Drawn::twoPoints; }

}  // namespace quorvel
