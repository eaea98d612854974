// The panel colours of both themes.
#include "render/PanelPalette.h"

#include "core/model/Theme.h"

#include <QString>

namespace quorvel {
namespace {

// Turns CSS-style colour texts into a light and a dark set of panel colours and hands them out by
// theme. panelPalette builds both sets on its first call and answers references to them from then
// on. makePalette reads its texts through cssColor, then mixes the panel colour with the theme's
// board colour into an opaque fill.
PanelPalette makePalette(bool chalk) {
    PanelPalette p{};
    if (!chalk) {
        p.panel = cssColor("#fffffff0");
        p.border = cssColor("#18181b14");
        p.shadows[0] = {10, 36, cssColor("#18181b1f")};
        p.shadows[1] = {2, 6, cssColor("#18181b0f")};
        p.shadowCount = 2;
        p.text = cssColor("#27272a");
        p.muted = cssColor("#71717a");
        p.hover = cssColor("#18181b0f");
        p.active = cssColor("#18181b");
        p.activeText = cssColor("#fafafa");
        p.divider = cssColor("#18181b1a");
    } else {
        p.panel = cssColor("#1c1c1feb");
        p.border = cssColor("#ffffff14");
        p.shadows[0] = {10, 36, cssColor("#00000066")};
        // shadows[1] stays as `p{}` left it here, so readers must stop at shadowCount.
        p.shadowCount = 1;
        p.text = cssColor("#e4e4e7");
        p.muted = cssColor("#a1a1aa");
        p.hover = cssColor("#ffffff14");
        p.active = cssColor("#fafafa");
        p.activeText = cssColor("#18181b");
        p.divider = cssColor("#ffffff1f");
    }
    p.danger = cssColor("#e5484d");
    const QColor board(chalk ? boardTheme(Theme::chalk).board : boardTheme(Theme::light).board);
    // Source-over by hand: alpha f0 is 240/255, about 0.94, so each channel takes 94% panel and 6%
    // board.
    const qreal a = p.panel.alphaF();
    p.panelFill = QColor::fromRgbF(p.panel.redF() * a + board.redF() * (1 - a), p.panel.greenF() * a + board.greenF() * (1 - a),
                                   p.panel.blueF() * a + board.blueF() * (1 - a));
    return p;
}

}  // namespace

const PanelPalette& panelPalette(Theme theme) {
    static const PanelPalette light = makePalette(false);
    static const PanelPalette chalk = makePalette(true);
    return theme == Theme::chalk ? chalk : light;
}

QColor cssColor(std::string_view text) {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // QColor reads nine characters as #AARRGGBB, so the trailing alpha is split off: "#18181b14"
    // gives #18181b with alpha 0x14, that is 20.
    if (s.size() == 9 && s.startsWith('#')) {
        QColor c(s.left(7));
        c.setAlpha(s.mid(7, 2).toInt(nullptr, 16));
        return c;
    }
    return QColor(s);
}

}  // namespace quorvel
