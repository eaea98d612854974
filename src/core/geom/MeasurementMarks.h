// What a measurement annotation consists of, as plain values: dots, dashed lines, pills, edge labels, angle marks.
//
//   for (const MeasureMark& mark : measurementMarks(*item, "cm")) std::visit(painter, mark);
#pragma once

#include "core/model/Document.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvel {

/// A filled circle in the item's colour.
struct DotMark {
    Point centre{};
    double radius = 0;
};

/// A dashed stroke in the item's colour (dash 3·width, gap 2.5·width).
struct DashedLineMark {
    Point p{}, q{};
    double width = 0;
};

/// A rounded label centred on `at`.
struct PillMark {
    Point at{};
    std::string text;
    double fontSize = 15;
};

/// A pill beside the edge p → q: on its left, or on the side away from `reference` when given.
struct EdgeLabelMark {
    Point p{}, q{};
    std::string text;
    double fontSize = 15;
    /// The item's line width, which the label clears.
    double size = 0;
    std::optional<Point> reference;
};

/// The opening at v between v→p and v→q: a square corner for a right angle, else an arc and its degrees.
struct AngleMark {
    Point v{}, p{}, q{};
    double fontSize = 15;
    double maxRadius = 34;
};

using MeasureMark = std::variant<DotMark, DashedLineMark, PillMark, EdgeLabelMark, AngleMark>;

/// Where an edge label's pill is centred: mid + n · (size/2 + 0.95 · fontSize), n the
/// left-hand normal of p → q, turned away from `reference` when one is given.
[[nodiscard]] Point edgeLabelPosition(const EdgeLabelMark& mark);

/// The resolved look of an angle mark.
struct AngleMarkShape {
    double degrees = 0;
    double radius = 0;
    double lineWidth = 0;
    /// Within 0.6° of 90: a small open square and no text.
    bool right = false;
    std::array<Point, 3> square{};
    /// Otherwise an arc about v from `startAngle` turning by `sweep` (−π < sweep ≤ π;
    /// negative turns with decreasing angle), and the pill.
    double startAngle = 0;
    double sweep = 0;
    Point labelAt{};
    std::string text;
};
[[nodiscard]] AngleMarkShape angleMarkShape(const AngleMark& mark);

/// Every edge's length, then (for at most 8 vertices) every corner's angle; nothing under 3 vertices.
[[nodiscard]] std::vector<MeasureMark> polygonMarks(std::span<const Point> vertices, std::string_view unit,
                                                    double fontSize, double size);

/// The annotation of one item, in drawing order; empty for items that have none.
[[nodiscard]] std::vector<MeasureMark> measurementMarks(const Item& item, std::string_view unit);

}  // namespace quorvel
