// The board colour and the note's background pattern.
#include "ui/render/Background.h"

#include "ui/render/Colour.h"
#include "ui/render/Theme.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorvel {

// Paints the board colour, then dots, lines or a grid that scroll and zoom with the view. The
// pattern step is 40 world units on screen, doubled until it reaches 16 pixels, so zooming out
// thins the pattern: zoom 0.25 gives 10, then 20.
double patternSpacing(double zoom) {
    double s = 40 * zoom;
    if (!(s > 0)) return 16;  // a broken view must not loop forever
    while (s < 16) s *= 2;
    return s;
}

// Follows the zoom only between 0.75 and 1.5: the radius is 1.2 below that range, 1.6 at zoom 1
// and 2.4 above it.
double dotRadius(double zoom) { return std::max(1.2, 1.6 * std::min(zoom, 1.5)); }

void paintBackground(QPainter& painter, const std::string& background, const std::string& theme, const ViewState& view, double width,
                     double height) {
    const BoardTheme& colours = boardTheme(theme);
    painter.fillRect(QRectF(0, 0, width, height), parseColour(colours.board));
    if (background == "plain") return;

    // With view.x = 10 and zoom 1, s is 40 and ox is 30, just where world x = 40 appears on
    // screen.
    const double s = patternSpacing(view.zoom);
    // fmod keeps the sign of its left operand; the second step brings the offset into 0 … s.
    const double ox = std::fmod(std::fmod(-view.x * view.zoom, s) + s, s);
    const double oy = std::fmod(std::fmod(-view.y * view.zoom, s) + s, s);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor line = parseColour(colours.pattern);
    QColor fill = line;
    fill.setAlphaF(0.22f);
    if (background == "dots") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        const double r = dotRadius(view.zoom);
        for (double x = ox; x < width; x += s)
            for (double y = oy; y < height; y += s) painter.drawEllipse(QPointF(x, y), r, r);
    } else {
        QPainterPath path;
        for (double y = oy; y < height; y += s) {
            // Puts the 1-wide pen on a half coordinate, so at device scale 1 it fills one pixel
            // row instead of blurring over two: 30.2 becomes 30.5.
            const double at = std::floor(y + 0.5) + 0.5;
            path.moveTo(0, at);
            path.lineTo(width, at);
        }
        if (background == "grid") {
            for (double x = ox; x < width; x += s) {
                const double at = std::floor(x + 0.5) + 0.5;
                path.moveTo(at, 0);
                path.lineTo(at, height);
            }
        }
        painter.setPen(QPen(line, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.restore();
}

}  // namespace quorvel
