// Where a text item's lines go: broken at its new lines and, when it has a width, wrapped at it.
// The widths come from the font the painter draws with, which plain C++ cannot see: the render
// layer hands its measure over once (`setTextAdvance`); without one an even estimate stands in.
#pragma once

#include "core/model/Document.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace quorvel {

/// The advance of `utf8` at a height of 1 world unit. Called on any thread that paints.
using TextAdvance = double (*)(std::string_view utf8);

/// Sets the measure for the whole process, before any thread lays text out.
void setTextAdvance(TextAdvance advance);
/// The measure in use.
[[nodiscard]] double textAdvance(std::string_view utf8, double size);

/// A line's distance from the next, as a multiple of the text's height.
inline constexpr double kTextLineHeight = 1.25;
/// The narrowest width a text can be dragged to, as a multiple of its height.
inline constexpr double kTextMinWidth = 1.5;
/// How far glyphs may reach beyond their advances, as a multiple of the height.
inline constexpr double kTextOverhang = 0.15;

struct TextLine {
    size_t begin = 0;  ///< byte range of the item's text
    size_t end = 0;
    double width = 0;
};

struct TextLayout {
    std::vector<TextLine> lines;  ///< at least one, empty for an empty text
    double width = 0;             ///< the box: the longest line, or `w` where the text has one
    double lineHeight = 0;
};

[[nodiscard]] TextLayout layoutText(const Item& item);

/// A text's height for the brush size chosen with the size buttons (3, 6 or 12).
[[nodiscard]] double textSizeFor(double brushSize);

/// The caret at byte `offset`: its top-left in world units and its height.
struct TextCaret {
    double x = 0;
    double y = 0;
    double height = 0;
};
[[nodiscard]] TextCaret caretAt(const Item& item, const TextLayout& layout, size_t offset);

}  // namespace quorvel
