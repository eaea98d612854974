// Text items on a QPainter, in the board's UI font, laid out as core lays them out.
#pragma once

#include "core/model/Document.h"

#include <QColor>
#include <QPainter>
#include <QString>

namespace quorvel {

/// The family the board's controls and its text items use.
[[nodiscard]] const QString& boardUiFamily();

/// Paints a text item's lines with the painter's current (world) transform.
void paintText(QPainter& painter, const Item& item, const QColor& colour);

}  // namespace quorvel
