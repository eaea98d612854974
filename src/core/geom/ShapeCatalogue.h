// The shape kinds the board offers: their groups, labels and the kind sets other code asks about.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

struct ShapeEntry {
    std::string_view kind;
    std::string_view label;
};

struct ShapeGroup {
    std::string_view title;
    std::vector<ShapeEntry> items;
};

/// The groups in menu order, each with its kinds in order.
[[nodiscard]] const std::vector<ShapeGroup>& shapeCatalogue();

/// The 27 kinds of the catalogue, flat, in catalogue order.
[[nodiscard]] std::span<const std::string_view> shapeKinds();

/// Whether `kind` is a catalogue kind (a shape tool id).
[[nodiscard]] bool isShapeKind(std::string_view kind);

/// The catalogue label of `kind`, or `kind` itself when it is not in the catalogue.
[[nodiscard]] std::string shapeLabel(std::string_view kind);

/// `line`, `arrow`, `doubleArrow`, `ruler`: drawn along a → b rather than in a box.
[[nodiscard]] bool isLineKind(std::string_view kind);
/// `square`, `circle`, `cube`, `sphere`: kept equal-sided while dragged.
[[nodiscard]] bool isEqualSideKind(std::string_view kind);
/// The kinds whose outline is one polygon measured side by side and corner by corner.
[[nodiscard]] bool isPolygonKind(std::string_view kind);

}  // namespace quorvel
