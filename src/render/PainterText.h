// Text on the board's drawing surface: the board's font in world-unit sizes, aligned on the baseline or centred.
#pragma once

#include "core/geom/ShapeGeometry.h"

#include <QFont>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <string_view>

namespace quorvel {

/// Weight 600 in `families` at `size` world units (pixels before the painter's transform).
[[nodiscard]] QFont boardFont(const QPainter& painter, double size, const QStringList& families);

/// Families of shape texts; of label pills.
[[nodiscard]] const QStringList& shapeTextFamilies();
[[nodiscard]] const QStringList& labelFamilies();

[[nodiscard]] QString toQString(std::string_view text);

/// Draws `text` with its alphabetic baseline at y, aligned on x, in the painter's font and pen.
void drawBaselineText(QPainter& painter, double x, double y, const QString& text, TextAlign align);

}  // namespace quorvel
