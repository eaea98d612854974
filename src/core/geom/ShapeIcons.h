// Toolbar and menu icons of the shape kinds, drawn from the same drawing lists as the board's shapes.
//
//   for (const IconPath& p : shapeIconPaths("arrow")) svg += p.d;
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

/// `d`: "M" then the points joined by "L", two decimals each, "Z" when closed.
struct IconPath {
    std::string d;
    bool dashed = false;
    bool operator==(const IconPath&) const = default;
};

/// The kind's drawing list in a 24 × 24 box: paths first, then arcs as polylines; texts left out.
[[nodiscard]] std::vector<IconPath> shapeIconPaths(std::string_view kind);

/// A complete SVG document of the icon at `pixelSize` (viewBox 0 0 24 24), stroked in
/// `colour` (a colour text such as "#1c1c1f") at width 1.7 with round caps and joins,
/// dashed paths with the pattern "2 2.2". For QSvgRenderer or any SVG consumer.
[[nodiscard]] std::string shapeIconSvg(std::string_view kind, std::string_view colour, int pixelSize = 24);

}  // namespace quorvel
