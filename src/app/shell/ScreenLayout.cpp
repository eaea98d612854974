// Where the main screen's floating parts go.
#include "app/shell/ScreenLayout.h"

#include <algorithm>

namespace quorvel {
namespace {

/// A popover wider than the room beside its button would leave the window; keep it inside.
QRect keptInside(QRect r, QSize window) {
    const int maxLeft = window.width() - screenMargin - r.width();
    r.moveLeft(std::max(screenMargin, std::min(r.left(), maxLeft)));
    r.moveTop(std::max(screenMargin, r.top()));
    return r;
}

}  // namespace

int buttonSizeFor(int windowWidth) {
    if (windowWidth <= 1100) return 46;
    if (windowWidth <= 1800) return 50;
    return 56;
}

bool brandWordShown(int windowWidth) { return windowWidth > 1100; }

int toastBottomGap(int windowWidth) { return windowWidth <= 1100 ? 180 : 104; }

int toastMaxWidth(int windowWidth) { return std::min(640, windowWidth - 32); }

std::vector<QRect> dockLayout(QSize window, int buttonSize, std::span<const QSize> panels) {
    const int right = window.width() - screenMargin;
    const int room = right - (2 * buttonSize + 48);
    std::vector<QRect> out(panels.size());
    int bottom = window.height() - screenMargin;
    size_t first = 0;
    while (first < panels.size()) {
        // Fill a row in order while the next panel still fits; a lone panel always takes its row.
        size_t end = first + 1;
        int width = panels[first].width();
        while (end < panels.size() && width + dockGap + panels[end].width() <= room) width += dockGap + panels[end++].width();
        int rowHeight = 0;
        for (size_t i = first; i < end; ++i) rowHeight = std::max(rowHeight, panels[i].height());
        int x = right - width;
        for (size_t i = first; i < end; ++i) {
            out[i] = QRect(QPoint(x, bottom - panels[i].height()), panels[i]);
            x += panels[i].width() + dockGap;
        }
        bottom -= rowHeight + dockGap;
        first = end;
    }
    return out;
}

QRect railPopoverRect(QRect rail, QSize popover, QSize window) {
    QRect r(QPoint(rail.right() + 1 + popoverGap, rail.bottom() + 1 - popover.height()), popover);
    return keptInside(r, window);
}

QRect dockPopoverRect(QRect button, QSize popover, PopoverAlign align, QSize window) {
    const int left = align == PopoverAlign::LeftEdges ? button.left() : button.right() + 1 + 6 - popover.width();
    QRect r(QPoint(left, button.top() - popoverGap - popover.height()), popover);
    return keptInside(r, window);
}

}  // namespace quorvel
