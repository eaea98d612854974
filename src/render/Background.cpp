// The board colour and the note's background pattern.
#include "render/Background.h"

#include "render/Colour.h"
#include "render/PaintableArea.h"
#include "core/model/Theme.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvel {

double patternSpacing(double zoom) {
    double s = 40 * zoom;
    if (!(s > 0)) return 16;  // a broken view must not loop forever
    while (s < 16) s *= 2;
    return s;
}

double dotRadius(double zoom) { return std::max(1.2, 1.6 * std::min(zoom, 1.5)); }

namespace {

// Finer than this many device pixels apart, the pattern is a tint of a grey level or so, and an
// export of a huge note would spend minutes on marks it cannot show: it is left out.
constexpr double kFinestPattern = 2;
// Dots cost a figure each. Under half a device pixel across, one darkens its pixel by less than
// ten grey levels, yet a picture holds millions of them: they are left out as well.
constexpr double kSmallestDot = 0.5;

/// Positions ox, ox + s, … below `end` that lie between lo and hi. Each is the running sum the
/// board has always drawn at, so the marks kept land on exactly the same pixels.
std::vector<double> patternPositions(double origin, double s, double end, double lo, double hi) {
    std::vector<double> kept;
    for (double v = origin; v < end; v += s)
        if (v >= lo && v <= hi) kept.push_back(v);
    return kept;
}

}  // namespace

void paintBackground(QPainter& painter, Background background, Theme theme, const ViewState& view, double width,
                     double height) {
    paintBackground(painter, background, boardTheme(theme), view, width, height);
}

void paintBackground(QPainter& painter, Background background, const BoardTheme& colours, const ViewState& view, double width,
                     double height) {
    painter.fillRect(QRectF(0, 0, width, height), parseColour(colours.board));
    if (background == Background::plain) return;

    const double s = patternSpacing(view.zoom);
    const QTransform& device = painter.transform();
    const double pixel = std::hypot(device.m11(), device.m12());  // device pixels per logical pixel
    const double r = dotRadius(view.zoom);
    if (!(s * pixel >= kFinestPattern)) return;
    if (background == Background::dots && !(2 * r * pixel >= kSmallestDot)) return;
    // fmod keeps the sign of its left operand; the second step brings the offset into 0 … s.
    const double ox = std::fmod(std::fmod(-view.x * view.zoom, s) + s, s);
    const double oy = std::fmod(std::fmod(-view.y * view.zoom, s) + s, s);
    // Only marks that reach the paintable area are drawn: a picture made band by band draws
    // each once, not once per band.
    const QRectF area = paintableArea(painter);
    const double reach = std::max(r, 1.0);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor line = parseColour(colours.pattern);
    QColor fill = line;
    fill.setAlphaF(0.22f);
    const std::vector<double> rows = patternPositions(oy, s, height, area.top() - reach, area.bottom() + reach);
    if (background == Background::dots) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        for (double x : patternPositions(ox, s, width, area.left() - reach, area.right() + reach))
            for (double y : rows) painter.drawEllipse(QPointF(x, y), r, r);
    } else {
        // A line ends where the area does; its end caps lie outside it, where nothing is painted.
        const double left = std::max(0.0, area.left() - reach), right = std::min(width, area.right() + reach);
        const double top = std::max(0.0, area.top() - reach), bottom = std::min(height, area.bottom() + reach);
        QPainterPath path;
        for (double y : rows) {
            const double at = std::floor(y + 0.5) + 0.5;
            path.moveTo(left, at);
            path.lineTo(right, at);
        }
        if (background == Background::grid) {
            for (double x : patternPositions(ox, s, width, area.left() - reach, area.right() + reach)) {
                const double at = std::floor(x + 0.5) + 0.5;
                path.moveTo(at, top);
                path.lineTo(at, bottom);
            }
        }
        painter.setPen(QPen(line, 1));
        painter.setBrush(Qt::NoBrush);
        // An area between two lines has none; a PDF page must not get an empty path to stroke.
        if (!path.isEmpty()) painter.drawPath(path);
    }
    painter.restore();
}

}  // namespace quorvel
