// Ink outlines of the lesson PDF, written by the export itself: Qt's PDF writer draws a mark where
// each stroke goes, and the file is then written again with each page's content holding the
// strokes' outlines in as few digits as the page needs, compressed at a level of the export's choosing.
//
//   PdfInkMarks marks;
//   marks.drawMark(painter, index);                    // on the page, where stroke `index` goes
//   auto pdf = writeInk(qtPdf, [&](size_t i, std::string& out) { ... }, kInkCompression);
#pragma once

#include "core/base/Expected.h"
#include "core/model/Document.h"

#include <QByteArray>
#include <QPainter>

#include <functional>
#include <span>
#include <string>

namespace quorvel {

/// Draws the mark of stroke `index` with the painter's brush and opacity: a fill Qt's writer
/// sets the colour and transparency for, as for the stroke itself. The painter's transform is
/// reset for it, and device units must be whole: the mark's numbers are read back.
void drawInkMark(QPainter& painter, size_t index);

/// The closed outline `device` (device units of the page, where one unit is 0.01 pt) as content
/// operators appended to `out`: cubic curves within `tolerance` units of it, every point on a grid
/// of `grid` units (at least 1) counted from the stroke's own corner so the numbers are short and
/// whole, filled with the non-zero rule. Precondition: grid/√2 < tolerance.
void appendInkOutline(std::span<const Point> device, double tolerance, double grid, std::string& out);

/// `pdf`, as Qt's writer made it, with every mark replaced by what `ink` appends for its index
/// and each page's content compressed anew at zlib `level`. Fails on a file it cannot read.
[[nodiscard]] Expected<QByteArray, std::string> writeInk(const QByteArray& pdf, const std::function<void(size_t, std::string&)>& ink,
                                                           int level);

}  // namespace quorvel
